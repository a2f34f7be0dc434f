// A plain, step-by-step model of the colour reductions, written for clarity rather than speed:
// every box recomputes its statistics, the tree is walked node by node, the nearest colour is a
// scan of the whole palette, and the diffusion folds its edge shares where they arise. The
// engine's reductions must give exactly its answers.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap_types.h"

struct TRefPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;  // top row first, 3 bytes per pixel (blue, green, red), no padding
  std::vector<uint8_t> mask; // empty, or one byte per pixel (top row first), non-zero = transparent
};

struct TRefResult {
  std::vector<RGBQUAD> palette;  // the 256 table entries
  int clrUsed = 0;
  std::vector<uint8_t> indices;  // top row first, width per row
};

struct TRefOptions {
  int nColors = 256;
  int cpType = 1;
  bool dither = false;
  bool nearest = false;
  bool trans = false;
  uint32_t colTrans = 0;
  const std::vector<uint32_t>* fixed = nullptr;
};

TRefResult RefReduce(const TRefPicture& pic, const TRefOptions& opt);
// Nearest entry by a scan of entries 0..count-1, lowest index on ties.
int RefNearest(const RGBQUAD* palette, int count, int r, int g, int b);
// The fast reductions' model (depth 8 or 4), rows in storage order; indices one per pixel.
TRefResult RefFastReduce(const TRefPicture& pic, int depth);
