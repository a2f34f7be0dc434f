// Counting the distinct opaque colours of a 24-bit picture under a transparency mask, up to 4096.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/list_vex.h"
#include "platform/bitmap_types.h"

constexpr int kUsedColorLimit = 4096;

// Visits the pixels in storage order (bottom row first, left to right). pMask is null (all opaque)
// or the address of the mask byte paired with the top-left pixel; the byte of pixel (x, y), y = 0
// the top row, is at pMask − y · iMaskStride + x, and any value but 0 is transparent. Each opaque
// pixel's colour (byte0 << 16) | (byte1 << 8) | byte2 is kept in ascending order in `list` (cleared
// first; a private list when null). Returns 4096 as soon as the list reaches 4096 colours, else the
// number of colours plus 1 when a transparent pixel was seen. A header that does not say 24 bits
// raises kUsedColorBitCountText.
constexpr const char* kUsedColorBitCountText = "BmpGetUsedColorNum: Ilegal BitCount";
int BmpGetUsedColorNum(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                       ptrdiff_t iMaskStride, TListPtrVex* list);
