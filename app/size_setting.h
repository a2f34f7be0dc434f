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

// The size a picture of srcWidth × srcHeight gets: the pixels as given, or the source size scaled by
// the percentages and rounded half away from zero; a result below 1 becomes 1.
TSize OutputSize(const TSizeSetting& size, int32_t srcWidth, int32_t srcHeight);
