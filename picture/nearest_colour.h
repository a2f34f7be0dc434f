// The nearest-colour rule of the palette reductions: the palette entry with the smallest squared
// distance (red, green and blue differences squared and summed), the lowest index on ties. An
// empty palette answers 0.
//
// The colour cube is cut into cells. For a cell, on first use, the entries that can be nearest to
// some colour of the cell are listed in index order: an entry is dropped only when its smallest
// distance to the cell exceeds the largest distance of some other listed entry, so the list holds
// every nearest entry of every colour in the cell, and scanning it gives exactly the rule's answer.
// Cells of 8 values per channel are listed from the whole palette; cells of 4 values from the list
// of the 8-value cell that contains them. Answers are remembered per colour in a table indexed
// by the low 6 bits of each channel, so neighbouring colours never push each other out.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap_types.h"

class TNearestPalette {
 public:
  TNearestPalette(const RGBQUAD* entries, int count);
  TNearestPalette(const TNearestPalette&) = delete;
  TNearestPalette& operator=(const TNearestPalette&) = delete;

  int Index(int red, int green, int blue) {
    // The slot holds the low 6 bits of each channel; the entry keeps the top 2 bits of each above
    // the index, so an entry is 14 bits and kEmpty never matches.
    const uint32_t slot = uint32_t(red & 63) << 12 | uint32_t(green & 63) << 6 | uint32_t(blue & 63);
    const uint16_t top = uint16_t((red >> 6) << 12 | (green >> 6) << 10 | (blue >> 6) << 8);
    uint16_t& memo = memo_[slot];
    if ((memo & 0xFF00) == top) return memo & 0xFF;
    int index = Lookup(red, green, blue);
    memo = uint16_t(top | index);
    return index;
  }

 private:
  static constexpr uint32_t kUnknown = UINT32_MAX;
  static constexpr int kMemoSlots = 64 * 64 * 64;
  static constexpr uint16_t kEmpty = 0xFFFF;

  int Lookup(int red, int green, int blue) {
    uint32_t cell = uint32_t(red >> 2) << 12 | uint32_t(green >> 2) << 6 | uint32_t(blue >> 2);
    uint32_t first = fineFirst_[cell];
    if (first == kUnknown) first = ListFineCell(cell);
    const uint16_t* list = &fine_[first];
    if (list[0] == 1) return list[1];
    return Scan(list + 1, list[0], red, green, blue);
  }

  uint32_t ListFineCell(uint32_t cell);
  uint32_t CoarseList(uint32_t cell);
  // Appends to `out` a count and the entries of `candidates` that can be nearest in the cell of
  // `width` values per channel starting at (r0, g0, b0); returns where the list starts.
  uint32_t ListCell(std::vector<uint16_t>& out, const uint16_t* candidates, int count, int r0, int g0, int b0,
                    int width) const;
  int Scan(const uint16_t* list, uint32_t count, int red, int green, int blue) const;

  int count_;
  int red_[256], green_[256], blue_[256];
  uint16_t all_[256];
  std::vector<uint32_t> coarseFirst_;  // per 8-value cell: start of its list in coarse_, or kUnknown
  std::vector<uint16_t> coarse_;
  std::vector<uint32_t> fineFirst_;  // per 4-value cell: start of its list in fine_, or kUnknown
  std::vector<uint16_t> fine_;       // per listed cell: count, then the entry indices
  std::vector<uint16_t> memo_;       // per slot: the colour's top bits and its index, or kEmpty
};
