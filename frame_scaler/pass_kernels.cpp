#include "frame_scaler/pass_kernels.h"

namespace frame_scaler {

const PassKernels* SelectPassKernels(platform::CpuLevel level, platform::CpuLevel& used) {
#if defined(FILTERS_HAVE_AVX512)
    if (static_cast<int>(level) >= static_cast<int>(platform::CpuLevel::kAvx512)) {
        used = platform::CpuLevel::kAvx512;
        return &Avx512PassKernels();
    }
#endif
#if defined(FILTERS_HAVE_AVX2)
    if (static_cast<int>(level) >= static_cast<int>(platform::CpuLevel::kAvx2)) {
        used = platform::CpuLevel::kAvx2;
        return &Avx2PassKernels();
    }
#endif
#if defined(FILTERS_HAVE_SSE2)
    if (static_cast<int>(level) >= static_cast<int>(platform::CpuLevel::kSse2)) {
        used = platform::CpuLevel::kSse2;
        return &Sse2PassKernels();
    }
#endif
    (void)level;
    used = platform::CpuLevel::kPlain;
    return nullptr;
}

}  // namespace frame_scaler
