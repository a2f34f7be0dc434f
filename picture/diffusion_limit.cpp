#include "picture/diffusion_limit.h"

#include <algorithm>

namespace {

// The largest integer whose square is at most v.
int32_t IntSqrt(int32_t v) {
  int32_t r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

void ClampedDiffusionLimits(const RGBQUAD* palette, int count, int32_t limits[256], int32_t share) {
  std::fill(limits, limits + 256, 0);
  count = std::clamp(count, 0, 256);
  for (int i = 0; i < count; ++i) {
    int32_t nearest = INT32_MAX;
    for (int j = 0; j < count; ++j) {
      const int dr = palette[i].rgbRed - palette[j].rgbRed, dg = palette[i].rgbGreen - palette[j].rgbGreen,
                db = palette[i].rgbBlue - palette[j].rgbBlue;
      const int32_t d = dr * dr + dg * dg + db * db;
      // The entry itself and copies of its colour are no colour to move towards.
      if (d > 0) nearest = std::min(nearest, d);
    }
    // The share of the distance, in 1/256 steps: share times the distance.
    limits[i] = nearest == INT32_MAX ? 0 : share * IntSqrt(nearest);
  }
}
