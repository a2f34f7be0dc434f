/*
 * Places windows by treating each axis on its own: the static helpers work out one coordinate from
 * a start, a size and two limits, and the public functions call them once for x and once for y.
 * Sums are made in 64 bits and clamped to int32_t only at the end.
 */
#include "support/placement.h"

#include <algorithm>

namespace {

constexpr int64_t kReachable = 16;

int64_t Width(const TRect& r) { return int64_t{r.Right} - r.Left; }
int64_t Height(const TRect& r) { return int64_t{r.Bottom} - r.Top; }

// One coordinate of KeepOnWorkArea, in 64 bits so that no sum overflows.
int32_t KeepReachable(int64_t position, int64_t size, int64_t low, int64_t high) {
  // With size 300 on 0..1920, position -400 becomes -284, which leaves 16 pixels visible; position
  // 1919 becomes 1904 by the next test.
  if (position + size < low + kReachable) position = low - size + kReachable;
  if (position > high - kReachable) position = high - kReachable;
  return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

int32_t Centred(int64_t referenceStart, int64_t referenceSize, int64_t size) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(referenceStart + referenceSize / 2 - size / 2, INT32_MIN, INT32_MAX));
}

int32_t InsideEdges(int64_t position, int64_t size, int64_t low, int64_t high) {
  if (position + size > high) position = high - size;
  // The lower limit is applied last, so a window larger than the work area shows its start: size
  // 2000 on 0..1920 gives -80, then 0.
  return static_cast<int32_t>(std::clamp<int64_t>(std::max(position, low), INT32_MIN, INT32_MAX));
}

}  // namespace

void KeepOnWorkArea(int32_t& x, int32_t& y, int32_t width, int32_t height, const TRect& workArea) {
  x = KeepReachable(x, width, workArea.Left, workArea.Right);
  y = KeepReachable(y, height, workArea.Top, workArea.Bottom);
}

TRect SetBoundsOnWorkArea(int32_t x, int32_t y, int32_t width, int32_t height, const TRect& workArea) {
  // x and y are by-value parameters, so the move changes local copies and reaches the caller only
  // through the returned rectangle.
  KeepOnWorkArea(x, y, width, height, workArea);
  return {x, y, static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + width, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + height, INT32_MIN, INT32_MAX))};
}

TPoint CentreOverWindow(const TRect& window, const TRect& reference, const TRect& workArea) {
  int64_t width = Width(window), height = Height(window);
  int32_t left = Centred(reference.Left, Width(reference), width);
  int32_t top = Centred(reference.Top, Height(reference), height);
  return {InsideEdges(left, width, workArea.Left, workArea.Right),
          InsideEdges(top, height, workArea.Top, workArea.Bottom)};
}

TPoint CentreOwnedForm(const TRect& owner, const TRect& form) {
  return {std::max(0, Centred(owner.Left, Width(owner), Width(form))),
          std::max(0, Centred(owner.Top, Height(owner), Height(form)))};
}
