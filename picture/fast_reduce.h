// Reduction of a 24-bit picture to palette indices in place: 8 bits with the full palette
// construction (BmpConv24to8C) and 4 bits with 16 colours (BmpConv24to4B). Each replaces the
// pixel block, and the header block when the colour table needs room, and sets biBitCount,
// biSizeImage and biClrUsed.
#pragma once
#include <cstdint>

#include "platform/bitmap_types.h"

void BmpConv24to8C(BITMAPINFOHEADER*& header, uint8_t*& bits);
void BmpConv24to4B(BITMAPINFOHEADER*& header, uint8_t*& bits);
