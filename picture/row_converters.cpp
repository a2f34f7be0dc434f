/*
 * Converts pixel rows to 24 bits, expands 1- and 4-bit indices to bytes, and packs byte indices
 * into 1, 2 or 4 bits. Each converter supplies a small function that yields one pixel or one
 * destination byte, and two shared loops handle strides, row ends and zeroed padding. The header
 * describes the source; rows keep their storage order, so the sign of the height does not matter.
 * The caller provides a destination large enough for the padded rows.
 */
#include "picture/row_converters.h"

#include <array>
#include <bit>
#include <cstring>

#include "picture/colour_table.h"
#include "picture/rec_picture.h"
#include "platform/user_error.h"

// Copying a word to memory puts its lowest byte first, which is what places blue before green and
// red.
static_assert(std::endian::native == std::endian::little, "pixels are assembled as little-endian words");

namespace {

struct TShape {
  size_t width;
  size_t height;
};

// A width of 0 or less counts as no pixels. The height is negated in 64 bits, where even the
// lowest 32-bit value has a positive counterpart.
TShape ShapeOf(const BITMAPINFOHEADER* header) {
  int64_t h = header->biHeight;
  return {header->biWidth > 0 ? size_t(header->biWidth) : 0, size_t(h < 0 ? -h : h)};
}

// Writes 24-bit rows from pixel(srcRow, x) = blue | green << 8 | red << 16: four pixels at a time
// as three 4-byte words, the rest but the last pixel as 4-byte words whose top byte the next pixel
// overwrites, and the last pixel of a row as its 3 bytes.
template <class Pixel>
void WriteRows24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst, Pixel pixel) {
  TShape s = ShapeOf(header);
  // Without this return, s.width - 1 below would wrap around.
  if (s.width == 0) return;
  size_t srcStride = BmpRowStride(s.width, header->biBitCount);
  size_t dstStride = BmpRowStride(s.width, 24);
  for (size_t r = 0; r < s.height; ++r) {
    const uint8_t* in = src + r * srcStride;
    uint8_t* out = dst + r * dstStride;
    size_t x = 0;
    // The strict comparison leaves at least one pixel for the code after the loop. With width 8
    // one group is written, pixels 4 to 6 go as words and pixel 7 as 3 bytes; a full word there
    // could run past the row, and past the buffer in the last one.
    for (; x + 4 < s.width; x += 4) {
      uint32_t a = pixel(in, x), b = pixel(in, x + 1), c = pixel(in, x + 2), d = pixel(in, x + 3);
      // In memory: blue, green, red of a, then b, c and d without gaps. The top byte of each pixel
      // value must be 0, or it would be mixed into the next pixel's blue.
      uint32_t w0 = a | b << 24, w1 = b >> 8 | c << 16, w2 = c >> 16 | d << 8;
      std::memcpy(out + 3 * x, &w0, 4);
      std::memcpy(out + 3 * x + 4, &w1, 4);
      std::memcpy(out + 3 * x + 8, &w2, 4);
    }
    for (; x + 1 < s.width; ++x) {
      uint32_t v = pixel(in, x);
      std::memcpy(out + 3 * x, &v, 4);
    }
    uint32_t last = pixel(in, s.width - 1);
    std::memcpy(out + 3 * (s.width - 1), &last, 3);
    std::memset(out + 3 * s.width, 0, dstStride - 3 * s.width);
  }
}

// Writes rows of `depth` bits from index(srcRow, x) for each destination byte x of the row.
template <class Byte>
void WriteIndexRows(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst, int depth,
                    size_t bytesPerRow, Byte byte) {
  TShape s = ShapeOf(header);
  size_t srcStride = BmpRowStride(s.width, header->biBitCount);
  size_t dstStride = BmpRowStride(s.width, depth);
  for (size_t r = 0; r < s.height; ++r) {
    const uint8_t* in = src + r * srcStride;
    uint8_t* out = dst + r * dstStride;
    // The callback gets the number of the destination byte, not of a pixel, and the width so that
    // it can stop at the row's end. bytesPerRow must not exceed the destination stride, or the
    // padding length below wraps.
    for (size_t x = 0; x < bytesPerRow; ++x) out[x] = byte(in, x, s.width);
    std::memset(out + bytesPerRow, 0, dstStride - bytesPerRow);
  }
}

// The channel a 16-bit mask selects, its highest bit moved to bit 7: (pixel and m) shifted right
// (m ≥ 256) or left (m < 128) as many places as the mask needs.
struct TChannel {
  uint32_t mask;
  int left;
  int right;
  uint32_t Of(uint32_t pixel) const { return (((pixel & mask) << left) >> right) & 0xFF; }
};

// The mask must not be 0, for the second loop would then run forever; BmpConv16to24 sees to that.
// 0x7C00 needs 7 places right and 0x001F 3 places left, each ending at 0xF8, so a full 5-bit
// channel becomes 248 and not 255.
TChannel ChannelFor(uint32_t mask) {
  TChannel c{mask, 0, 0};
  for (uint32_t m = mask; m >= 256; m >>= 1) ++c.right;
  for (uint32_t m = mask; m < 128; m <<= 1) ++c.left;
  return c;
}

}  // namespace

void BmpConv1to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  const auto colours = BmpIndexColours(header);
  WriteRows24(header, src, dst, [=](const uint8_t* row, size_t x) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    return colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
  });
}

void BmpConv4to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  const auto colours = BmpIndexColours(header);
  WriteRows24(header, src, dst, [=](const uint8_t* row, size_t x) {
    return colours[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
  });
}

void BmpConv8to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  const auto colours = BmpIndexColours(header);
  WriteRows24(header, src, dst, [=](const uint8_t* row, size_t x) { return colours[row[x]]; });
}

void BmpConv16to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  if (header->biBitCount != 16) throw EUserError(kConv16BitCountText);
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  // The header's own masks count just when it declares them and its block is long enough to hold
  // them; otherwise the 5-5-5 layout stands.
  if (header->biCompression != BI_RGB && BmpHeaderBlockSize(header) >= sizeof(BITMAPINFOHEADER) + 12) {
    uint32_t given[3];
    std::memcpy(given, header + 1, sizeof given);
    // Pixels have 16 bits, so higher mask bits could not select anything. If one mask is then 0,
    // the three defaults are used together, not a mixture.
    for (uint32_t& m : given) m &= 0xFFFF;
    if (given[0] && given[1] && given[2]) std::memcpy(masks, given, sizeof masks);
  }
  const TChannel red = ChannelFor(masks[0]), green = ChannelFor(masks[1]), blue = ChannelFor(masks[2]);
  // Each channel is a bit selection and a shift, so the pixel's two bytes contribute disjoint bits
  // and the 24-bit value is the OR of one table entry per byte.
  std::array<uint32_t, 256> low, high;
  // With the default masks, pixel 0x7FFF takes low[0xFF] = 0x0038F8 and high[0x7F] = 0xF8C000,
  // which combine to 0xF8F8F8. Green is the channel split over both bytes.
  for (uint32_t v = 0; v < 256; ++v) {
    low[v] = blue.Of(v) | green.Of(v) << 8 | red.Of(v) << 16;
    high[v] = blue.Of(v << 8) | green.Of(v << 8) << 8 | red.Of(v << 8) << 16;
  }
  WriteRows24(header, src, dst,
              [=](const uint8_t* row, size_t x) { return low[row[2 * x]] | high[row[2 * x + 1]]; });
}

void BmpConv32to24(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteRows24(header, src, dst, [](const uint8_t* row, size_t x) {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    // The fourth byte is cleared because WriteRows24 needs it to be 0. The other three are taken
    // as blue, green, red; masks in the header are not consulted.
    return v & 0xFFFFFF;
  });
}

// The index values stay the same, 0 or 1, so the colours of the source's table still fit them. The
// table itself is not copied here.
void BmpConv1to8(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteIndexRows(header, src, dst, 8, ShapeOf(header).width, [](const uint8_t* row, size_t x, size_t) {
    return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
  });
}

void BmpConv4to8(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteIndexRows(header, src, dst, 8, ShapeOf(header).width, [](const uint8_t* row, size_t x, size_t) {
    return uint8_t((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
  });
}

// Any non-zero index becomes a set bit. With width 10 the second byte holds pixels 8 and 9 in its
// top two bits and the other six stay 0.
void BmpConv8to1(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteIndexRows(header, src, dst, 1, (ShapeOf(header).width + 7) / 8,
                 [](const uint8_t* row, size_t x, size_t width) {
                   uint8_t b = 0;
                   for (size_t i = 8 * x, bit = 0x80; i < 8 * x + 8 && i < width; ++i, bit >>= 1)
                     if (row[i]) b |= uint8_t(bit);
                   return b;
                 });
}

// The first pixel ends up in the top two bits: indices 1, 2, 3, 0 give 64 + 32 + 12 + 0 = 108.
// Indices must be 0..3, as a larger one would spill into the pixel to its left. Places beyond the
// width are filled with 0.
void BmpConv8to2(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteIndexRows(header, src, dst, 2, (ShapeOf(header).width + 3) / 4,
                 [](const uint8_t* row, size_t x, size_t width) {
                   unsigned b = 0;
                   for (size_t i = 4 * x; i < 4 * x + 4; ++i) b = b * 4 + (i < width ? row[i] : 0);
                   return uint8_t(b);
                 });
}

// Both halves keep the low 4 bits of their index, the even pixel's through the cast to a byte: 18
// becomes 2. With an odd width the last low half is 0.
void BmpConv8to4(const BITMAPINFOHEADER* header, const uint8_t* src, uint8_t* dst) {
  WriteIndexRows(header, src, dst, 4, (ShapeOf(header).width + 1) / 2,
                 [](const uint8_t* row, size_t x, size_t width) {
                   unsigned b1 = 2 * x + 1 < width ? row[2 * x + 1] & 15 : 0;
                   return uint8_t(row[2 * x] * 16 + b1);
                 });
}
