// Reductions: the 1:1 copy, whole-factor reduction without and with the block mean, and the area
// average with exact coverage for any ratio.
#include <cstring>

#include "picture/stretch_internal.h"
#include "platform/user_error.h"

namespace {

// Accumulator wide enough for `count` bytes of 255 plus a rounding term.
template <class Fn>
void WithAccumulator(uint64_t count, Fn fn) {
  // Each of the count bytes adds at most 255 and the rounding term is at most count / 2, so the
  // total stays below count · 256. With 16777215 bytes the bound is 4294967040 and 32 bits are
  // enough; one byte more selects 64 bits. The value passed to fn only carries the type.
  if (count * 256 <= UINT32_MAX)
    fn(uint32_t{});
  else
    fn(uint64_t{});
}

template <int B>
struct TReduceNoIP {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const int fx = src.width / dst.width, fy = src.height / dst.height;
    for (int y = 0; y < dst.height; ++y) {
      const uint8_t* in = StretchRow(src, int64_t(y) * fy);
      uint8_t* out = StretchRow(dst, y);
      for (int x = 0; x < dst.width; ++x) std::memcpy(out + size_t(x) * B, in + size_t(x) * fx * B, B);
    }
  }
};

// FX is the horizontal factor when known at compile time (the common halving), else 0.
template <int B, int FX, class Acc>
void ReduceBlockMean(const TStretchArea& src, const TStretchArea& dst) {
  const int fx = FX ? FX : src.width / dst.width, fy = src.height / dst.height;
  const size_t bytes = size_t(dst.width) * B;
  const Acc count = Acc(fx) * Acc(fy);
  TStretchBuffer<Acc> acc(bytes);
  for (int y = 0; y < dst.height; ++y) {
    // The accumulators are reused for each destination row, so the sums of the previous block row
    // must be cleared first.
    std::memset(acc.data(), 0, bytes * sizeof(Acc));
    for (int r = 0; r < fy; ++r) {
      const uint8_t* in = StretchRow(src, int64_t(y) * fy + r);
      Acc* a = acc.data();
      for (int x = 0; x < dst.width; ++x, a += B)
        for (int k = 0; k < fx; ++k, in += B)
          for (int c = 0; c < B; ++c) a[c] += in[c];
    }
    uint8_t* out = StretchRow(dst, y);
    // The division drops the remainder: a 2 by 2 block of 1, 2, 2, 2 sums to 7 and gives 1.
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(acc[i] / count);
  }
}

template <int B>
struct TReduceMean {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    const int fx = src.width / dst.width;
    uint64_t block = uint64_t(fx) * uint64_t(src.height / dst.height);
    WithAccumulator(block, [&](auto acc) {
      if (fx == 2)
        ReduceBlockMean<B, 2, decltype(acc)>(src, dst);
      else
        ReduceBlockMean<B, 0, decltype(acc)>(src, dst);
    });
  }
};

// One source row averaged horizontally: S = source width, D = destination width; every source
// pixel gives D units, every destination pixel takes S, and its value is rounded half up.
template <int B>
void AreaRow(const uint8_t* in, int64_t S, int64_t D, uint8_t* out) {
  uint64_t sum[B] = {};
  int64_t pos = 0;
  // pos counts the units already given to the current output pixel and stays below S. With S = 5
  // and D = 2 the first output is (2a + 2b + c + 2) / 5 and the second (c + 2d + 2e + 2) / 5, c
  // being split between them. D must not exceed S, because one source pixel can complete at most
  // one output pixel.
  for (int64_t k = 0; k < S; ++k, in += B) {
    if (pos + D < S) {
      for (int c = 0; c < B; ++c) sum[c] += uint64_t(in[c]) * D;
      pos += D;
      continue;
    }
    const int64_t part = S - pos;
    pos = pos + D - S;
    for (int c = 0; c < B; ++c) {
      out[c] = static_cast<uint8_t>((sum[c] + uint64_t(in[c]) * part + S / 2) / S);
      // The units left over open the next output pixel; when pos is 0 this also clears the sum.
      sum[c] = uint64_t(in[c]) * pos;
    }
    out += B;
  }
}

template <int B, class Acc>
void ReduceAreaWith(const TStretchArea& src, const TStretchArea& dst) {
  const size_t bytes = size_t(dst.width) * B;
  const int64_t S = src.height, D = dst.height;
  TStretchBuffer<uint8_t> row(bytes);
  // Must start zeroed, since the first source row may be added to it before anything is assigned.
  TStretchBuffer<Acc> acc(bytes, true);
  int64_t pos = 0, emitted = 0;
  for (int64_t j = 0; j < S; ++j) {
    AreaRow<B>(StretchRow(src, j), src.width, dst.width, row.data());
    const uint8_t* h = row.data();
    Acc* a = acc.data();
    // The same unit scheme as AreaRow, applied to whole rows that are already averaged
    // horizontally and rounded to bytes.
    if (pos + D < S) {
      for (size_t i = 0; i < bytes; ++i) a[i] += Acc(h[i]) * Acc(D);
      pos += D;
      continue;
    }
    const Acc part = Acc(S - pos), half = Acc(S / 2), divisor = Acc(S);
    pos = pos + D - S;
    uint8_t* out = StretchRow(dst, emitted++);
    for (size_t i = 0; i < bytes; ++i) {
      out[i] = static_cast<uint8_t>((a[i] + Acc(h[i]) * part + half) / divisor);
      a[i] = Acc(h[i]) * Acc(pos);
    }
  }
}

template <int B>
struct TReduceArea {
  static void Run(const TStretchArea& src, const TStretchArea& dst) {
    // Only the height counts here: the horizontal pass has already returned to bytes, and the
    // vertical weights of one output row sum to src.height.
    WithAccumulator(uint64_t(src.height), [&](auto acc) { ReduceAreaWith<B, decltype(acc)>(src, dst); });
  }
};

}  // namespace

void SubStretchDIBCopy(const TStretchArea& src, const TStretchArea& dst, int b) {
  const size_t bytes = size_t(src.width) * b;
  for (int y = 0; y < src.height; ++y) std::memmove(StretchRow(dst, y), StretchRow(src, y), bytes);
}

void SubStretchDIBReduceN_NoIP(const TStretchArea& src, const TStretchArea& dst, int b) {
  // The extents are tested before the divisions, so a zero destination raises the error instead of
  // dividing by zero.
  if (dst.width <= 0 || dst.height <= 0 || src.width / dst.width < 1 || src.height / dst.height < 1)
    throw EUserError("SubStretchDIBReduceN_NoIP");
  StretchDispatch<TReduceNoIP>(src, dst, b);
}

void SubStretchDIBReduceN(const TStretchArea& src, const TStretchArea& dst, int b) {
  if (dst.width <= 0 || dst.height <= 0 || src.width / dst.width < 1 || src.height / dst.height < 1)
    throw EUserError("SubStretchDIBReduceN");
  StretchDispatch<TReduceMean>(src, dst, b);
}

void SubStretchDIBReduceArea(const TStretchArea& src, const TStretchArea& dst, int b) {
  if (dst.width <= 0 || dst.height <= 0 || dst.width > src.width || dst.height > src.height)
    throw EUserError("SubStretchDIBReduceArea");
  StretchDispatch<TReduceArea>(src, dst, b);
}
