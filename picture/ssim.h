// The structural similarity (SSIM) of a variant against the 24-bit picture it was made from, in the
// usual form for colour pictures: for each of red, green and blue, over every 7 × 7 window that lies
// wholly inside the picture, ((2 μx μy + C1)(2 σxy + C2)) / ((μx² + μy² + C1)(σx² + σy² + C2)) with
// the windows' means, sample variances and covariance (divisor 48), C1 = (0.01 · 255)² and
// C2 = (0.03 · 255)²; the figure is the mean over the windows, then over the three channels (1 for
// identical pictures). The window sums are exact integers and the windows are added in bands of
// rows in one order, so the figure does not depend on the number of threads (one per core).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmap_types.h"

// The variant is a 24-bit picture or an 8-bit palette picture of the source's size (headers are
// global blocks, as for PicturePsnr). pMask is null or the mask byte paired with the top-left
// pixel, the byte of pixel (x, y) (y = 0 the top row) at pMask − y · iMaskStride + x: a window
// counts only when its centre pixel's byte is 0. NaN when no window counts (a picture narrower or
// lower than 7 pixels, or every centre masked). A source that is not 24 bits, a variant neither 8
// nor 24 bits, or a size mismatch raises "PictureSsim: Invalid Picture".
double PictureSsim(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const BITMAPINFOHEADER* variant,
                   const uint8_t* variantBits, const uint8_t* pMask, ptrdiff_t iMaskStride);
