// The nearest-colour rule of the palette reductions: the palette entry with the smallest squared
// distance (red, green and blue differences squared and summed), the lowest index on ties. An
// empty palette answers 0.
//
// The colour cube is cut into 32 x 32 x 32 cells of 8 values per channel. For each cell, on first
// use, the entries that can be nearest to some colour of the cell are listed in index order: an
// entry is dropped only when its smallest distance to the cell exceeds the largest distance of
// some other entry, so the list always holds every nearest entry and scanning it gives exactly the
// rule's answer.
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
    uint32_t cell = uint32_t(red >> 3) << 10 | uint32_t(green >> 3) << 5 | uint32_t(blue >> 3);
    uint32_t first = cellFirst_[cell];
    if (first == kUnknown) first = ListCell(cell);
    uint32_t count = listed_[first];
    if (count == 1) return listed_[first + 1];
    return Scan(&listed_[first + 1], count, red, green, blue);
  }

 private:
  static constexpr uint32_t kUnknown = UINT32_MAX;
  static constexpr int kCells = 32 * 32 * 32;

  uint32_t ListCell(uint32_t cell);
  int Scan(const uint16_t* list, uint32_t count, int red, int green, int blue) const;

  int count_;
  int red_[256], green_[256], blue_[256];
  std::vector<uint32_t> cellFirst_;  // per cell: position of its list in listed_, or kUnknown
  std::vector<uint16_t> listed_;     // per listed cell: count, then the entry indices
};
