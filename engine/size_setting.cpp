/*
 * Exact integer arithmetic for output sizes: products are formed in 64 bits, rounded by one helper
 * and narrowed to 32 bits by saturating ones. A conversion to another unit ends in
 * ClampSizeSetting, whereas OutputSize takes its setting as given and holds the result only
 * between 1 and INT32_MAX. Callers that need the command's limits must therefore clamp before they
 * ask for the output size.
 */
#include "engine/size_setting.h"

namespace {

// round(n / d) for d > 0, halves away from zero, in exact integers.
int64_t DivRounded(int64_t n, int64_t d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

// round(source · percent100 / 10000).
int64_t ScaleRounded(int64_t source, int64_t percent100) { return DivRounded(source * percent100, 10000); }

int32_t AtLeastOne(int64_t value) {
  if (value < 1) return 1;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

TSizeSetting ClampSizeSetting(const TSizeSetting& size) {
  const TSizeSetting d;
  TSizeSetting s = size;
  // The unit is settled first because it selects the limits. The numbers are kept when it falls
  // back: Unit 7 with Width 50 is read as percent · 100 and raised to 100.
  if (s.Unit > 1) s.Unit = d.Unit;
  const bool pixels = s.Unit == 1;
  const int32_t lo = pixels ? kMinSizePixels : kMinSizePercent100, hi = pixels ? kMaxSizePixels : kMaxSizePercent100;
  s.Width = Clamp(s.Width, lo, hi);
  s.Height = Clamp(s.Height, lo, hi);
  if (s.ReduceQuality > 1) s.ReduceQuality = d.ReduceQuality;
  if (s.ExpandQuality > 2) s.ExpandQuality = d.ExpandQuality;
  return s;
}

int32_t PixelsToPercent100(int32_t pixels, int32_t base) {
  // Widened before multiplying, since 214749 pixels times 10000 already exceeds 32 bits.
  return Clamp(DivRounded(int64_t{pixels} * 10000, base < 1 ? 1 : base), INT32_MIN, INT32_MAX);
}

int32_t Percent100ToPixels(int32_t percent100, int32_t base) { return AtLeastOne(ScaleRounded(base, percent100)); }

int32_t FollowAspect(int32_t extent, int32_t to, int32_t from) {
  return Clamp(DivRounded(int64_t{extent} * to, from < 1 ? 1 : from), INT32_MIN, INT32_MAX);
}

TSize FitPixelLimit(int64_t width, int64_t height) {
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  const int64_t larger = width > height ? width : height;
  if (larger <= kMaxSizePixels) return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  // A thin side can round to 0 and is raised to 1: 10000 × 1 becomes 4096 × 1.
  return {AtLeastOne(DivRounded(width * kMaxSizePixels, larger)), AtLeastOne(DivRounded(height * kMaxSizePixels, larger))};
}

TSizeSetting ConvertSizeUnit(const TSizeSetting& size, uint8_t unit, int32_t baseWidth, int32_t baseHeight,
                             bool keepAspect) {
  TSizeSetting s = size;
  // The same unit returns the setting untouched, without the final clamping.
  if (unit == size.Unit) return s;
  s.Unit = unit;
  if (unit == 0) {
    // Whole percents: 333 of 1000 pixels is 33 %, not 33.3 %.
    s.Width = Clamp(DivRounded(int64_t{size.Width} * 100, baseWidth < 1 ? 1 : baseWidth) * 100, 0, INT32_MAX);
    s.Height = Clamp(DivRounded(int64_t{size.Height} * 100, baseHeight < 1 ? 1 : baseHeight) * 100, 0, INT32_MAX);
  } else {
    s.Width = Percent100ToPixels(size.Width, baseWidth);
    s.Height = Percent100ToPixels(size.Height, baseHeight);
    if (keepAspect) {
      // This must come before the final clamp, which cuts each extent separately: 10240 × 7680
      // would end as 4096 × 4096 and lose its ratio.
      const TSize fitted = FitPixelLimit(s.Width, s.Height);
      s.Width = fitted.Width;
      s.Height = fitted.Height;
    }
  }
  return ClampSizeSetting(s);
}

TSize OutputSize(const TSizeSetting& size, int32_t srcWidth, int32_t srcHeight) {
  if (size.Unit == 1) return {AtLeastOne(size.Width), AtLeastOne(size.Height)};
  return {AtLeastOne(ScaleRounded(srcWidth, size.Width)), AtLeastOne(ScaleRounded(srcHeight, size.Height))};
}
