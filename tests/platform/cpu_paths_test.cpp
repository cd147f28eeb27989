// Which vector path each filter takes on this machine, printed, and checked against
// what the machine offers by its own CPUID: with AVX2 there, every filter that has
// AVX2 kernels must take them, in the 64-bit and in the 32-bit Windows build alike.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filters/calmora/settings.h"
#include "filters/calmora/smoothing.h"
#include "filters/rireda/rotation.h"
#include "frame_scaler/frame_scaler.h"
#include "platform/cpu_features.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tonvista/levels.h"

namespace {

using platform::CpuLevel;

CpuLevel LevelNamed(const std::string& name) {
    for (CpuLevel level : {CpuLevel::kSse2, CpuLevel::kAvx2, CpuLevel::kAvx512})
        if (name == platform::CpuLevelName(level)) return level;
    return CpuLevel::kPlain;
}

__attribute__((target("xsave"))) unsigned long long EnabledStates() { return _xgetbv(0); }

/// AVX2 usable by this process, asked of the processor directly rather than through
/// the detection under test: the instruction set, and the system saving the ymm state.
bool CpuidSaysAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool osSavesAvx = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && (EnabledStates() & 6) == 6;
    if (!osSavesAvx || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & bit_AVX2) != 0;
}

struct FilterPath {
    std::string filter;
    std::string path;  ///< the path it takes now, under FILTERS_CPU
    CpuLevel withAvx2;  ///< its best path on a machine with AVX2 and no AVX-512
};

std::vector<FilterPath> PathsOnThisMachine() {
    std::vector<FilterPath> paths;
    const char* windows[] = {"3x3", "5x5", "7x7"};
    for (int diameter = 0; diameter < 3; ++diameter) {
        calmora::CalmoraSettings settings{};
        settings.level = 2;
        settings.diameter = diameter;
        calmora::DeriveParameters(settings);
        const CpuLevel level = calmora::SmoothingPathFor(calmora::WorkingParameters(settings), 1920, 1080,
                                                         platform::ActiveCpuLevel());
        paths.push_back({std::string("Calmora ") + windows[diameter], platform::CpuLevelName(level), CpuLevel::kAvx2});
    }
    const frame_scaler::FrameScaler scaler;
    paths.push_back({"Rireda FrameScaler passes", platform::CpuLevelName(scaler.CpuLevelInUse()), CpuLevel::kAvx2});
    paths.push_back({"Rireda rotation renderer", platform::CpuLevelName(rireda::InteriorRunLevel(rireda::RotationCpuLevel())),
                     CpuLevel::kAvx2});
    paths.push_back({"Tonvista", tonvista::BestLevelKernels().name, CpuLevel::kAvx2});
    paths.push_back({"Tetrafold renderer", platform::CpuLevelName(tetrafold::RenderPathFor(platform::ActiveCpuLevel())),
                     CpuLevel::kAvx2});
    return paths;
}

TEST(CpuPaths, EveryFilterTakesItsBestPathForThisMachine) {
    const bool avx2 = CpuidSaysAvx2();
    const CpuLevel detected = platform::DetectCpuLevel();
    const char* cap = std::getenv("FILTERS_CPU");
    std::printf("CPUID: AVX2 %s; detected level %s; FILTERS_CPU %s\n", avx2 ? "usable" : "not usable",
                platform::CpuLevelName(detected), cap != nullptr ? cap : "not set");
    const std::vector<FilterPath> paths = PathsOnThisMachine();
    for (const FilterPath& p : paths) std::printf("  %-28s %s\n", p.filter.c_str(), p.path.c_str());

    // The detection agrees with the processor about AVX2.
    EXPECT_EQ(avx2, static_cast<int>(detected) >= static_cast<int>(CpuLevel::kAvx2));
#if !defined(__x86_64__)
    // A 32-bit build has no AVX-512 kernels, and its level never claims them.
    EXPECT_LE(static_cast<int>(detected), static_cast<int>(CpuLevel::kAvx2));
#endif
    if (!avx2) GTEST_SKIP() << "this processor (or its system) offers no AVX2";
    const CpuLevel active = platform::ActiveCpuLevel();
    for (const FilterPath& p : paths) {
        const CpuLevel expected = static_cast<int>(active) < static_cast<int>(p.withAvx2) ? active : p.withAvx2;
        if (static_cast<int>(active) <= static_cast<int>(CpuLevel::kAvx2))
            EXPECT_EQ(p.path, platform::CpuLevelName(expected)) << p.filter;
        else  // AVX-512 (64-bit builds only): that path, or at least the AVX2 one
            EXPECT_GE(static_cast<int>(LevelNamed(p.path)), static_cast<int>(expected)) << p.filter << ": " << p.path;
    }
}

}  // namespace
