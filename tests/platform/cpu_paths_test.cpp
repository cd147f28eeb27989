// Which vector path each filter takes on this machine, printed, and checked against what the
// processor reports through its own CPUID: a level is detected exactly where the processor
// offers everything that level's files are built with, every filter asked for a level takes
// its best kernels at or below it that the machine runs, and with no level asked, the best
// ones the machine and FILTERS_CPU allow (ctest runs this under each cap too), in the 64-bit
// and in the 32-bit Windows build alike.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "filters/calmora/settings.h"
#include "filters/calmora/smoothing.h"
#include "filters/rireda/rotation.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tonvista/levels.h"
#include "frame_scaler/frame_scaler.h"
#include "platform/cpu_features.h"

namespace {

using platform::CpuLevel;

constexpr CpuLevel kLevels[] = {CpuLevel::kPlain, CpuLevel::kSse2, CpuLevel::kAvx2, CpuLevel::kAvx512};

CpuLevel LevelNamed(const std::string& name) {
    for (CpuLevel level : kLevels)
        if (name == platform::CpuLevelName(level)) return level;
    ADD_FAILURE() << "no level is named " << name;
    return CpuLevel::kPlain;
}

__attribute__((target("xsave"))) unsigned long long EnabledStates() { return _xgetbv(0); }

struct Cpuid {
    CpuLevel level = CpuLevel::kPlain;
    bool vbmi = false;
};

/// The level this process may use and VBMI, asked of the processor directly rather than
/// through the detection under test: each instruction set the level's files are built with,
/// and the system saving the vector state.
Cpuid AskTheProcessor() {
    Cpuid cpu;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (edx & bit_SSE2) == 0) return cpu;
    cpu.level = CpuLevel::kSse2;
    const bool popcnt = (ecx & bit_POPCNT) != 0;
    const bool osSavesYmm = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && (EnabledStates() & 0x06) == 0x06;
    unsigned extended = 0;
    if (__get_cpuid(0x80000001, &eax, &ebx, &extended, &edx) == 0) extended = 0;
    const bool lzcnt = (extended & bit_ABM) != 0;
    if (!osSavesYmm || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return cpu;
    const unsigned avx2Set = bit_AVX2 | bit_BMI | bit_BMI2;
    if ((ebx & avx2Set) != avx2Set || !lzcnt || !popcnt) return cpu;
    cpu.level = CpuLevel::kAvx2;
#if defined(__x86_64__)  // no 32-bit build has AVX-512 kernels
    const unsigned avx512Set = bit_AVX512F | bit_AVX512BW | bit_AVX512VL | bit_AVX512DQ;
    const bool osSavesZmm = (EnabledStates() & 0xE6) == 0xE6;
    if (!osSavesZmm || (ebx & avx512Set) != avx512Set) return cpu;
    cpu.level = CpuLevel::kAvx512;
    cpu.vbmi = (ecx & bit_AVX512VBMI) != 0;
#endif
    return cpu;
}

struct FilterPath {
    std::string filter;
    CpuLevel path;
};

calmora::SmoothingParameters CalmoraParameters(int diameter) {
    calmora::CalmoraSettings settings{};
    settings.level = 2;
    settings.diameter = diameter;
    calmora::DeriveParameters(settings);
    return calmora::WorkingParameters(settings);
}

const char* const kCalmoraWindows[] = {"Calmora 3x3", "Calmora 5x5", "Calmora 7x7"};

/// Each filter's path when asked for a level, or with none asked (the default, under FILTERS_CPU).
std::vector<FilterPath> Paths(std::optional<CpuLevel> asked) {
    const CpuLevel level = asked.value_or(platform::ActiveCpuLevel());
    std::vector<FilterPath> paths;
    for (int diameter = 0; diameter < 3; ++diameter)
        paths.push_back({kCalmoraWindows[diameter],
                         calmora::SmoothingPathFor(CalmoraParameters(diameter), 1920, 1080, level)});
    frame_scaler::FrameScaler scaler;
    if (asked) scaler.UseCpuLevel(*asked);
    paths.push_back({"Rireda FrameScaler passes", scaler.CpuLevelInUse()});
    paths.push_back({"Rireda rotation renderer", rireda::InteriorRunFor(level).level});
    const tonvista::LevelKernels& tonvista = asked ? tonvista::LevelKernelsFor(*asked) : tonvista::BestLevelKernels();
    paths.push_back({"Tonvista", LevelNamed(tonvista.name)});
    paths.push_back({"Tetrafold renderer", tetrafold::RenderPathFor(level)});
    return paths;
}

/// Every filter has kernels for every level a build has; Tonvista's AVX-512 set also needs VBMI.
CpuLevel Expected(const FilterPath& p, CpuLevel asked, const Cpuid& cpu) {
    const CpuLevel level = platform::LowerCpuLevel(asked, cpu.level);
    if (p.filter == "Tonvista" && level == CpuLevel::kAvx512 && !cpu.vbmi) return CpuLevel::kAvx2;
    return level;
}

TEST(CpuPaths, DetectionAgreesWithTheProcessor) {
    const Cpuid cpu = AskTheProcessor();
    EXPECT_EQ(platform::CpuLevelName(platform::DetectCpuLevel()), std::string(platform::CpuLevelName(cpu.level)));
    EXPECT_EQ(platform::MachineHas(platform::CpuExtension::kAvx512Vbmi), cpu.vbmi);
}

TEST(CpuPaths, EveryFilterTakesItsBestPathForThisMachine) {
    const Cpuid cpu = AskTheProcessor();
    const char* cap = std::getenv("FILTERS_CPU");
    std::printf("CPUID: level %s%s; detected %s; FILTERS_CPU %s\n", platform::CpuLevelName(cpu.level),
                cpu.vbmi ? " with VBMI" : "", platform::CpuLevelName(platform::DetectCpuLevel()),
                cap != nullptr ? cap : "not set");
    const CpuLevel active = platform::ActiveCpuLevel();
    const CpuLevel allowed = platform::LowerCpuLevel(cpu.level, platform::CpuLevelCap());
    EXPECT_EQ(platform::CpuLevelName(active), std::string(platform::CpuLevelName(allowed)));
    for (const FilterPath& p : Paths(std::nullopt)) {
        std::printf("  %-28s %s\n", p.filter.c_str(), platform::CpuLevelName(p.path));
        EXPECT_EQ(platform::CpuLevelName(p.path), std::string(platform::CpuLevelName(Expected(p, active, cpu))))
            << p.filter;
    }
}

TEST(CpuPaths, EveryFilterKeepsToTheLevelAsked) {
    const Cpuid cpu = AskTheProcessor();
    for (CpuLevel asked : kLevels)
        for (const FilterPath& p : Paths(asked))
            EXPECT_EQ(platform::CpuLevelName(p.path), std::string(platform::CpuLevelName(Expected(p, asked, cpu))))
                << p.filter << " asked for " << platform::CpuLevelName(asked);
}

}  // namespace
