// Four-point Lagrange enlargement in 1/2048. The tables are computed once per destination column
// and row in double precision (no contraction, so they do not depend on the build); both the
// horizontal and the vertical stage round and clamp to a byte.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/stretch_internal.h"
#include "platform/user_error.h"

namespace {

// Window start and the four weights of one destination index.
struct TCubicTap {
  int64_t start;
  int w[4];
};

int RoundWeight(double v) { return static_cast<int>(std::round(v)); }

TCubicTap CubicTap(int64_t S, int64_t D, int64_t i) {
  const double f = D == 1 ? 0.0 : static_cast<double>(i * (S - 1)) / static_cast<double>(D - 1);
  const int64_t g = static_cast<int64_t>(f);
  const double fraction = f - static_cast<double>(g);
  TCubicTap tap;
  double t;
  if (g == 0) {
    tap.start = 0, t = fraction;
  } else if (g == S - 1) {
    tap.start = S - 4, t = 3;
  } else if (g == S - 2) {
    tap.start = S - 4, t = fraction + 2;
  } else {
    tap.start = g - 1, t = fraction + 1;
  }
  tap.w[0] = RoundWeight(2048.0 * (t - 1) * (t - 2) * (t - 3) / -6.0);
  tap.w[1] = RoundWeight(2048.0 * t * (t - 2) * (t - 3) / 2.0);
  tap.w[2] = RoundWeight(2048.0 * t * (t - 1) * (t - 3) / -2.0);
  tap.w[3] = RoundWeight(2048.0 * t * (t - 1) * (t - 2) / 6.0);
  return tap;
}

// A weighted sum in 1/2048 rounded to a byte, cut off at 0 and 255: (v + 1024) div 2048 where
// v + 1024 is from 0 to 256 · 2048 − 1; the arithmetic shift sends anything below to a negative
// value and anything above to 256 or more, so the clamp gives 0 and 255 there.
inline uint8_t CubicByte(int v) { return static_cast<uint8_t>(std::clamp((v + 1024) >> 11, 0, 255)); }

template <int B>
void CubicRow(const uint8_t* in, const TCubicTap* taps, int width, uint8_t* out) {
  for (int i = 0; i < width; ++i, out += B) {
    const TCubicTap& tap = taps[i];
    const uint8_t* p = in + tap.start * B;
    for (int c = 0; c < B; ++c)
      out[c] = CubicByte(tap.w[0] * p[c] + tap.w[1] * p[B + c] + tap.w[2] * p[2 * B + c] + tap.w[3] * p[3 * B + c]);
  }
}

template <int B>
struct TCubic {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const size_t bytes = size_t(dst.width) * B;
    TStretchBuffer<TCubicTap> columns(dst.width), rows(dst.height);
    for (int i = 0; i < dst.width; ++i) columns[i] = CubicTap(src.width, dst.width, i);
    for (int j = 0; j < dst.height; ++j) rows[j] = CubicTap(src.height, dst.height, j);
    // A ring of four interpolated source rows; row k lives in slot k mod 4.
    TStretchBuffer<uint8_t> ring(bytes * 4);
    auto slot = [&](int64_t k) { return ring.data() + bytes * size_t(k & 3); };
    int j = 0;
    for (int64_t k = 0; k < src.height && j < dst.height; ++k) {
      CubicRow<B>(StretchRow(src, k), columns.data(), dst.width, slot(k));
      for (; j < dst.height && rows[j].start == k - 3; ++j) {
        const uint8_t *r0 = slot(k - 3), *r1 = slot(k - 2), *r2 = slot(k - 1), *r3 = slot(k);
        // Weights lie within ±2200 and samples within 0 … 255: 16-bit factors, 32-bit sums.
        const int16_t w0 = int16_t(rows[j].w[0]), w1 = int16_t(rows[j].w[1]), w2 = int16_t(rows[j].w[2]),
                      w3 = int16_t(rows[j].w[3]);
        uint8_t* out = StretchRow(dst, j);
        for (size_t i = 0; i < bytes; ++i)
          out[i] = CubicByte(w0 * int16_t(r0[i]) + w1 * int16_t(r1[i]) + w2 * int16_t(r2[i]) + w3 * int16_t(r3[i]));
      }
    }
  }
};

}  // namespace

void SubStretchDIBCubic(const TStretchArea& src, const TStretchArea& dst, int b) {
  if (src.width < 4 || src.height < 4) throw EUserError("SubStretchDIBCubic");
  StretchDispatch<TCubic>(src, dst, b);
}
