/*
 * Changes a picture's pixel depth by choosing a row converter and running it into freshly
 * allocated pixels. RecPictureConvertTo24 builds a separate picture, while the ConvBmpTo functions
 * go through ReplacePixels or hand 24-bit reductions to other routines. Wherever a converter is
 * run here, the old pixels are released only after it has returned, since it reads from them.
 */
#include "picture/conversion.h"

#include <cstdint>
#include <string>

#include "picture/fast_reduce.h"
#include "picture/row_converters.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

struct TDepthConverter {
  int depth;
  TRowConverter convert;
};

constexpr TDepthConverter kTo24[] = {
    {1, BmpConv1to24}, {4, BmpConv4to24}, {8, BmpConv8to24}, {16, BmpConv16to24}, {32, BmpConv32to24}};

TRowConverter ConverterTo24(int depth) {
  for (const TDepthConverter& c : kTo24)
    if (c.depth == depth) return c.convert;
  return nullptr;
}

// Converts the pixels into a new block of `depth` bits and only then replaces the old block.
void ReplacePixels(BITMAPINFOHEADER* header, uint8_t*& bits, int depth, TRowConverter convert,
                   bool packing) {
  // The copy serves only to compute the new size; the converter must still see the old depth in
  // the real header.
  BITMAPINFOHEADER shape = *header;
  shape.biBitCount = static_cast<uint16_t>(depth);
  size_t size = BmpImageSize(shape);
  if (size > UINT32_MAX) RaiseOutOfMemory();
  TGlobalBlock block(size);
  convert(header, bits, block.as<uint8_t>());
  GlobalFreeV(bits);
  bits = static_cast<uint8_t*>(block.release());
  header->biBitCount = static_cast<uint16_t>(depth);
  header->biSizeImage = static_cast<uint32_t>(size);
  if (packing) header->biCompression = BI_RGB;
}

}  // namespace

void RecPictureConvertTo24(TrecPicture& dst, const TrecPicture& src, bool bSection) {
  // Copied because src may be the same record as dst, which is released and overwritten below.
  const TrecPicture source = src;
  // A missing header counts as depth 0, which finds no converter and raises the error before the
  // header is dereferenced.
  int depth = source.pBIHeader ? source.pBIHeader->biBitCount : 0;
  if (depth == 24) {
    // When both name the same header, releasing dst would free the picture about to be assigned.
    if (dst.pBIHeader != source.pBIHeader) RecPictureFree(dst);
    dst = source;
    return;
  }
  TRowConverter convert = ConverterTo24(depth);
  if (!convert) throw EUserError(kConvertFormatText + std::to_string(depth));
  const BITMAPINFOHEADER& h = *source.pBIHeader;
  TrecPicture out;
  TPictureGuard guard(out);
  RecPictureCreate(out, source.ptOrigin, h.biWidth, h.biHeight, 24, bSection);
  convert(source.pBIHeader, source.pBits, out.pBits);
  RecPictureFree(dst);
  dst = out;
  guard.Release();
}

void ConvBmpTo24(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  int depth = header->biBitCount;
  if (depth == 1 || depth == 4 || depth == 8) ReplacePixels(header, bits, 24, ConverterTo24(depth), false);
}

void ConvBmpTo8(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  switch (header->biBitCount) {
    case 1:
    case 4: {
      uint32_t entries = 1u << header->biBitCount;
      ReplacePixels(header, bits, 8, header->biBitCount == 1 ? BmpConv1to8 : BmpConv4to8, false);
      // A count of 0 means the full table for the depth; left at 0 it would now mean 256, so the 2
      // or 16 taken before the depth changed is stored.
      if (header->biClrUsed == 0) header->biClrUsed = entries;
      break;
    }
    case 24:
      BmpConv24to8C(header, bits);
      break;
    default:
      break;
  }
}

void ConvBmpTo4(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  switch (header->biBitCount) {
    case 1:
      throw EUserError("ConvBmpTo4: Illegal BitCount");
    case 8:
      ReplacePixels(header, bits, 4, BmpConv8to4, true);
      break;
    case 24:
      BmpConv24to4B(header, bits);
      break;
    default:
      break;
  }
}

void ConvBmpTo2(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  if (header->biBitCount == 8) ReplacePixels(header, bits, 2, BmpConv8to2, true);
}

void ConvBmpTo1(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  if (header->biBitCount == 8) ReplacePixels(header, bits, 1, BmpConv8to1, true);
}
