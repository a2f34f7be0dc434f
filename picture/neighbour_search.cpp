#include "picture/neighbour_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// An entry that moved more than this (squared) since the lists were made is tried by every
// search; the lists are made anew when more than kMostMovers did, or another moved more than
// kDriftSq.
constexpr int32_t kMoverSq = 64;
constexpr int kMostMovers = 8;
constexpr int32_t kDriftSq = 64;
// Making the lists costs about this many tries of an entry per entry squared.
constexpr float kMaking = 2;
// Added to every drift so that the lowered distances stay below the true ones after rounding.
constexpr float kRounding = 1e-3f;

// A squared distance no larger than (√distance − drift)², 0 where that is not positive.
int32_t Lowered(int32_t distance, float root, float drift) {
  if (drift == 0) return distance;
  const double lowered = double(root) - double(drift);
  return lowered <= 0 ? 0 : int32_t(lowered * lowered);
}

}  // namespace

TNeighbourSearch::TNeighbourSearch(const RGBQUAD* palette, int count, size_t colours)
    : palette_(palette), count_(count), slope_(float(colours)) {}

bool TNeighbourSearch::Prepare(uint64_t extra) {
  // The walks' extra work per unit of drift, as the last mapping with kept lists showed.
  if (listed_ && drift_ > 0) slope_ = float(extra) / drift_;
  int32_t moved[256], most = 0;
  movers_ = 0;
  for (int i = 0; i < count_ && listed_; ++i) {
    moved[i] = DistanceSq(made_[i], palette_[i]);
    if (moved[i] > kMoverSq) {
      mover_[movers_++] = uint8_t(i);
    } else {
      most = std::max(most, moved[i]);
    }
  }
  const float others = std::sqrt(float(most));
  drift_ = 2 * others + float(movers_);
  const float making = kMaking * float(count_) * float(count_);
  if (!listed_ || movers_ > kMostMovers || most > kDriftSq || slope_ * drift_ > making) {
    List(listed_ ? moved : nullptr);
    return true;
  }
  SortByGreen();
  std::fill(std::begin(moves_), std::end(moves_), false);
  for (int m = 0; m < movers_; ++m) moves_[mover_[m]] = true;
  for (int i = 0; i < count_; ++i) {
    TList& list = lists_[i];
    const float drift = moved[i] == 0 && most == 0 ? 0 : std::sqrt(float(moved[i])) + others + kRounding;
    for (int k = 0; k < list.size; ++k) list.reach[k] = Lowered(list.distance[k], list.root[k], drift);
  }
  return false;
}

// Each entry's nearest others as keys, the distance above the index (a distance is below 2^18),
// so that ordering the keys orders by distance, then index. Where the lists are made again, the
// keys within reach of the old list's farthest entry as the entries moved since are selected from
// first: those hold the old list's entries, so they are enough, and they hold the nearest.
void TNeighbourSearch::List(const int32_t* moved) {
  const int n = count_;
  uint32_t keys[256], others[256];
  for (int i = 0; i < n; ++i) {
    const RGBQUAD p = palette_[i];
    for (int j = 0; j < n; ++j) keys[j] = uint32_t(DistanceSq(p, palette_[j])) << 8 | uint32_t(j);
    keys[i] = UINT32_MAX;  // beyond every limit
    TList& list = lists_[i];
    int size = 0;
    if (moved && list.size == kNeighbours) {
      int32_t listedMoved = 0;
      for (int k = 0; k < kNeighbours; ++k) listedMoved = std::max(listedMoved, moved[list.entry[k]]);
      const double reach = double(list.root[kNeighbours - 1]) + std::sqrt(double(moved[i])) +
                           std::sqrt(double(listedMoved)) + 1;
      const uint32_t limit = reach * reach >= double(1 << 18) ? UINT32_MAX - 1 : uint32_t(reach * reach) << 8 | 0xFF;
      for (int j = 0; j < n; ++j)
        if (keys[j] <= limit) others[size++] = keys[j];
      if (size < kNeighbours) size = 0;
    }
    if (size == 0)
      for (int j = 0; j < n; ++j)
        if (j != i) others[size++] = keys[j];
    const int listed = std::min(size, kNeighbours);
    std::nth_element(others, others + listed, others + size);
    std::sort(others, others + listed);
    list.size = listed;
    list.complete = listed == count_ - 1;
    for (int k = 0; k < listed; ++k) {
      list.distance[k] = list.reach[k] = int32_t(others[k] >> 8);
      list.root[k] = std::sqrt(float(list.distance[k]));
      list.entry[k] = uint8_t(others[k]);
    }
  }
  SortByGreen();
  std::memcpy(made_, palette_, sizeof(RGBQUAD) * size_t(n));
  std::fill(std::begin(moves_), std::end(moves_), false);
  movers_ = 0;
  drift_ = 0;
  listed_ = true;
}

void TNeighbourSearch::SortByGreen() {
  uint16_t below[257] = {};
  for (int i = 0; i < count_; ++i) ++below[palette_[i].rgbGreen + 1];
  for (int v = 0; v < 256; ++v) below[v + 1] = uint16_t(below[v + 1] + below[v]);
  std::copy(below, below + 256, firstAbove_);
  for (int i = 0; i < count_; ++i) byGreen_[below[palette_[i].rgbGreen]++] = uint8_t(i);
}
