// Error diffusion of the palette reductions. Errors are signed 32-bit values in units of 1/256 of
// a colour step, never clamped (additions wrap like 32-bit arithmetic). Along a row an
// accumulator per channel carries half of each pixel's error to its right neighbour; the other
// half goes to the next row: 1/4 below-left, 1/8 below, 1/8 below-right, every share truncated
// toward zero, the shares that would leave the row folded onto the pixel's own column. What the
// last pixel of a row passes to the right is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The next-row error buffer: two halves of (width + 2) entries of three channels (red, green,
// blue). Row r (counted from 1) reads half (r + 1) and 1 and writes half r and 1; entries 1 to
// width belong to the columns, entries 0 and width + 1 collect the edge shares until the row ends.
class TDiffusionRows {
 public:
  explicit TDiffusionRows(size_t width) : width_(width), block_((width + 2) * 6 * sizeof(int32_t), GPTR) {}

  // Runs one row: for every column x (0-based), the accumulators are advanced by the incoming
  // error and the pixel, choose(x, accRed, accGreen, accBlue) names the palette entry taken, and
  // the error against that entry is passed on. pixels are blue, green, red per column.
  template <class Choose>
  void DiffuseRow(size_t r, const uint8_t* pixels, const RGBQUAD* palette, Choose&& choose) {
    int32_t* base = block_.as<int32_t>();
    int32_t* write = base + (r & 1) * (width_ + 2) * 3;
    const int32_t* read = base + ((r + 1) & 1) * (width_ + 2) * 3;
    std::memset(write, 0, (width_ + 2) * 3 * sizeof(int32_t));
    int32_t acc[3] = {0, 0, 0};
    for (size_t x = 0; x < width_; ++x) {
      const uint8_t* p = pixels + 3 * x;
      const int32_t* in = read + 3 * (x + 1);
      int32_t* out = write + 3 * (x + 1);
      acc[0] = Wrap32(int64_t(acc[0]) + in[0] + 256 * p[2]);
      acc[1] = Wrap32(int64_t(acc[1]) + in[1] + 256 * p[1]);
      acc[2] = Wrap32(int64_t(acc[2]) + in[2] + 256 * p[0]);
      const RGBQUAD& q = palette[choose(x, acc[0], acc[1], acc[2])];
      const int32_t err[3] = {Wrap32(int64_t(acc[0]) - 256 * q.rgbRed), Wrap32(int64_t(acc[1]) - 256 * q.rgbGreen),
                              Wrap32(int64_t(acc[2]) - 256 * q.rgbBlue)};
      for (int c = 0; c < 3; ++c) {
        out[c] = Wrap32(int64_t(out[c]) + err[c] / 8);
        out[c - 3] = Wrap32(int64_t(out[c - 3]) + err[c] / 4);
        out[c + 3] = Wrap32(int64_t(out[c + 3]) + err[c] / 8);
        acc[c] = err[c] / 2;
      }
    }
    // Fold the shares meant for the columns outside the row onto the edge columns.
    for (int c = 0; c < 3; ++c) {
      write[3 + c] = Wrap32(int64_t(write[3 + c]) + write[c]);
      write[3 * width_ + c] = Wrap32(int64_t(write[3 * width_ + c]) + write[3 * (width_ + 1) + c]);
    }
  }

 private:
  size_t width_;
  TGlobalBlock block_;
};

// The colour value a diffused accumulator stands for: acc div 256 clamped to 0..255.
inline int DiffusedValue(int32_t acc) {
  int v = acc / 256;
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}
