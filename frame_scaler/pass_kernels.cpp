#include "frame_scaler/pass_kernels.h"

namespace frame_scaler {
namespace {

using platform::CpuLevel;

const platform::KernelTable<const PassKernels*>& Kernels() {
    // Filled at the first choice: the AVX-512 set is built from the AVX2 one at start-up.
    static const platform::KernelEntry<const PassKernels*> entries[] = {
        {CpuLevel::kPlain, nullptr},
#if defined(FILTERS_HAVE_SSE2)
        {CpuLevel::kSse2, &Sse2PassKernels()},
#endif
#if defined(FILTERS_HAVE_AVX2)
        {CpuLevel::kAvx2, &Avx2PassKernels()},
#endif
#if defined(FILTERS_HAVE_AVX512)
        {CpuLevel::kAvx512, &Avx512PassKernels()},
#endif
    };
    static const platform::KernelTable<const PassKernels*> table{entries};
    return table;
}

}  // namespace

const platform::KernelEntry<const PassKernels*>& PassKernelsFor(CpuLevel level) { return Kernels().For(level); }

platform::CpuLevelList PassKernelLevels() { return Kernels().Levels(); }

}  // namespace frame_scaler
