// The fast reductions of a 24-bit picture, in place: BmpConv24to8C to 256 colours at 8 bits per
// pixel, BmpConv24to4B to 16 colours packed two pixels a byte (the first in the high nibble). Both
// count the pixels into a 32 x 64 x 32 histogram (5 bits red, 6 green, 5 blue), cut the occupied
// cells by a count-weighted median cut into the palette, and map every pixel with error diffusion
// (rows in storage order) through its histogram cell. The header block grows to 1064 bytes; the
// pixel block is replaced; biBitCount, biCompression, biSizeImage and biClrUsed describe the result.
// A header that is not 24 bits raises the reduction's name followed by kFastReduceBitCountText; an
// error leaves the old pixel block in place.
#pragma once
#include <cstdint>

constexpr const char* kFastReduceBitCountText = "/ConvertTo8BitRGB: pBInfo^.biBitCount <> 24";

#include "platform/bitmap_types.h"

void BmpConv24to8C(BITMAPINFOHEADER*& header, uint8_t*& bits);
void BmpConv24to4B(BITMAPINFOHEADER*& header, uint8_t*& bits);
