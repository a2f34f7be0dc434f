#include "picture/psnr.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

inline uint32_t Square(int d) { return uint32_t(d * d); }

// Squared errors of one pixel of 3 bytes against another (at least 3 bytes, blue, green, red).
inline uint32_t PixelError(const uint8_t* s, const uint8_t* v) {
  return Square(s[0] - v[0]) + Square(s[1] - v[1]) + Square(s[2] - v[2]);
}

// Without a mask a row is summed in blocks whose sums fit 32 bits: 65,536 samples of at most 255².
constexpr size_t kBlockSamples = 65536;

// The rows are compared by plain code and, on processors that have them, by 256-bit vector
// instructions (chosen when the program runs). The sums are exact integers, so both give the same
// figure. A row's mask is null (every pixel compared) or one byte per pixel, non-zero = left out.

// Squared errors of one row of 24-bit pixels against another.
__attribute__((target("default"))) uint64_t FullRowError(const uint8_t* s, const uint8_t* v, size_t width,
                                                         const uint8_t* mask) {
  uint64_t sum = 0;
  if (mask) {
    for (size_t x = 0; x < width; ++x)
      if (mask[x] == 0) sum += PixelError(s + 3 * x, v + 3 * x);
    return sum;
  }
  for (size_t start = 0; start < width * 3; start += kBlockSamples) {
    const size_t end = std::min(width * 3, start + kBlockSamples);
    uint32_t block = 0;
    for (size_t i = start; i < end; ++i) block += Square(int(s[i]) - int(v[i]));
    sum += block;
  }
  return sum;
}

// A row of palette indices as 24-bit pixels (blue, green, red); out holds 3 · width + 1 bytes,
// since every entry is stored as 4 bytes of which the next pixel overwrites the last.
void ExpandRow(const uint8_t* v, size_t width, const uint32_t* table, uint8_t* out) {
  for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, &table[v[x]], 4);
}

// Squared errors of one row of palette indices against a row of 24-bit pixels: the row expanded and
// compared as a full-colour row; `expanded` holds 3 · width + 1 bytes.
__attribute__((target("default"))) uint64_t PaletteRowError(const uint8_t* s, const uint8_t* v, size_t width,
                                                            const uint32_t* table, uint8_t* expanded,
                                                            const uint8_t* mask) {
  ExpandRow(v, width, table, expanded);
  return FullRowError(s, expanded, width, mask);
}

#if defined(__x86_64__)
// The vector versions sum the squares of the bytes' absolute differences in pairs into 32-bit lanes;
// a step adds at most 4 · 255² to a lane, so the lanes are emptied into the total every kFlushSteps
// steps. A step of 8 pixels holds each pixel in 4 bytes: the source's 24 bytes are spread out, the
// fourth bytes are 0 on both sides, and a left-out pixel is 0 on both sides.
constexpr size_t kFlushSteps = 8192;

__attribute__((target("avx2"))) inline __m256i SquaredDifferences(__m256i a, __m256i b) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
  const __m256i low = _mm256_unpacklo_epi8(diff, zero), high = _mm256_unpackhi_epi8(diff, zero);
  return _mm256_add_epi32(_mm256_madd_epi16(low, low), _mm256_madd_epi16(high, high));
}

__attribute__((target("avx2"))) inline uint64_t LaneTotal(__m256i lanes) {
  alignas(32) uint32_t part[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(part), lanes);
  uint64_t sum = 0;
  for (uint32_t p : part) sum += p;
  return sum;
}

// 8 pixels of 3 bytes (24 bytes read) as 4 bytes each.
__attribute__((target("avx2"))) inline __m256i SpreadPixels(const uint8_t* p) {
  // Lane 0 holds bytes 0..15 (pixels 0..3 at 0..11), lane 1 bytes 8..23 (pixels 4..7 at 4..15).
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  return _mm256_shuffle_epi8(_mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                             spread);
}

// All ones for the pixels of 8 mask bytes that are compared, zero for those left out.
__attribute__((target("avx2"))) inline __m256i Compared(const uint8_t* mask) {
  return _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask))),
                            _mm256_setzero_si256());
}

// Sums squares(k), the squared differences of step k in 32-bit lanes, over the steps 0..steps-1.
template <class Squares>
__attribute__((target("avx2"))) inline uint64_t SumSteps(size_t steps, Squares squares) {
  uint64_t sum = 0;
  __m256i lanes = _mm256_setzero_si256();
  for (size_t k = 0, unflushed = 0; k < steps; ++k) {
    lanes = _mm256_add_epi32(lanes, squares(k));
    if (++unflushed == kFlushSteps) {
      sum += LaneTotal(lanes);
      lanes = _mm256_setzero_si256();
      unflushed = 0;
    }
  }
  return sum + LaneTotal(lanes);
}

// Sums pixelPair(x) (the two 8-pixel vectors at pixel x) over the steps of 8 pixels of a row, and
// pixelError(x) over the pixels left after the last step.
template <class Pair, class One>
__attribute__((target("avx2"))) inline uint64_t SumPixelSteps(size_t width, const uint8_t* mask, Pair pixelPair,
                                                              One pixelError) {
  uint64_t sum = SumSteps(width / 8, [&](size_t k) __attribute__((target("avx2"))) {
    const size_t x = 8 * k;
    __m256i a, b;
    pixelPair(x, a, b);
    if (mask) {
      // Before squaring: a lane of the squares holds parts of two pixels.
      const __m256i compared = Compared(mask + x);
      a = _mm256_and_si256(a, compared);
      b = _mm256_and_si256(b, compared);
    }
    return SquaredDifferences(a, b);
  });
  for (size_t x = width / 8 * 8; x < width; ++x)
    if (!mask || mask[x] == 0) sum += pixelError(x);
  return sum;
}

// Without a mask 32 bytes a step; with one, 8 pixels a step.
__attribute__((target("avx2"))) uint64_t FullRowError(const uint8_t* s, const uint8_t* v, size_t width,
                                                      const uint8_t* mask) {
  if (mask)
    return SumPixelSteps(
        width, mask,
        [s, v](size_t x, __m256i& a, __m256i& b) __attribute__((target("avx2"))) {
          a = SpreadPixels(s + 3 * x);
          b = SpreadPixels(v + 3 * x);
        },
        [s, v](size_t x) { return PixelError(s + 3 * x, v + 3 * x); });
  const size_t bytes = width * 3;
  uint64_t sum = SumSteps(bytes / 32, [s, v](size_t k) __attribute__((target("avx2"))) {
    return SquaredDifferences(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 32 * k)));
  });
  for (size_t i = bytes / 32 * 32; i < bytes; ++i) sum += Square(int(s[i]) - int(v[i]));
  return sum;
}

// 8 pixels a step straight from the table, without a stored row: the 8 entries are read by index
// into one vector (plain loads; the gather instruction is slower on some processors) and their
// fourth bytes cleared.
__attribute__((target("avx2"))) uint64_t PaletteRowError(const uint8_t* s, const uint8_t* v, size_t width,
                                                         const uint32_t* table, uint8_t*, const uint8_t* mask) {
  return SumPixelSteps(
      width, mask,
      [s, v, table](size_t x, __m256i& a, __m256i& b) __attribute__((target("avx2"))) {
        const uint8_t* i = v + x;
        a = SpreadPixels(s + 3 * x);
        b = _mm256_and_si256(_mm256_setr_epi32(int(table[i[0]]), int(table[i[1]]), int(table[i[2]]),
                                               int(table[i[3]]), int(table[i[4]]), int(table[i[5]]),
                                               int(table[i[6]]), int(table[i[7]])),
                             _mm256_set1_epi32(0x00FFFFFF));
      },
      [s, v, table](size_t x) { return PixelError(s + 3 * x, reinterpret_cast<const uint8_t*>(&table[v[x]])); });
}
#endif

// 3 for every pixel of a row that is compared.
uint64_t ComparedSamples(size_t width, const uint8_t* mask) {
  size_t opaque = width;
  if (mask)
    for (size_t x = 0; x < width; ++x) opaque -= mask[x] != 0;
  return 3 * opaque;
}

}  // namespace

double TPsnr::Decibels() const {
  if (Identical()) return std::numeric_limits<double>::infinity();
  const double mse = double(squaredError) / double(samples);
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

TPsnr PicturePsnr(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const BITMAPINFOHEADER* variant,
                  const uint8_t* variantBits, const uint8_t* pMask, ptrdiff_t iMaskStride) {
  if (!source || !variant || !sourceBits || !variantBits || source->biBitCount != 24 ||
      (variant->biBitCount != 8 && variant->biBitCount != 24) || source->biWidth != variant->biWidth ||
      source->biHeight != variant->biHeight || source->biWidth <= 0 || source->biHeight <= 0)
    throw EUserError("PicturePsnr: Invalid Picture");
  const size_t width = size_t(source->biWidth), height = size_t(source->biHeight);
  const size_t sourceStride = BmpRowStride(source->biWidth, 24);
  const size_t variantStride = BmpRowStride(variant->biWidth, variant->biBitCount);
  // The colour table as far as the header block holds it; indices beyond it read black. A palette
  // row is compared through the table.
  uint32_t table[256] = {};
  std::vector<uint8_t> expanded(variant->biBitCount == 8 ? width * 3 + 1 : 0);
  if (variant->biBitCount == 8) {
    const size_t block = GlobalSizeV(variant);
    const size_t held = block > variant->biSize ? (block - variant->biSize) / sizeof(RGBQUAD) : 0;
    const size_t used = std::min<size_t>(held, 256);
    std::memcpy(table, reinterpret_cast<const uint8_t*>(variant) + variant->biSize, used * sizeof(uint32_t));
  }
  TPsnr result;
  for (size_t y = 0; y < height; ++y) {
    const size_t row = height - 1 - y;  // storage order is bottom-up
    const uint8_t* s = sourceBits + row * sourceStride;
    const uint8_t* v = variantBits + row * variantStride;
    const uint8_t* mask = pMask ? pMask - ptrdiff_t(y) * iMaskStride : nullptr;
    result.squaredError += expanded.empty() ? FullRowError(s, v, width, mask)
                                            : PaletteRowError(s, v, width, table, expanded.data(), mask);
    result.samples += ComparedSamples(width, mask);
  }
  return result;
}

TPsnrRows::TPsnrRows(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const uint8_t* pMask,
                     ptrdiff_t iMaskStride)
    : source_(source), sourceBits_(sourceBits), mask_(pMask), maskStride_(iMaskStride) {
  if (!source || !sourceBits || source->biBitCount != 24 || source->biWidth <= 0 || source->biHeight <= 0)
    throw EUserError("PicturePsnr: Invalid Picture");
}

void TPsnrRows::AddRow(int y, const uint8_t* bgr, int rowWidth) {
  if (rowWidth != source_->biWidth || y < 0 || y >= source_->biHeight) throw EUserError("PicturePsnr: Invalid Picture");
  const size_t width = size_t(rowWidth);
  const uint8_t* s = sourceBits_ + size_t(source_->biHeight - 1 - y) * BmpRowStride(source_->biWidth, 24);
  const uint8_t* mask = mask_ ? mask_ - ptrdiff_t(y) * maskStride_ : nullptr;
  result_.squaredError += FullRowError(s, bgr, width, mask);
  result_.samples += ComparedSamples(width, mask);
}
