// Blending loops of the raster back end for copies placed at whole pixels:
// premultiplied 0xAARRGGBB words onto an opaque or premultiplied buffer.
// They give the same words as the painter's source-over and plus modes at
// the same opacity, without its per-call setup. The caller clips: both
// rectangles lie inside their buffers.
#pragma once

#include <cstdint>

namespace raster {

// The blend strength the painter derives from an opacity 0..1: 0..255.
int ConstAlpha(double opacity);

// Source over destination, the source first scaled by constAlpha (0..255).
// Strides are in words.
void BlendSourceOver(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, int constAlpha);
// Saturating per-channel add, the sum faded towards the destination by
// constAlpha (0..255).
void BlendPlus(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, int constAlpha);

// What a copy holds, so drawing can skip it or copy it whole.
enum TCoverage : int { CoverageMixed = 0, CoverageClear = 1, CoverageOpaque = 2 };
TCoverage Coverage(const uint32_t* pixels, int stride, int w, int h);

} // namespace raster
