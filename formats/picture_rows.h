// Pixel rows between the picture record and the still-picture codecs (WebP, AVIF), which take and
// give top-down rows: a palette or 24-bit picture, with the transparency mask of its trimmed area,
// as top-down blue-green-red-alpha rows, and the header and pixel blocks of a decoded 24-bit picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap_types.h"

// The transparent pixels of a picture: null for none; else the mask byte of the top-left pixel,
// the byte of pixel (x, y) at pMask − y · iMaskStride + x, non-zero = transparent.
struct TPictureMask {
  const uint8_t* pMask = nullptr;
  ptrdiff_t iMaskStride = 0;
  bool paletteOpacity = false;  // a palette's entries carry their opacity in their fourth bytes
};

// Whether the rows of the picture carry opacity besides the mask: a 32-bit picture (opacity in each
// pixel's fourth byte) or a palette whose entries carry it.
bool PictureHasOpacity(const BITMAPINFOHEADER* header, const TPictureMask& mask);

// True for a picture the codecs take: 1-, 4- or 8-bit palette (biClrUsed entries, 0 meaning a full
// table), 24 or 32 bits, with a positive width and height.
bool CodecTakesPicture(const BITMAPINFOHEADER* header);
// Top-down rows of 4 · width bytes, blue, green, red, alpha: alpha 0 where the mask marks the
// pixel, else the pixel's opacity (PictureHasOpacity) or 255. A palette index beyond the table
// reads as black.
std::vector<uint8_t> PictureToBgra(const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask);

// The blocks of a decoded 24-bit picture of width × height (checked against the picture-size
// limit, raising EPictureTooLarge), zero-filled. Codecs write top-down rows into Bits() with
// Stride(); Finish turns them bottom-up and hands both blocks to the caller.
class TDecodedPicture {
 public:
  TDecodedPicture(int width, int height);
  ~TDecodedPicture();
  TDecodedPicture(const TDecodedPicture&) = delete;
  TDecodedPicture& operator=(const TDecodedPicture&) = delete;
  uint8_t* Bits() { return bits_; }
  size_t Stride() const { return stride_; }
  void Finish(BITMAPINFOHEADER*& header, uint8_t*& bits);

 private:
  BITMAPINFOHEADER* header_ = nullptr;
  uint8_t* bits_ = nullptr;
  size_t stride_ = 0;
};
