// Row kernels of the renderer's vector paths, one table per instruction set. Each computes
// exactly what the plain loops compute (render_pixel.h) for every pixel of a row.
// Plain records only: this header is included by files built with different instruction-set flags.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"
#include "filters/tetrafold/render_pixel.h"

namespace tetrafold {

/// `width` output pixels of one mapped row from its map entries; nextX and nextY are the next
/// row's entries (null for the last row), whose source lines the kernel prefetches. The vector
/// paths take the source's byte offsets as 32-bit numbers: the renderer gives them no source
/// too large for that.
using MappedRowFunction = void (*)(const SampleSource& source, const int32_t* rowX, const int32_t* rowY, int width,
                                   uint32_t* out, const int32_t* nextX, const int32_t* nextY);
/// `width` pixels of memory row `row` of the selection view.
using SelectionRowFunction = void (*)(const SelectionEdge edges[4], int row, const uint32_t* in, int width,
                                      uint32_t* out);

struct RenderKernels {
    MappedRowFunction nearestRow;
    MappedRowFunction bilinearRow;
    SelectionRowFunction selectionRow;
};

/// The kernels of each instruction set, declared where the build has them.
#if defined(FILTERS_HAVE_SSE2)
const RenderKernels* RenderKernelsSse2() noexcept;
#endif
#if defined(FILTERS_HAVE_AVX2)
const RenderKernels* RenderKernelsAvx2() noexcept;
#endif
#if defined(FILTERS_HAVE_AVX512)
const RenderKernels* RenderKernelsAvx512() noexcept;
#endif

}  // namespace tetrafold
