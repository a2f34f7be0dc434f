// Error diffusion of the palette reductions. Errors are signed 32-bit values in units of 1/256 of
// a colour step, never clamped (additions wrap like 32-bit arithmetic). Along a row an
// accumulator per channel carries half of each pixel's error to its right neighbour; the other
// half goes to the next row: 1/4 below-left, 1/8 below, 1/8 below-right, every share truncated
// toward zero, the shares that would leave the row folded onto the pixel's own column. What the
// last pixel of a row passes to the right is dropped. Optionally (the clamped diffusion) each
// pixel's error is first cut, channel by channel, to a bound set per palette entry; the bound can
// also shrink with the picture's own activity there (the fine diffusion), since where neighbouring
// pixels differ by the palette's spacing or more the picture has no bands to break up and carried
// error would only add noise.
//
// A row needs of the row above only the errors of the columns up to one past its own, so two rows
// run together, the lower one two pixels behind: their chains of dependent steps overlap in the
// processor, and the result is that of one row after the other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The red, green and blue errors of one pixel (and an unused lane), added with 32-bit wrapping and
// shared out with divisions truncated toward zero, lane by lane.
using TErrorLanes = int32_t __attribute__((vector_size(16)));
using TErrorLanesU = uint32_t __attribute__((vector_size(16)));
inline TErrorLanes WrapAdd(TErrorLanes a, TErrorLanes b) {
  return reinterpret_cast<TErrorLanes>(reinterpret_cast<TErrorLanesU>(a) + reinterpret_cast<TErrorLanesU>(b));
}
inline TErrorLanes WrapSub(TErrorLanes a, TErrorLanes b) {
  return reinterpret_cast<TErrorLanes>(reinterpret_cast<TErrorLanesU>(a) - reinterpret_cast<TErrorLanesU>(b));
}

// The error rows: three of (width + 2) entries of four lanes (red, green, blue, unused). Row r
// (counted from 1) reads row (r - 1) mod 3, which the row above wrote, and writes row r mod 3;
// entries 1 to width belong to the columns, entries 0 and width + 1 collect the edge shares until
// they are folded onto the edge columns. The palette (256 table entries) must be complete when the
// rows are made.
class TDiffusionRows {
 public:
  TDiffusionRows(size_t width, const RGBQUAD* palette)
      : width_(width), block_(3 * (width + 2) * sizeof(TErrorLanes), GPTR) {
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = palette[i];
      scaled_[i] = TErrorLanes{256 * q.rgbRed, 256 * q.rgbGreen, 256 * q.rgbBlue, 0};
    }
  }

  // Bounds the error of a pixel that takes entry i to -limits[i] .. limits[i] in every channel
  // (the bounds are copied); null diffuses every error whole. With `damping` d > 0 a channel's
  // bound is lowered by d times the pixel's activity in it (its absolute differences from the
  // pixels left and right of it in the row, summed), down to 0.
  void SetErrorLimits(const int32_t* limits, int32_t damping = 0) {
    damping_ = damping;
    limited_ = limits != nullptr;
    for (int i = 0; limits && i < 256; ++i) limit_[i] = TErrorLanes{limits[i], limits[i], limits[i], 0};
  }

  // Runs `count` (1 or 2) consecutive rows from row r: pixels[k] are the pixels (blue, green, red)
  // of row r + k. For every column x (0-based) of row r + k, the accumulators are advanced by the
  // incoming error and the pixel, choose(k, x, accRed, accGreen, accBlue) names the palette entry
  // taken, and the error against that entry is passed on.
  template <class Choose>
  void DiffuseRows(size_t r, int count, const uint8_t* const* pixels, Choose&& choose) {
    TRow rows[2];
    for (int k = 0; k < count; ++k) {
      rows[k].read = Row(r + size_t(k) - 1);
      rows[k].write = Row(r + size_t(k));
      rows[k].pixels = pixels[k];
      std::memset(static_cast<void*>(rows[k].write), 0, (width_ + 2) * sizeof(TErrorLanes));
    }
    const size_t steps = width_ + kLag * size_t(count - 1);
    for (size_t step = 0; step < steps; ++step) {
      if (step < width_) Step(rows[0], 0, step, choose);
      if (count == 2 && step >= kLag) Step(rows[1], 1, step - kLag, choose);
    }
  }

 private:
  static constexpr size_t kLag = 2;

  struct TRow {
    const TErrorLanes* read = nullptr;
    TErrorLanes* write = nullptr;
    const uint8_t* pixels = nullptr;
    TErrorLanes acc = {0, 0, 0, 0};
  };

  static int32_t Distance(int a, int b) { return a > b ? a - b : b - a; }

  TErrorLanes* Row(size_t r) { return block_.as<TErrorLanes>() + (r % 3) * (width_ + 2); }

  template <class Choose>
  void Step(TRow& row, int k, size_t x, Choose& choose) {
    const uint8_t* p = row.pixels + 3 * x;
    TErrorLanes* out = row.write + x + 1;
    const TErrorLanes pixel = {p[2] << 8, p[1] << 8, p[0] << 8, 0};
    row.acc = WrapAdd(WrapAdd(row.acc, row.read[x + 1]), pixel);
    const int index = choose(k, x, row.acc[0], row.acc[1], row.acc[2]);
    TErrorLanes err = WrapSub(row.acc, scaled_[index]);
    if (limited_) {
      TErrorLanes hi = limit_[index];
      if (damping_ > 0) {
        const uint8_t* left = x > 0 ? p - 3 : p;
        const uint8_t* right = x + 1 < width_ ? p + 3 : p;
        const TErrorLanes activity = {Distance(p[2], left[2]) + Distance(p[2], right[2]),
                                      Distance(p[1], left[1]) + Distance(p[1], right[1]),
                                      Distance(p[0], left[0]) + Distance(p[0], right[0]), 0};
        const TErrorLanes none = {0, 0, 0, 0};
        hi = hi - activity * damping_;
        hi = hi < none ? none : hi;
      }
      const TErrorLanes lo = -hi;
      err = err > hi ? hi : err;
      err = err < lo ? lo : err;
    }
    const TErrorLanes eighth = err / 8;
    out[0] = WrapAdd(out[0], eighth);
    out[-1] = WrapAdd(out[-1], err / 4);
    out[1] = WrapAdd(out[1], eighth);
    row.acc = err / 2;
    // Fold the shares meant for the columns outside the row onto the edge columns, before the
    // row below reads them.
    if (x == 0) row.write[1] = WrapAdd(row.write[1], row.write[0]);
    if (x == width_ - 1) row.write[width_] = WrapAdd(row.write[width_], row.write[width_ + 1]);
  }

  size_t width_;
  TGlobalBlock block_;
  TErrorLanes scaled_[256];  // 256 times each palette colour
  bool limited_ = false;
  int32_t damping_ = 0;
  TErrorLanes limit_[256];  // with limited_, the bound of each entry's error
};

// The colour value a diffused accumulator stands for: acc div 256 clamped to 0..255.
inline int DiffusedValue(int32_t acc) {
  int v = acc / 256;
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}
