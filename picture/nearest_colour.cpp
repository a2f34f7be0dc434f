#include "picture/nearest_colour.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Smallest and largest squared distance from value v to the 8 values of cell channel range
// [lo, lo + 7].
inline int NearSq(int v, int lo) {
  int d = v < lo ? lo - v : (v > lo + 7 ? v - lo - 7 : 0);
  return d * d;
}
inline int FarSq(int v, int lo) {
  int d = std::max(std::abs(v - lo), std::abs(v - lo - 7));
  return d * d;
}

}  // namespace

TNearestPalette::TNearestPalette(const RGBQUAD* entries, int count)
    : count_(std::clamp(count, 0, 256)), cellFirst_(kCells, kUnknown) {
  for (int i = 0; i < count_; ++i) {
    red_[i] = entries[i].rgbRed;
    green_[i] = entries[i].rgbGreen;
    blue_[i] = entries[i].rgbBlue;
  }
  if (count_ == 0) {
    // Every cell lists entry 0 alone.
    listed_ = {1, 0};
    std::fill(cellFirst_.begin(), cellFirst_.end(), 0);
  }
}

uint32_t TNearestPalette::ListCell(uint32_t cell) {
  int r0 = int(cell >> 10) * 8, g0 = int(cell >> 5 & 31) * 8, b0 = int(cell & 31) * 8;
  int near[256];
  int bound = INT32_MAX;
  for (int i = 0; i < count_; ++i) {
    near[i] = NearSq(red_[i], r0) + NearSq(green_[i], g0) + NearSq(blue_[i], b0);
    bound = std::min(bound, FarSq(red_[i], r0) + FarSq(green_[i], g0) + FarSq(blue_[i], b0));
  }
  uint32_t first = uint32_t(listed_.size());
  listed_.push_back(0);
  for (int i = 0; i < count_; ++i)
    if (near[i] <= bound) listed_.push_back(uint16_t(i));
  listed_[first] = uint16_t(listed_.size() - first - 1);
  cellFirst_[cell] = first;
  return first;
}

int TNearestPalette::Scan(const uint16_t* list, uint32_t count, int red, int green, int blue) const {
  int best = list[0];
  int bestDistance = INT32_MAX;
  for (uint32_t k = 0; k < count; ++k) {
    int i = list[k];
    int dr = red - red_[i], dg = green - green_[i], db = blue - blue_[i];
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
