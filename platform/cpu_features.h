// Which instruction sets the faster pixel paths may use, read once per process.
// FILTERS_CPU=plain|sse2|avx2|avx512 caps the choice (plain forces every
// reference path), for debugging and for the differential tests.
#pragma once

#include <cstdlib>
#include <cstring>

namespace platform {

enum class CpuLevel : int { kPlain = 0, kSse2 = 1, kAvx2 = 2, kAvx512 = 3 };

inline CpuLevel DetectCpuLevel() noexcept {
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
    __builtin_cpu_init();
    CpuLevel level = CpuLevel::kPlain;
    if (__builtin_cpu_supports("sse2")) level = CpuLevel::kSse2;
    // AVX2 in a 32-bit process too (libgcc's check includes the system saving the ymm state).
    if (level == CpuLevel::kSse2 && __builtin_cpu_supports("avx2")) level = CpuLevel::kAvx2;
#if defined(__x86_64__)
    // No 32-bit build has AVX-512 kernels: the level never claims more than a build can use.
    if (level == CpuLevel::kAvx2 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        level = CpuLevel::kAvx512;
#endif
    return level;
#else
    return CpuLevel::kPlain;
#endif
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

/// The best level both the machine and FILTERS_CPU allow; computed once.
inline CpuLevel ActiveCpuLevel() noexcept {
    static const CpuLevel level = [] {
        const CpuLevel detected = DetectCpuLevel();
        const CpuLevel cap = CpuLevelCap();
        return static_cast<int>(detected) < static_cast<int>(cap) ? detected : cap;
    }();
    return level;
}

inline bool CpuAtLeast(CpuLevel wanted) noexcept {
    return static_cast<int>(ActiveCpuLevel()) >= static_cast<int>(wanted);
}

/// Byte permutes of AVX-512 VBMI, on top of the AVX-512 level.
inline bool CpuHasAvx512Vbmi() noexcept {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512vbmi");
    return has && CpuAtLeast(CpuLevel::kAvx512);
#else
    return false;
#endif
}

}  // namespace platform
