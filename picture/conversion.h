// Conversions between the pixel depths of a picture. RecPictureConvertTo24 makes a 24-bit record
// from any record; the ConvBmpTo* operations change a header block and its pixel block in place.
// In place means: a new pixel block (a global block, not a section's pixels) replaces the old one,
// biBitCount and biSizeImage describe it, the header block keeps its size and colour table. A
// failure while the new block is built leaves the old block and the header as they were.
#pragma once
#include <cstdint>

#include "picture/rec_picture.h"

// dst becomes a 24-bit picture with src's size and origin. A 24-bit src is not copied: dst is
// released and then names src's memory, so callers release only one of the two when their
// headers are the same. Depths 1, 4, 8, 16 and 32 are converted into a new picture; others raise
// kConvertFormatText followed by the depth.
constexpr const char* kConvertFormatText = "RecPictureConvertTo24: Not Supprot Format:";
void RecPictureConvertTo24(TrecPicture& dst, const TrecPicture& src, bool bSection);

// 1, 4 and 8 bits become 24 bits; other depths stay as they are.
void ConvBmpTo24(BITMAPINFOHEADER*& header, uint8_t*& bits);
// 1 and 4 bits are unpacked to one index per byte (biClrUsed 0 becomes the table's 2 or 16
// entries); 24 bits are reduced to 256 colours; other depths stay.
void ConvBmpTo8(BITMAPINFOHEADER*& header, uint8_t*& bits);
// 8 bits are packed to 4; 24 bits are reduced to 16 colours; 1 bit raises
// "ConvBmpTo4: Illegal BitCount"; other depths stay.
void ConvBmpTo4(BITMAPINFOHEADER*& header, uint8_t*& bits);
// 8 bits are packed to 2 (the row layout of the PNG writer) or to 1; other depths stay.
void ConvBmpTo2(BITMAPINFOHEADER*& header, uint8_t*& bits);
void ConvBmpTo1(BITMAPINFOHEADER*& header, uint8_t*& bits);
