#include "picture/colour_set.h"

#include <bit>

namespace {

// A colour's place in the bitmap: the bits of red, green and blue interleaved, so that colours
// close in all three channels (neighbouring pixels of a photograph) are close in the bitmap and in
// the list, and the counting pass stays in the cache.
struct TInterleave {
  uint32_t spread[256];
  constexpr TInterleave() : spread() {
    for (uint32_t v = 0; v < 256; ++v)
      for (int bit = 0; bit < 8; ++bit) spread[v] |= ((v >> bit) & 1) << (3 * bit);
  }
};
constexpr TInterleave kInterleave;

inline uint32_t Key(uint8_t red, uint8_t green, uint8_t blue) {
  return kInterleave.spread[red] << 2 | kInterleave.spread[green] << 1 | kInterleave.spread[blue];
}
inline uint32_t Key(const uint8_t* p) { return Key(p[2], p[1], p[0]); }

void ColourOfKey(uint32_t k, TWeightedColour& e) {
  uint8_t r = 0, g = 0, b = 0;
  for (int bit = 0; bit < 8; ++bit) {
    r = uint8_t(r | ((k >> (3 * bit + 2)) & 1) << bit);
    g = uint8_t(g | ((k >> (3 * bit + 1)) & 1) << bit);
    b = uint8_t(b | ((k >> (3 * bit)) & 1) << bit);
  }
  e = TWeightedColour{b, g, r, 0, 0};
}

// The instruction is written out rather than left to the compiler's builtin, which becomes a
// library call wherever the helpers below are not inlined into the popcnt version.
template <bool kHardware>
inline uint32_t Ones(uint64_t x) {
#if defined(__x86_64__)
  if constexpr (kHardware) {
    uint64_t n;
    asm("popcnt %1, %0" : "=r"(n) : "r"(x));
    return uint32_t(n);
  }
#endif
  return SoftwareOnes(x);
}

// Ranks the words (the number of set bits before each); returns the number of distinct colours.
template <bool kHardware>
inline size_t RankWords(const uint64_t* words, uint32_t* ranks) {
  size_t n = 0;
  for (size_t w = 0; w < TColourSet::kWords; ++w) {
    ranks[w] = uint32_t(n);
    n += Ones<kHardware>(words[w]);
  }
  return n;
}

// A colour's position in the list: the set bits before its own.
template <bool kHardware>
inline size_t PositionOfKey(const uint64_t* words, const uint32_t* ranks, uint32_t k) {
  return ranks[k >> 6] + Ones<kHardware>(words[k >> 6] & ((uint64_t(1) << (k & 63)) - 1));
}

// Counts every opaque pixel at its colour's position in the list. The positions are scattered over
// the list: they are gathered in batches and their entries fetched ahead, so that the cache misses
// overlap instead of following each other.
template <bool kHardware>
inline void CountPixels(const uint64_t* words, const uint32_t* ranks, const BITMAPINFOHEADER* header,
                        const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride, TWeightedColour* out) {
  constexpr size_t kBatch = 256;
  size_t batch[kBatch];
  size_t pending = 0;
  auto flush = [&] {
    for (size_t k = 0; k < pending; ++k) ++out[batch[k]].count;
    pending = 0;
  };
  ForOpaquePixels(header, bits, pMask, iMaskStride, [&](const uint8_t* p) {
    const size_t position = PositionOfKey<kHardware>(words, ranks, Key(p));
    __builtin_prefetch(&out[position], 1);
    batch[pending++] = position;
    if (pending == kBatch) flush();
  });
  flush();
}

// The two passes in a plain version and one for processors with a population-count instruction;
// the program picks one when it starts.
__attribute__((target("default"))) size_t Rank(const uint64_t* words, uint32_t* ranks) {
  return RankWords<false>(words, ranks);
}
__attribute__((target("popcnt"))) size_t Rank(const uint64_t* words, uint32_t* ranks) {
  return RankWords<true>(words, ranks);
}
__attribute__((target("default"))) void Count(const uint64_t* words, const uint32_t* ranks,
                                              const BITMAPINFOHEADER* header, const uint8_t* bits,
                                              const uint8_t* pMask, ptrdiff_t iMaskStride, TWeightedColour* out) {
  CountPixels<false>(words, ranks, header, bits, pMask, iMaskStride, out);
}
__attribute__((target("popcnt"))) void Count(const uint64_t* words, const uint32_t* ranks,
                                             const BITMAPINFOHEADER* header, const uint8_t* bits,
                                             const uint8_t* pMask, ptrdiff_t iMaskStride, TWeightedColour* out) {
  CountPixels<true>(words, ranks, header, bits, pMask, iMaskStride, out);
}

__attribute__((target("default"))) size_t PositionOf(const uint64_t* words, const uint32_t* ranks, uint32_t k) {
  return PositionOfKey<false>(words, ranks, k);
}
__attribute__((target("popcnt"))) size_t PositionOf(const uint64_t* words, const uint32_t* ranks, uint32_t k) {
  return PositionOfKey<true>(words, ranks, k);
}

}  // namespace

size_t TColourSet::Mark(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                        ptrdiff_t iMaskStride) {
  uint64_t* words = Words();
  ForOpaquePixels(header, bits, pMask, iMaskStride, [words](const uint8_t* p) {
    const uint32_t k = Key(p);
    words[k >> 6] |= uint64_t(1) << (k & 63);
  });
  return Rank(words, Ranks());
}

void TColourSet::List(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                      ptrdiff_t iMaskStride, TWeightedColour* out) const {
  const uint64_t* words = Words();
  TWeightedColour* next = out;
  for (size_t w = 0; w < kWords; ++w)
    for (uint64_t bitsLeft = words[w]; bitsLeft; bitsLeft &= bitsLeft - 1)
      ColourOfKey(uint32_t(w * 64 + size_t(std::countr_zero(bitsLeft))), *next++);
  Count(words, Ranks(), header, bits, pMask, iMaskStride, out);
}

uint32_t ColourSetKey(uint8_t red, uint8_t green, uint8_t blue) { return Key(red, green, blue); }

size_t TColourSet::Position(uint8_t red, uint8_t green, uint8_t blue) const {
  return PositionOf(Words(), Ranks(), Key(red, green, blue));
}
