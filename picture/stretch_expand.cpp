// Corner-aligned nearest neighbour, whole-factor enlargement by repetition, and the bilinear
// enlargement in 1/1024 (truncating, no rounding term).
#include <cstring>

#include "picture/stretch_internal.h"
#include "platform/user_error.h"

namespace {

// Corner-aligned source index of destination index i: ((S − 1) · i) div (D − 1), 0 for D = 1.
int64_t CornerIndex(int64_t S, int64_t D, int64_t i) { return D == 1 ? 0 : (S - 1) * i / (D - 1); }

template <int B>
struct TNearest {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const size_t bytes = size_t(dst.width) * B;
    TStretchBuffer<size_t> column(dst.width);
    for (int i = 0; i < dst.width; ++i) column[i] = size_t(CornerIndex(src.width, dst.width, i)) * B;
    int64_t lastRow = -1;
    const uint8_t* lastOut = nullptr;
    for (int j = 0; j < dst.height; ++j) {
      const int64_t r = CornerIndex(src.height, dst.height, j);
      uint8_t* out = StretchRow(dst, j);
      if (r == lastRow) {
        std::memcpy(out, lastOut, bytes);
      } else {
        const uint8_t* in = StretchRow(src, r);
        for (int i = 0; i < dst.width; ++i) std::memcpy(out + size_t(i) * B, in + column[i], B);
        lastRow = r;
      }
      lastOut = out;
    }
  }
};

template <int B>
struct TExpandNoIP {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const int fx = dst.width / src.width, fy = dst.height / src.height;
    const size_t bytes = size_t(src.width) * fx * B;
    for (int y = 0; y < src.height; ++y) {
      const uint8_t* in = StretchRow(src, y);
      uint8_t* first = StretchRow(dst, int64_t(y) * fy);
      uint8_t* out = first;
      for (int x = 0; x < src.width; ++x, in += B)
        for (int k = 0; k < fx; ++k, out += B) std::memcpy(out, in, B);
      for (int r = 1; r < fy; ++r) std::memcpy(StretchRow(dst, int64_t(y) * fy + r), first, bytes);
    }
  }
};

// Position and fraction in 1/1024 of every destination index along one axis.
struct TLinearAxis {
  TStretchBuffer<int64_t> position;
  TStretchBuffer<int> fraction;
  TLinearAxis(int64_t S, int64_t D, int scale) : position(D), fraction(D) {
    for (int64_t i = 0; i < D; ++i) {
      const int64_t e = i * (S - 1);
      position[i] = D == 1 ? 0 : e / (D - 1) * scale;
      fraction[i] = D == 1 ? 0 : int((e % (D - 1)) * 1024 / (D - 1));
    }
  }
};

// With a source of two or more columns only the last destination column can sit on the last
// source column (where the fraction is 0 and there is no right neighbour): it is copied; every
// other column has a right neighbour, and a fraction of 0 gives the left byte exactly.
template <int B>
void LinearRow(const uint8_t* in, const TLinearAxis& axis, int sourceWidth, int width, uint8_t* out) {
  if (sourceWidth == 1) {
    for (int i = 0; i < width; ++i) std::memcpy(out + size_t(i) * B, in, B);
    return;
  }
  for (int i = 0; i < width - 1; ++i, out += B) {
    const uint8_t* p = in + axis.position[i];
    const int f = axis.fraction[i];
    for (int c = 0; c < B; ++c) out[c] = static_cast<uint8_t>((p[c] * (1024 - f) + p[B + c] * f) >> 10);
  }
  const uint8_t* last = in + axis.position[width - 1];
  const int f = axis.fraction[width - 1];
  for (int c = 0; c < B; ++c)
    out[c] = f == 0 ? last[c] : static_cast<uint8_t>((last[c] * (1024 - f) + last[B + c] * f) >> 10);
}

template <int B>
struct TLinear {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const size_t bytes = size_t(dst.width) * B;
    TLinearAxis columns(src.width, dst.width, B), rows(src.height, dst.height, 1);
    // Two interpolated source rows, each held in the slot of its index's parity.
    TStretchBuffer<uint8_t> buffer(bytes * 2);
    int64_t held[2] = {-1, -1};
    auto interpolated = [&](int64_t k) {
      uint8_t* slot = buffer.data() + bytes * size_t(k & 1);
      if (held[k & 1] != k) {
        LinearRow<B>(StretchRow(src, k), columns, src.width, dst.width, slot);
        held[k & 1] = k;
      }
      return slot;
    };
    for (int j = 0; j < dst.height; ++j) {
      const int64_t k = rows.position[j];
      const int f = rows.fraction[j];
      const uint8_t* upper = interpolated(k);
      uint8_t* out = StretchRow(dst, j);
      if (f == 0) {
        std::memcpy(out, upper, bytes);
        continue;
      }
      const uint8_t* lower = interpolated(k + 1);
      // 16-bit factors (weights up to 1024, samples up to 255), 32-bit sums.
      const int16_t wu = int16_t(1024 - f), wl = int16_t(f);
      for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>((wu * int16_t(upper[i]) + wl * int16_t(lower[i])) >> 10);
    }
  }
};

}  // namespace

void SubStretchDIBNearest(const TStretchArea& src, const TStretchArea& dst, int b) {
  StretchDispatch<TNearest>(src, dst, b);
}

void SubStretchDIBExpandN_NoIP(const TStretchArea& src, const TStretchArea& dst, int b) {
  if (src.width <= 0 || src.height <= 0 || dst.width / src.width < 1 || dst.height / src.height < 1)
    throw EUserError("SubStretchDIBExpandN_NoIP");
  StretchDispatch<TExpandNoIP>(src, dst, b);
}

void SubStretchDIBLinear(const TStretchArea& src, const TStretchArea& dst, int b) {
  StretchDispatch<TLinear>(src, dst, b);
}
