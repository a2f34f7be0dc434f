// The contiguous fill: the 4-connected area of pixels matching the seed's colour (within the
// tolerance, compared with the seed and not with the neighbour, so the area never drifts), found by
// a scanline fill with an explicit stack of seeds (one per run still to be filled, no recursion),
// marked in a private bit set first and only then copied into the mask, so that a failure leaves
// the mask as it was.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "range/range_model.h"
#include "platform/user_error.h"

namespace {

class TContiguousArea {
 public:
  TContiguousArea(const TrecPicture& picture, const uint8_t* colour, int tolerance)
      : picture_(picture), tolerance_(tolerance), width_(RecPictureWidth(picture)), height_(RecPictureHeight(picture)),
        words_((size_t(width_) + 63) / 64), bits_(words_ * size_t(height_), 0) {
    std::memcpy(colour_, colour, 3);
  }

  void Fill(int X, int Y) {
    std::vector<TPoint> seeds;
    seeds.push_back({X, Y});
    while (!seeds.empty()) {
      const TPoint s = seeds.back();
      seeds.pop_back();
      const uint8_t* row = Row(s.Y);
      if (Filled(s.X, s.Y) || !Matches(row, s.X)) continue;
      int left = s.X, right = s.X;
      while (left > 0 && Matches(row, left - 1)) --left;
      while (right < width_ - 1 && Matches(row, right + 1)) ++right;
      MarkRun(s.Y, left, right);
      if (s.Y > 0) SeedRuns(s.Y - 1, left, right, seeds);
      if (s.Y < height_ - 1) SeedRuns(s.Y + 1, left, right, seeds);
    }
  }

  // Sets the mask byte to 255 at every pixel of the area.
  void MarkMask(TrecPicture& mask) const {
    for (int y = bounds_.Top; y <= bounds_.Bottom; ++y) {
      uint8_t* m = BmpPixelAddress(mask.pBIHeader, mask.pBits, 0, y);
      const uint64_t* word = &bits_[size_t(y) * words_];
      for (size_t i = 0; i < words_; ++i) {
        if (word[i] == 0) continue;
        const int x0 = int(i * 64);
        if (word[i] == ~uint64_t(0)) {
          std::memset(m + x0, 255, 64);
          continue;
        }
        for (int b = 0; b < 64; ++b)
          if (word[i] >> b & 1) m[x0 + b] = 255;
      }
    }
  }

  // The bounding rectangle of the area (inclusive); empty before the first run.
  const TRect& Bounds() const { return bounds_; }

 private:
  const uint8_t* Row(int y) const { return BmpPixelAddress(picture_.pBIHeader, picture_.pBits, 0, y); }
  bool Matches(const uint8_t* row, int x) const {
    return ColourWithin(row + size_t(x) * 3, colour_, tolerance_);
  }
  bool Filled(int x, int y) const { return bits_[size_t(y) * words_ + size_t(x) / 64] >> (x % 64) & 1; }
  void MarkRun(int y, int left, int right) {
    if (bounds_.Right < bounds_.Left) {
      bounds_ = {left, y, right, y};
    } else {
      bounds_.Left = std::min(bounds_.Left, left);
      bounds_.Right = std::max(bounds_.Right, right);
      bounds_.Top = std::min(bounds_.Top, y);
      bounds_.Bottom = std::max(bounds_.Bottom, y);
    }
    uint64_t* word = &bits_[size_t(y) * words_];
    for (int x = left; x <= right;) {
      if (x % 64 == 0 && right - x >= 63) {
        word[x / 64] = ~uint64_t(0);
        x += 64;
      } else {
        word[x / 64] |= uint64_t(1) << (x % 64);
        ++x;
      }
    }
  }
  // One seed for each run of unfilled pixels of the colour in row y between left and right.
  // Whole words of filled pixels (the row the fill came from) are skipped at once.
  void SeedRuns(int y, int left, int right, std::vector<TPoint>& seeds) const {
    const uint8_t* row = Row(y);
    const uint64_t* word = &bits_[size_t(y) * words_];
    for (int x = left; x <= right;) {
      if (x % 64 == 0 && right - x >= 63 && word[x / 64] == ~uint64_t(0)) {
        x += 64;
        continue;
      }
      if (Filled(x, y) || !Matches(row, x)) {
        ++x;
        continue;
      }
      seeds.push_back({x, y});
      while (x <= right && !Filled(x, y) && Matches(row, x)) ++x;
    }
  }

  const TrecPicture& picture_;
  int tolerance_;
  int width_, height_;
  uint8_t colour_[3];
  size_t words_;
  std::vector<uint64_t> bits_;
  TRect bounds_{0, 0, -1, -1};
};

}  // namespace

TRect FillContiguous(TRangeModel& model, int X, int Y, int tolerance) {
  TRect marked{0, 0, -1, -1};
  const uint8_t* seed = RecPicturePixelAddress(model.WorkPicture, X, Y);
  if (!seed) return marked;
  bool failed = false;
  try {
    TContiguousArea area(model.WorkPicture, seed, tolerance);
    area.Fill(X, Y);
    area.MarkMask(model.Mask);
    marked = area.Bounds();
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Raised outside the handler, so the text carries no prefix; 8 is the platform's code for
  // "not enough memory", the only way this fill can fail.
  if (failed) throw EUserError(kFloodFillFailedText);
  return marked;
}
