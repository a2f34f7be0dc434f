/*
 * Answers nearest-colour queries by scanning short candidate lists that are built when a cell is
 * first asked for. A query that misses the memo reaches ListFineCell, which narrows the list from
 * CoarseList through ListCell, and Scan then picks the winner. Queries write to the lists and the
 * memo, so threads must not share an object without a lock.
 */
#include "picture/nearest_colour.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Smallest and largest squared distance from value v to the values lo .. lo + width - 1.
inline int NearSq(int v, int lo, int width) {
  // For v = 20 and the cell 8..15 the nearest value is 15, giving 25, and the farthest is 8,
  // giving 144. Inside the cell the smallest distance is 0.
  int hi = lo + width - 1;
  int d = v < lo ? lo - v : (v > hi ? v - hi : 0);
  return d * d;
}
inline int FarSq(int v, int lo, int width) {
  int d = std::max(std::abs(v - lo), std::abs(v - lo - width + 1));
  return d * d;
}

}  // namespace

TNearestPalette::TNearestPalette(const RGBQUAD* entries, int count)
    : count_(std::clamp(count, 0, 256)), coarseFirst_(32 * 32 * 32, kUnknown), fineFirst_(64 * 64 * 64, kUnknown),
      memo_(kMemoSlots, kEmpty) {
  for (int i = 0; i < count_; ++i) {
    red_[i] = entries[i].rgbRed;
    green_[i] = entries[i].rgbGreen;
    blue_[i] = entries[i].rgbBlue;
    all_[i] = uint16_t(i);
  }
  // The one-entry list makes Lookup return at once, so the unset channel arrays are never read.
  if (count_ == 0) {
    // Every cell lists entry 0 alone.
    fine_ = {1, 0};
    std::fill(fineFirst_.begin(), fineFirst_.end(), 0);
  }
}

// The entry that sets the bound is within it for every colour of the cell, so an entry whose
// nearest point lies beyond it can never win. Equality is kept because such an entry may still
// tie.
uint32_t TNearestPalette::ListCell(std::vector<uint16_t>& out, const uint16_t* candidates, int count, int r0,
                                   int g0, int b0, int width) const {
  int near[256];
  int bound = INT32_MAX;
  for (int k = 0; k < count; ++k) {
    int i = candidates[k];
    near[k] = NearSq(red_[i], r0, width) + NearSq(green_[i], g0, width) + NearSq(blue_[i], b0, width);
    bound = std::min(bound, FarSq(red_[i], r0, width) + FarSq(green_[i], g0, width) + FarSq(blue_[i], b0, width));
  }
  uint32_t first = uint32_t(out.size());
  out.push_back(0);
  for (int k = 0; k < count; ++k)
    if (near[k] <= bound) out.push_back(candidates[k]);
  out[first] = uint16_t(out.size() - first - 1);
  return first;
}

uint32_t TNearestPalette::CoarseList(uint32_t cell) {
  // This reference stays valid during the listing, which grows coarse_ and not coarseFirst_.
  uint32_t& first = coarseFirst_[cell];
  if (first == kUnknown)
    first = ListCell(coarse_, all_, count_, int(cell >> 10) * 8, int(cell >> 5 & 31) * 8, int(cell & 31) * 8, 8);
  return first;
}

// Halving a fine coordinate gives the coarse one: red 77 is in fine cell 19 (76..79), inside
// coarse cell 9 (72..79).
uint32_t TNearestPalette::ListFineCell(uint32_t cell) {
  const int r = int(cell >> 12), g = int(cell >> 6 & 63), b = int(cell & 63);
  const uint32_t coarse = CoarseList(uint32_t(r >> 1) << 10 | uint32_t(g >> 1) << 5 | uint32_t(b >> 1));
  // The coarse list is copied: listing the fine cell may grow the vectors.
  uint16_t candidates[256];
  const int count = coarse_[coarse];
  std::copy(&coarse_[coarse + 1], &coarse_[coarse + 1] + count, candidates);
  uint32_t first = ListCell(fine_, candidates, count, r * 4, g * 4, b * 4, 4);
  fineFirst_[cell] = first;
  return first;
}

int TNearestPalette::Scan(const uint16_t* list, uint32_t count, int red, int green, int blue) const {
  int best = list[0];
  int bestDistance = INT32_MAX;
  for (uint32_t k = 0; k < count; ++k) {
    int i = list[k];
    int dr = red - red_[i], dg = green - green_[i], db = blue - blue_[i];
    int d = dr * dr + dg * dg + db * db;
    // Strictly less keeps the earlier entry on a tie, which is the lowest index because lists are
    // in index order.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
