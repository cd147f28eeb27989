// Interior runs of the rotation renderer per instruction set; each gives the
// bytes of InteriorRun_C. Built only where filter_simd_sources builds the file.
#pragma once

#include "filters/rireda/rotation.h"

namespace rireda {

void InteriorRun_SSE2(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                      int32_t count, const int16_t* weights, uint32_t* out);
void InteriorRun_AVX2(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                      int32_t count, const int16_t* weights, uint32_t* out);
void InteriorRun_AVX512(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX,
                        int64_t stepY, int32_t count, const int16_t* weights, uint32_t* out);

}  // namespace rireda
