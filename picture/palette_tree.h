// The palette tree of the full colour reduction: a two-way tree of threshold splits on one channel
// whose leaves are palette entries, and a lookup that answers a tree walk with three table reads.
// A pixel whose value in the node's channel is <= Threshold goes to LowChild, otherwise to
// HighChild; DivideID 0 splits on red, 1 on green, 2 on blue, 3 marks a leaf.
#pragma once
#include <cstdint>

#include "platform/global_memory.h"

constexpr int kPaletteTreeCapacity = 512;
constexpr uint8_t kDivideLeaf = 3;

struct TPaletteNode {
  uint8_t DivideID = 0;
  int32_t Threshold = 0;
  int32_t PaletteIndex = 0;
  int32_t LowChild = 0;
  int32_t HighChild = 0;
};

struct TPaletteTree {
  int32_t Count = 0;
  TPaletteNode Nodes[kPaletteTreeCapacity];
};

// The answer of the walk from node 0 for every colour, one comparison per level, in three table
// reads. A DivideID other than 0 to 3 (or a walk that does not end in a leaf) raises
// "BmpConv24toNHigh: Invalid DivideID". The thresholds of each channel cut its
// 0..255 values into intervals; every leaf is a box of intervals, so a grid of interval cells holds
// the leaf index of each box. At most 255 thresholds share three channels, so the grid stays
// below 86^3 bytes.
class TPaletteTreeLookup {
 public:
  explicit TPaletteTreeLookup(const TPaletteTree& tree);
  ~TPaletteTreeLookup() { GlobalFreeV(cells_); }
  TPaletteTreeLookup(const TPaletteTreeLookup&) = delete;
  TPaletteTreeLookup& operator=(const TPaletteTreeLookup&) = delete;
  uint8_t Index(int red, int green, int blue) const {
    return cells_[offset_[0][red] + offset_[1][green] + offset_[2][blue]];
  }

 private:
  uint32_t offset_[3][256];  // per channel: interval of the value times the channel's cell step
  uint8_t* cells_ = nullptr;
};
