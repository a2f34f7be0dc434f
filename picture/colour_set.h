// The distinct opaque colours of a 24-bit picture with the number of pixels of each, found through
// a bitmap of the 2^24 colours (3 MiB with its ranks) in two passes over the pixels: one marks the
// colours, the other counts every pixel at its colour's place in the list. The list is in the
// bitmap's order, in which colours close in all three channels lie close together. The bit counts
// of both passes use the processor's population-count instruction where it has one (chosen when
// the program runs) and a plain routine elsewhere, with the same result.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/rec_picture.h"
#include "platform/bitmap_types.h"
#include "platform/global_memory.h"

// A distinct colour and its number of pixels.
struct TWeightedColour {
  uint8_t b, g, r, unused;
  uint32_t count;
  uint32_t Weight() const { return count; }
};

// Calls visit(pixel) for every opaque pixel (3 bytes blue, green, red) of the rows [y0, y1) from the
// top row down; the mask (null: every pixel opaque) is the byte of pixel (x, y), y = 0 the top row,
// at pMask − y · iMaskStride + x; non-zero = transparent.
template <class Visit>
void ForOpaquePixels(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                     ptrdiff_t iMaskStride, size_t y0, size_t y1, Visit&& visit) {
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  const size_t stride = BmpRowStride(header->biWidth, 24);
  for (size_t y = y0; y < y1; ++y) {
    const uint8_t* row = bits + (height - 1 - y) * stride;
    if (pMask) {
      const uint8_t* mask = pMask - ptrdiff_t(y) * iMaskStride;
      for (size_t x = 0; x < width; ++x)
        if (mask[x] == 0) visit(row + 3 * x);
    } else {
      for (size_t x = 0; x < width; ++x) visit(row + 3 * x);
    }
  }
}

// Every opaque pixel of the picture: with a mask from the top row down, otherwise every row in
// storage order.
template <class Visit>
void ForOpaquePixels(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                     ptrdiff_t iMaskStride, Visit&& visit) {
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  if (pMask) {
    ForOpaquePixels(header, bits, pMask, iMaskStride, 0, height, visit);
    return;
  }
  const size_t stride = BmpRowStride(header->biWidth, 24);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + y * stride;
    for (size_t x = 0; x < width; ++x) visit(row + 3 * x);
  }
}

// Set bits of a word without a population-count instruction.
inline uint32_t SoftwareOnes(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return uint32_t((x * 0x0101010101010101ULL) >> 56);
}

// A colour's place in the colour set's order (its bitmap and lists): the bits of red, green and
// blue interleaved, red's highest.
uint32_t ColourSetKey(uint8_t red, uint8_t green, uint8_t blue);

class TColourSet {
 public:
  static constexpr size_t kWords = (size_t(1) << 24) / 64;
  static constexpr size_t kBytes = kWords * (sizeof(uint64_t) + sizeof(uint32_t));

  TColourSet() : block_(kBytes, GPTR) {}
  // Marks the opaque pixels' colours (the arguments of ForOpaquePixels); returns the number of
  // distinct colours.
  size_t Mark(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride);
  // After Mark with the same arguments: writes the distinct colours with their pixel counts to out.
  void List(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride,
            TWeightedColour* out) const;
  // After Mark: the place in List's output of a colour the picture has (any other colour gives a
  // meaningless place).
  size_t Position(uint8_t red, uint8_t green, uint8_t blue) const;

 private:
  uint64_t* Words() const { return block_.as<uint64_t>(); }
  uint32_t* Ranks() const { return reinterpret_cast<uint32_t*>(block_.as<uint8_t>() + kWords * sizeof(uint64_t)); }
  TGlobalBlock block_;
};
