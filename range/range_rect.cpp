/*
 * Does the arithmetic on ranges with inclusive edges, so in a picture w wide the last valid Right
 * is w - 1. NormalizeRange orders the edges and then clamps them, while ClampRange alone leaves
 * crossed edges crossed, which handle drags rely on.
 */
#include "range/range_rect.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

bool RangeLiesWithin(const TRect& range, int w, int h) {
  return range.Left >= 0 && range.Top >= 0 && range.Left <= range.Right && range.Top <= range.Bottom &&
         range.Right < w && range.Bottom < h;
}

void ClampRange(TRect& range, int w, int h) {
  range.Left = std::max(range.Left, 0);
  range.Top = std::max(range.Top, 0);
  range.Right = std::min(range.Right, w - 1);
  range.Bottom = std::min(range.Bottom, h - 1);
}

void NormalizeRange(TRect& range, int w, int h) {
  // Ordering comes first because clamping treats each edge by its role: 30 to -5 becomes -5 to 30
  // and then 0 to 30.
  if (range.Right < range.Left) std::swap(range.Left, range.Right);
  if (range.Bottom < range.Top) std::swap(range.Top, range.Bottom);
  ClampRange(range, w, h);
}

void MoveRange(TRect& range, int dx, int dy, int w, int h) {
  auto shift = [&](int sx, int sy) {
    range.Left += sx, range.Right += sx, range.Top += sy, range.Bottom += sy;
  };
  shift(dx, dy);
  // Pushes the whole range back, so its size is kept: with w 100, 85 to 94 moved by 10 is 95 to
  // 104 and returns to 90 to 99.
  if (range.Left < 0) shift(-range.Left, 0);
  if (range.Top < 0) shift(0, -range.Top);
  if (range.Right >= w) shift(-(range.Right - (w - 1)), 0);
  if (range.Bottom >= h) shift(0, -(range.Bottom - (h - 1)));
}

void ResizeRangeByKeys(TRect& range, int dx, int dy, int w, int h) {
  // A step that would leave less than two pixels is dropped, not shortened: Left 10, Right 14 and
  // dx -5 give -1, so Right stays 14.
  if (range.Right + dx - range.Left > 0) range.Right += dx;
  if (range.Bottom + dy - range.Top > 0) range.Bottom += dy;
  ClampRange(range, w, h);
}

bool AutoAdjustRange(const TrecPicture& mask, TRect& range) {
  // Only the part of the range inside the mask is looked at.
  const int left = std::max(range.Left, 0), right = std::min(range.Right, RecPictureWidth(mask) - 1);
  const int top = std::max(range.Top, 0), bottom = std::min(range.Bottom, RecPictureHeight(mask) - 1);
  // Starts inside out: for columns 5 to 7, Left is 8 and Right 4 until an opaque pixel is found.
  TRect found{right + 1, bottom + 1, left - 1, top - 1};
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* m = BmpPixelAddress(mask.pBIHeader, mask.pBits, 0, y);
    for (int x = left; x <= right; ++x) {
      if (m[x] != 0) continue;
      found.Left = std::min(found.Left, x), found.Right = std::max(found.Right, x);
      found.Top = std::min(found.Top, y), found.Bottom = std::max(found.Bottom, y);
    }
  }
  if (found.Right < found.Left) return false;
  range = found;
  return true;
}

TRect RangeFromPoints(const TPoint& anchor, const TPoint& p, int w, int h) {
  TRect range{anchor.X, anchor.Y, p.X, p.Y};
  NormalizeRange(range, w, h);
  return range;
}

std::string RangeSizeText(const TRect& range) {
  // The absolute difference also suits a range crossed during a drag: 30 to 20 shows 11. The
  // 64-bit subtraction cannot overflow.
  return "サイズ=(" + std::to_string(std::abs(int64_t(range.Right) - range.Left) + 1) + ", " +
         std::to_string(std::abs(int64_t(range.Bottom) - range.Top) + 1) + ")";
}
