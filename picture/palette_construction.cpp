#include "picture/palette_construction.h"

#include <cstring>
#include <string>

#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

const std::string kPalettePhase = "パレット作成中";

// Byte of a channel (0 red, 1 green, 2 blue) inside an item stored blue, green, red.
constexpr int kItemByte[3] = {2, 1, 0};

// The statistics of a box, per channel in the order red, green, blue.
struct TBoxStats {
  uint64_t count = 0;
  uint64_t sum[3] = {0, 0, 0};
  uint64_t sumSq[3] = {0, 0, 0};
  int lo[3] = {255, 255, 255};
  int hi[3] = {0, 0, 0};
};

struct TCutState {
  uint8_t* items;
  RGBQUAD* palette;
  int nColors;
  TPaletteTree* tree;
  TProgressCallback callback;
  uint8_t cpType;
  double keys[256];
  int nLeaves;
  int maxDepth;
  int iProgressIndex;
  bool* bCancel;
};

TBoxStats BoxStats(const uint8_t* items, size_t start, size_t end) {
  TBoxStats s;
  s.count = end - start;
  for (size_t i = start; i < end; ++i) {
    const uint8_t* p = items + 3 * i;
    for (int c = 0; c < 3; ++c) {
      int v = p[kItemByte[c]];
      s.sum[c] += unsigned(v);
      s.sumSq[c] += unsigned(v * v);
      if (v < s.lo[c]) s.lo[c] = v;
      if (v > s.hi[c]) s.hi[c] = v;
    }
  }
  return s;
}

// Spread of each channel by the criterion: variance sum(v^2)/n - (sum(v)/n)^2 or range max - min.
void Spreads(const TBoxStats& s, uint8_t cpType, double spread[3]) {
  const double n = double(s.count);
  for (int c = 0; c < 3; ++c) {
    if (cpType == kCutVariance) {
      double mean = double(s.sum[c]) / n;
      spread[c] = double(s.sumSq[c]) / n - mean * mean;
    } else if (cpType == kCutRange) {
      spread[c] = double(s.hi[c] - s.lo[c]);
    } else {
      throw EUserError("CutPixels: Invalid cpType");
    }
  }
}

// Items [start, end) ordered so that those whose channel byte is <= threshold come first;
// returns the first item above the threshold.
size_t Partition(uint8_t* items, size_t start, size_t end, int byte, int threshold) {
  size_t i = start, j = end;
  do {
    while (i < j && items[3 * i + byte] <= threshold) ++i;
    while (i < j && items[3 * (j - 1) + byte] > threshold) --j;
    if (i != j) {
      uint8_t t[3];
      std::memcpy(t, items + 3 * i, 3);
      std::memcpy(items + 3 * i, items + 3 * (j - 1), 3);
      std::memcpy(items + 3 * (j - 1), t, 3);
    }
  } while (i < j);
  return i;
}

void ReportLeaf(TCutState& s) {
  ++s.nLeaves;
  if (s.callback) s.callback(s.iProgressIndex, s.nLeaves * 100 / (1 << s.maxDepth), kPalettePhase, *s.bCancel);
}

void CutPixels(TCutState& s, size_t iStart, size_t iEnd, int iDepth, int iNode, double dKey) {
  if (*s.bCancel) return;
  if (iStart == iEnd) {
    if (iDepth == s.maxDepth) {
      ReportLeaf(s);
    } else {
      CutPixels(s, iStart, iEnd, iDepth + 1, 0, 0.0);
      CutPixels(s, iStart, iEnd, iDepth + 1, 0, 0.0);
    }
    return;
  }
  TBoxStats stats = BoxStats(s.items, iStart, iEnd);
  TPaletteNode& node = s.tree->Nodes[iNode];
  if (iDepth == s.maxDepth) {
    RGBQUAD& entry = s.palette[s.nColors];
    entry.rgbRed = uint8_t(stats.sum[0] / stats.count);
    entry.rgbGreen = uint8_t(stats.sum[1] / stats.count);
    entry.rgbBlue = uint8_t(stats.sum[2] / stats.count);
    s.keys[s.nColors] = dKey;
    node = TPaletteNode{kDivideLeaf, 0, s.nColors, 0, 0};
    ++s.nColors;
    ReportLeaf(s);
    return;
  }
  double spread[3];
  Spreads(stats, s.cpType, spread);
  const double r = spread[0] * 3, g = spread[1] * 4, b = spread[2] * 2;
  int c = (r >= g && r >= b) ? 0 : (g >= r && g >= b) ? 1 : 2;
  const double key = c == 0 ? r : c == 1 ? g : b;
  int threshold = int(stats.sum[c] / stats.count);
  size_t split = Partition(s.items, iStart, iEnd, kItemByte[c], threshold);
  if (split == iEnd) threshold = 256;
  if (split == iStart) threshold = -1;
  node.DivideID = uint8_t(c);
  node.Threshold = threshold;
  node.PaletteIndex = 0;
  node.HighChild = s.tree->Count++;
  CutPixels(s, split, iEnd, iDepth + 1, node.HighChild, key);
  node.LowChild = s.tree->Count++;
  CutPixels(s, iStart, split, iDepth + 1, node.LowChild, key);
}

// Copies the opaque pixels, 3 bytes each, into items; returns their number.
size_t GatherItems(const BITMAPINFOHEADER* header, const uint8_t* bits, bool bTrans, const uint8_t* pMask,
                   ptrdiff_t iMaskStride, uint8_t* items) {
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  const size_t stride = BmpRowStride(header->biWidth, 24);
  if (!(bTrans && pMask)) {
    for (size_t y = 0; y < height; ++y) std::memcpy(items + y * width * 3, bits + y * stride, width * 3);
    return width * height;
  }
  size_t n = 0;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + (height - 1 - y) * stride;
    const uint8_t* mask = pMask - ptrdiff_t(y) * iMaskStride;
    for (size_t x = 0; x < width; ++x)
      if (mask[x] == 0) std::memcpy(items + 3 * n++, row + 3 * x, 3);
  }
  return n;
}

// The picture colours fill every slot: merge the two entries split on the smallest spread, move
// the last entry into the freed slot and give the last slot to the transparent colour.
void MakeTransparentSlot(TCutState& s, int slots, TColorRef colTrans) {
  RGBQUAD* pal = s.palette;
  if (s.nColors < slots) {
    pal[s.nColors] = RGBQUAD{uint8_t(colTrans >> 16), uint8_t(colTrans >> 8), uint8_t(colTrans), 0};
    return;
  }
  double smallest = 1.7e308;
  int g = 0;
  for (int i = 0; i < s.nColors; ++i) {
    if (s.keys[i] <= smallest) {
      smallest = s.keys[i];
      g = i;
    }
  }
  if (g % 2 == 0) throw EUserError("GetReducedColorsHigh: Invalid Index");
  RGBQUAD& merged = pal[g - 1];
  merged.rgbBlue = uint8_t((merged.rgbBlue + pal[g].rgbBlue) >> 1);
  merged.rgbGreen = uint8_t((merged.rgbGreen + pal[g].rgbGreen) >> 1);
  merged.rgbRed = uint8_t((merged.rgbRed + pal[g].rgbRed) >> 1);
  pal[g] = pal[slots - 1];
  pal[slots - 1] = RGBQUAD{uint8_t(colTrans >> 16), uint8_t(colTrans >> 8), uint8_t(colTrans), 0};
  for (int i = 0; i < s.tree->Count; ++i) {
    TPaletteNode& node = s.tree->Nodes[i];
    if (node.PaletteIndex == g)
      node.PaletteIndex = g - 1;
    else if (node.PaletteIndex == slots - 1)
      node.PaletteIndex = g;
  }
  s.nColors = slots - 1;
}

}  // namespace

void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel) {
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));
  const size_t pixels = size_t(header->biWidth) * size_t(header->biHeight);
  TGlobalBlock items(pixels * 3 + 4);
  TCutState s{};
  s.items = items.as<uint8_t>();
  s.palette = palette;
  s.tree = &tree;
  s.callback = callback;
  s.cpType = cpType;
  s.maxDepth = iDepth;
  s.iProgressIndex = iProgressIndex;
  s.bCancel = &bCancel;
  size_t n = GatherItems(header, bits, bTrans, pMask, iMaskStride, s.items);
  tree.Count = 1;
  CutPixels(s, 0, n, 0, 0, 0.0);
  nColors = s.nColors;
  if (bCancel) return;
  if (bTrans) MakeTransparentSlot(s, 1 << iDepth, colTrans);
  nColors = s.nColors;
}
