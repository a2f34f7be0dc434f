// Per-depth pixel converters. Each converts a whole picture described by the source header: it
// reads the source rows with the source depth's stride and writes the destination rows with the
// destination depth's stride, in storage order (bottom row first). Every destination byte is
// written, row padding as 0, so the result can go to a file as it stands.
#pragma once
#include <cstdint>

#include "platform/bitmap_types.h"

using TRowConverter = void (*)(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);

// Indices through the colour table (see colour_table.h for missing entries and the 1-bit rule).
void BmpConv1to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
void BmpConv4to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
void BmpConv8to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
// 16-bit pixels through the header's masks (5-5-5 for BI_RGB or a zero mask); each mask's highest
// bit lands on bit 7 of its channel. Raises kConv16BitCountText for another depth.
constexpr const char* kConv16BitCountText = "BmpConv16to24: (biBitCount <> 16)";
void BmpConv16to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
// Blue, green and red bytes copied, the fourth byte dropped; the masks are not consulted.
void BmpConv32to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);

// Unpacking to one index per byte.
void BmpConv1to8(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
void BmpConv4to8(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
// Packing one index per byte, the first pixel in the most significant bits. Bits after the last
// pixel of a row are 0. 8to1 sets a bit for every index that is not 0; 8to2 packs b0..b3 as
// b0·64 + b1·16 + b2·4 + b3 and 8to4 packs b0·16 + (b1 and 15), both as byte arithmetic.
void BmpConv8to1(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
void BmpConv8to2(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
void BmpConv8to4(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst);
