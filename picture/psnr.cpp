#include "picture/psnr.h"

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

// Without a mask a row is summed in blocks whose sums fit 32 bits: 65,536 samples of at most 255².
constexpr size_t kBlockSamples = 65536;

// Squared errors of one row of 24-bit pixels against a row of the same width. Integer sums, so the
// wider vector code chosen at run time on processors that have it gives the same figure.
__attribute__((target_clones("avx2", "default"))) uint64_t RowError(const uint8_t* s, const uint8_t* v, size_t width, const uint8_t* mask) {
  uint64_t sum = 0;
  if (!mask) {
    // Kept free of branches and of 64-bit sums so that the compiler turns it into vector code.
    for (size_t start = 0; start < width * 3; start += kBlockSamples) {
      const size_t end = std::min(width * 3, start + kBlockSamples);
      uint32_t block = 0;
      for (size_t i = start; i < end; ++i) block += Square(int(s[i]) - int(v[i]));
      sum += block;
    }
    return sum;
  }
  for (size_t x = 0; x < width; ++x, s += 3, v += 3)
    if (mask[x] == 0) sum += Square(s[0] - v[0]) + Square(s[1] - v[1]) + Square(s[2] - v[2]);
  return sum;
}

// A row of palette indices as 24-bit pixels (blue, green, red); out holds 3 · width + 1 bytes,
// since every entry is stored as 4 bytes of which the next pixel overwrites the last.
void ExpandRow(const uint8_t* v, size_t width, const uint32_t* table, uint8_t* out) {
  for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, &table[v[x]], 4);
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
  // row is expanded to 24 bits first and compared like a full-colour row.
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
    if (!expanded.empty()) {
      ExpandRow(v, width, table, expanded.data());
      v = expanded.data();
    }
    result.squaredError += RowError(s, v, width, mask);
    size_t opaque = width;
    if (mask)
      for (size_t x = 0; x < width; ++x) opaque -= mask[x] != 0;
    result.samples += 3 * opaque;
  }
  return result;
}
