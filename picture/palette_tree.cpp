#include "picture/palette_tree.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/user_error.h"

namespace {

[[noreturn]] void InvalidDivide() { throw EUserError("BmpConv24toNHigh: Invalid DivideID"); }

// A walk longer than the node capacity has met a cycle.
constexpr int kMaxWalk = kPaletteTreeCapacity;

struct TRange {
  int lo[3];
  int hi[3];
};

// Visits every leaf reachable with channel values inside the range, with the part of the range
// that reaches it. The walk is the tree walk applied to a box of values at once.
template <class LeafFn, class SplitFn>
void VisitBoxes(const TPaletteTree& tree, int node, TRange range, int level, LeafFn& leaf, SplitFn& split) {
  if (level > kMaxWalk || node < 0 || node >= kPaletteTreeCapacity) InvalidDivide();
  const TPaletteNode& n = tree.Nodes[node];
  if (n.DivideID == kDivideLeaf) {
    leaf(n.PaletteIndex, range);
    return;
  }
  if (n.DivideID > kDivideLeaf) InvalidDivide();
  int c = n.DivideID;
  split(c, n.Threshold);
  if (range.lo[c] <= n.Threshold) {
    TRange low = range;
    low.hi[c] = std::min(range.hi[c], n.Threshold);
    VisitBoxes(tree, n.LowChild, low, level + 1, leaf, split);
  }
  if (range.hi[c] > n.Threshold) {
    TRange high = range;
    high.lo[c] = std::max(range.lo[c], n.Threshold + 1);
    VisitBoxes(tree, n.HighChild, high, level + 1, leaf, split);
  }
}

constexpr TRange kAllValues = {{0, 0, 0}, {255, 255, 255}};

}  // namespace

TPaletteTreeLookup::TPaletteTreeLookup(const TPaletteTree& tree) {
  // Interval boundaries: a threshold t in 0..254 separates the values <= t from those above.
  std::array<std::array<bool, 256>, 3> cut{};
  auto noLeaf = [](int, const TRange&) {};
  auto markCut = [&cut](int c, int t) {
    if (t >= 0 && t < 255) cut[c][t] = true;
  };
  VisitBoxes(tree, 0, kAllValues, 0, noLeaf, markCut);

  int intervals[3];
  int interval[3][256];
  for (int c = 0; c < 3; ++c) {
    int k = 0;
    for (int v = 0; v < 256; ++v) {
      interval[c][v] = k;
      if (cut[c][v]) ++k;
    }
    intervals[c] = k + 1;
  }
  const uint32_t step[3] = {uint32_t(intervals[1] * intervals[2]), uint32_t(intervals[2]), 1};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) offset_[c][v] = uint32_t(interval[c][v]) * step[c];

  TGlobalBlock block(size_t(intervals[0]) * intervals[1] * intervals[2], GPTR);
  uint8_t* cells = block.as<uint8_t>();
  auto fill = [&](int index, const TRange& r) {
    if (index < 0 || index > 255) InvalidDivide();
    int b0 = interval[2][r.lo[2]], b1 = interval[2][r.hi[2]];
    for (int i = interval[0][r.lo[0]]; i <= interval[0][r.hi[0]]; ++i)
      for (int j = interval[1][r.lo[1]]; j <= interval[1][r.hi[1]]; ++j)
        std::memset(cells + i * step[0] + j * step[1] + b0, index, size_t(b1 - b0 + 1));
  };
  auto noSplit = [](int, int) {};
  VisitBoxes(tree, 0, kAllValues, 0, fill, noSplit);
  cells_ = static_cast<uint8_t*>(block.release());
}
