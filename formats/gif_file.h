// GIF files: an 8-bit palette picture as a single-image "GIF87a" file with a global colour table
// of 2^b entries (the smallest power of two holding biClrUsed, at least 2; 256 when biClrUsed is 0),
// a graphic control extension only when a transparent index (≥ 0) is given, and optional interlace.
// A pixel value not below biClrUsed raises "Color not in color table". The file is written through
// a temporary file that replaces the destination only when the whole GIF was written.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bitmap_types.h"
#include "platform/stream.h"

void WriteGifFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                  int transparentIndex, bool interlace);
// The same GIF into a stream.
void GifSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int transparentIndex,
                     bool interlace);
