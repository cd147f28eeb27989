// Which instruction sets the faster pixel paths may use, read once per process.
// FILTERS_CPU=plain|sse2|avx2|avx512 caps the choice (plain forces every
// reference path), for debugging and for the differential tests.
//
// Each level stands for everything the kernel files of that level are built with
// (filter_simd_sources in cmake/FilterTargets.cmake gives them their flags): a level is
// detected only when the processor reports all of it, so no file can meet an
// instruction its level did not check. The two lists are kept together by hand:
//   avx2    AVX2 BMI1 BMI2 LZCNT POPCNT   (-mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt)
//   avx512  the avx2 level, AVX-512 F BW VL DQ   (-mavx512f -mavx512bw -mavx512vl -mavx512dq)
// AVX-512 VBMI is no level of its own: its files (-mavx512vbmi on top of the avx512 flags)
// hold kernels chosen only where MachineHas(CpuExtension::kAvx512Vbmi).
#pragma once

#include <cstdlib>
#include <cstring>

namespace platform {

enum class CpuLevel : int { kPlain = 0, kSse2 = 1, kAvx2 = 2, kAvx512 = 3 };

/// Instruction sets on top of a level, checked where kernels that need them are chosen.
enum class CpuExtension : int { kNone = 0, kAvx512Vbmi = 1 };

/// The best level this processor and its system run, FILTERS_CPU aside.
inline CpuLevel DetectCpuLevel() noexcept {
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2")) return CpuLevel::kPlain;
    // AVX2 in a 32-bit process too (libgcc's check includes the system saving the ymm state).
    // The bit-manipulation sets come with every AVX2 processor, but a virtual machine may
    // report AVX2 without them, and the compiler uses them anywhere in an AVX2 file.
    if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
          __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("popcnt")))
        return CpuLevel::kSse2;
#if defined(__x86_64__)
    // No 32-bit build has AVX-512 kernels: the level never claims more than a build can use.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
        return CpuLevel::kAvx512;
#endif
    return CpuLevel::kAvx2;
#else
    return CpuLevel::kPlain;
#endif
}

/// DetectCpuLevel, asked once.
inline CpuLevel MachineCpuLevel() noexcept {
    static const CpuLevel level = DetectCpuLevel();
    return level;
}

/// Whether this processor runs `extension` (with the level it comes on top of), FILTERS_CPU aside.
inline bool MachineHas(CpuExtension extension) noexcept {
    switch (extension) {
        case CpuExtension::kNone: return true;
        case CpuExtension::kAvx512Vbmi: {
#if defined(__x86_64__)
            static const bool has = MachineCpuLevel() == CpuLevel::kAvx512 && __builtin_cpu_supports("avx512vbmi");
            return has;
#else
            return false;
#endif
        }
    }
    return false;
}

/// The level's name, as FILTERS_CPU spells it.
inline const char* CpuLevelName(CpuLevel level) noexcept {
    switch (level) {
        case CpuLevel::kPlain: return "plain";
        case CpuLevel::kSse2: return "sse2";
        case CpuLevel::kAvx2: return "avx2";
        case CpuLevel::kAvx512: return "avx512";
    }
    return "?";
}

inline CpuLevel CpuLevelCap() noexcept {
    const char* text = std::getenv("FILTERS_CPU");
    if (text == nullptr) return CpuLevel::kAvx512;
    if (std::strcmp(text, "plain") == 0) return CpuLevel::kPlain;
    if (std::strcmp(text, "sse2") == 0) return CpuLevel::kSse2;
    if (std::strcmp(text, "avx2") == 0) return CpuLevel::kAvx2;
    return CpuLevel::kAvx512;
}

/// The lower of two levels.
constexpr CpuLevel LowerCpuLevel(CpuLevel a, CpuLevel b) noexcept {
    return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

/// The best level both the machine and FILTERS_CPU allow; computed once.
inline CpuLevel ActiveCpuLevel() noexcept {
    static const CpuLevel level = LowerCpuLevel(MachineCpuLevel(), CpuLevelCap());
    return level;
}

}  // namespace platform
