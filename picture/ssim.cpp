#include "picture/ssim.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/thread_parts.h"
#include "platform/user_error.h"

namespace {

constexpr int kWindow = 7;
constexpr int kHalf = kWindow / 2;
constexpr int64_t kN = kWindow * kWindow;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// The sums of one channel over a column of kWindow rows (or over a window): x, y, x², y², xy. A
// window's sums stay below 49 · 255², within 32 bits.
struct TSums {
  int32_t x = 0, y = 0, xx = 0, yy = 0, xy = 0;
  void Add(int a, int b) {
    x += a, y += b, xx += a * a, yy += b * b, xy += a * b;
  }
  void Remove(int a, int b) {
    x -= a, y -= b, xx -= a * a, yy -= b * b, xy -= a * b;
  }
  void Add(const TSums& o) {
    x += o.x, y += o.y, xx += o.xx, yy += o.yy, xy += o.xy;
  }
  void Remove(const TSums& o) {
    x -= o.x, y -= o.y, xx -= o.xx, yy -= o.yy, xy -= o.xy;
  }
};

// The similarity of one window from its sums; the numerators of the (co)variances are exact.
inline double WindowSimilarity(const TSums& s) {
  const double mx = double(s.x) / kN, my = double(s.y) / kN;
  const double scale = double(kN * (kN - 1));
  const int64_t x = s.x, y = s.y;
  const double vx = double(kN * s.xx - x * x) / scale, vy = double(kN * s.yy - y * y) / scale;
  const double vxy = double(kN * s.xy - x * y) / scale;
  return ((2 * mx * my + kC1) * (2 * vxy + kC2)) / ((mx * mx + my * my + kC1) * (vx + vy + kC2));
}

// The rows of both pictures as 24-bit pixels, top row first; one reader per thread.
class TRowReader {
 public:
  TRowReader(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const BITMAPINFOHEADER* variant,
             const uint8_t* variantBits)
      : source_(sourceBits),
        variant_(variantBits),
        width_(size_t(source->biWidth)),
        height_(size_t(source->biHeight)),
        sourceStride_(BmpRowStride(source->biWidth, 24)),
        variantStride_(BmpRowStride(variant->biWidth, variant->biBitCount)),
        palette_(variant->biBitCount == 8) {
    if (palette_) {
      // The colour table as far as the header block holds it; indices beyond it read black.
      const size_t block = GlobalSizeV(variant);
      const size_t held = block > variant->biSize ? (block - variant->biSize) / sizeof(RGBQUAD) : 0;
      std::memcpy(table_, reinterpret_cast<const uint8_t*>(variant) + variant->biSize,
                  std::min<size_t>(held, 256) * sizeof(uint32_t));
      for (std::vector<uint8_t>& e : expanded_) e.resize(3 * width_ + 1);
    }
  }
  const uint8_t* Source(size_t y) const { return source_ + (height_ - 1 - y) * sourceStride_; }
  // Buffer 0 or 1: valid until the next call with the same buffer.
  const uint8_t* Variant(size_t y, int buffer) {
    const uint8_t* v = variant_ + (height_ - 1 - y) * variantStride_;
    if (!palette_) return v;
    uint8_t* out = expanded_[buffer].data();
    for (size_t x = 0; x < width_; ++x) std::memcpy(out + 3 * x, &table_[v[x]], 4);
    return out;
  }

 private:
  const uint8_t* source_;
  const uint8_t* variant_;
  size_t width_, height_, sourceStride_, variantStride_;
  bool palette_;
  uint32_t table_[256] = {};
  std::vector<uint8_t> expanded_[2];
};

// The windows centred on rows [y0, y1): the sum of their similarities (all three channels) and
// their number.
struct TBandTotal {
  double total = 0;
  size_t windows = 0;
};

TBandTotal SumBand(TRowReader& rows, size_t width, size_t y0, size_t y1, const uint8_t* pMask, ptrdiff_t iMaskStride) {
  std::vector<TSums> columns(width * 3);  // per column and channel, the sums over the window's rows
  TBandTotal band;
  for (size_t y = y0 - kHalf; y < y1 + kHalf; ++y) {
    const uint8_t* s = rows.Source(y);
    const uint8_t* v = rows.Variant(y, 0);
    for (size_t i = 0; i < width * 3; ++i) columns[i].Add(s[i], v[i]);
    if (y >= y0 - kHalf + kWindow) {
      const uint8_t* so = rows.Source(y - kWindow);
      const uint8_t* vo = rows.Variant(y - kWindow, 1);
      for (size_t i = 0; i < width * 3; ++i) columns[i].Remove(so[i], vo[i]);
    }
    if (y < y0 + kHalf) continue;
    const size_t centreY = y - kHalf;
    const uint8_t* mask = pMask ? pMask - ptrdiff_t(centreY) * iMaskStride : nullptr;
    TSums window[3];
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c) window[c].Add(columns[3 * x + c]);
      if (x >= size_t(kWindow))
        for (size_t c = 0; c < 3; ++c) window[c].Remove(columns[3 * (x - kWindow) + c]);
      if (x < size_t(kWindow - 1) || (mask && mask[x - kHalf] != 0)) continue;
      band.total += WindowSimilarity(window[0]) + WindowSimilarity(window[1]) + WindowSimilarity(window[2]);
      ++band.windows;
    }
  }
  return band;
}

// Bands of this many centre rows are summed apart (on as many threads as there are cores) and
// added in their order, so the figure does not depend on the number of threads.
constexpr size_t kBandRows = 64;

}  // namespace

double PictureSsim(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const BITMAPINFOHEADER* variant,
                   const uint8_t* variantBits, const uint8_t* pMask, ptrdiff_t iMaskStride) {
  if (!source || !variant || !sourceBits || !variantBits || source->biBitCount != 24 ||
      (variant->biBitCount != 8 && variant->biBitCount != 24) || source->biWidth != variant->biWidth ||
      source->biHeight != variant->biHeight || source->biWidth <= 0 || source->biHeight <= 0)
    throw EUserError("PictureSsim: Invalid Picture");
  const size_t width = size_t(source->biWidth), height = size_t(source->biHeight);
  if (width < size_t(kWindow) || height < size_t(kWindow)) return std::numeric_limits<double>::quiet_NaN();
  const size_t first = kHalf, last = height - kHalf;  // the centre rows
  const size_t bands = (last - first + kBandRows - 1) / kBandRows;
  std::vector<TBandTotal> totals(bands);
  std::atomic<size_t> next{0};
  RunParts(PartsForCores(bands), [&](size_t) {
    TRowReader rows(source, sourceBits, variant, variantBits);
    for (size_t b; (b = next++) < bands;)
      totals[b] = SumBand(rows, width, first + b * kBandRows, std::min(last, first + (b + 1) * kBandRows), pMask,
                          iMaskStride);
  });
  TBandTotal all;
  for (const TBandTotal& band : totals) {
    all.total += band.total;
    all.windows += band.windows;
  }
  if (all.windows == 0) return std::numeric_limits<double>::quiet_NaN();
  return all.total / double(3 * all.windows);
}
