// The output size of a picture: width and height in percent · 100 (Unit 0, 10000 = 100 %) or in
// pixels (Unit 1), and the resampling qualities for reducing (0 low, 1 high) and enlarging (0 low,
// 1 middle, 2 high). The default is 100 % with the high qualities.
#pragma once
#include <cstdint>

struct TSizeSetting {
  int32_t Width = 10000;
  int32_t Height = 10000;
  uint8_t Unit = 0;
  uint8_t ReduceQuality = 1;
  uint8_t ExpandQuality = 2;
  friend bool operator==(const TSizeSetting&, const TSizeSetting&) = default;
};

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The limits of the size command: 1 to 1600 % (100 to 160000) and 1 to 4096 pixels.
constexpr int32_t kMinSizePercent100 = 100, kMaxSizePercent100 = 160000;
constexpr int32_t kMinSizePixels = 1, kMaxSizePixels = 4096;
// The setting held within the limits of its unit; an unknown unit or quality takes the default's.
TSizeSetting ClampSizeSetting(const TSizeSetting& size);

// Conversions of the size dialog, rounded half away from zero; base is the picture's extent (> 0).
// Pixels as percent · 100 of the base.
int32_t PixelsToPercent100(int32_t pixels, int32_t base);
// Percent · 100 of the base in pixels, at least 1.
int32_t Percent100ToPixels(int32_t percent100, int32_t base);
// An extent following another by the aspect ratio: extent · to / from.
int32_t FollowAspect(int32_t extent, int32_t to, int32_t from);
// Both extents converted to the other unit: pixels become whole percents, percents become pixels.
// With keepAspect, pixels beyond the limit are scaled down by one factor so that the larger extent
// fits (1600 % of 640 × 480 gives 4096 × 3072); without it each extent is held on its own.
TSizeSetting ConvertSizeUnit(const TSizeSetting& size, uint8_t unit, int32_t baseWidth, int32_t baseHeight,
                             bool keepAspect = false);
// Pixel extents (each at least 1) scaled down by one factor, rounded half away from zero, so that
// the larger one is at most kMaxSizePixels; extents within the limit stay as they are.
TSize FitPixelLimit(int64_t width, int64_t height);

// The size a picture of srcWidth × srcHeight gets: the pixels as given, or the source size scaled by
// the percentages and rounded half away from zero; a result below 1 becomes 1.
TSize OutputSize(const TSizeSetting& size, int32_t srcWidth, int32_t srcHeight);
