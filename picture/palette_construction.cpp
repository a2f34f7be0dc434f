#include "picture/palette_construction.h"

#include <cstring>
#include <string>

#include "picture/colour_set.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

// A box's statistics, its split and its palette entry depend only on which colours the box holds
// and how many pixels have each, never on their order. So when a picture has few distinct colours
// compared with its pixels (photographs do), the split works on the list of distinct colours with
// their pixel counts, found through a bitmap of the 2^24 colours; otherwise it works on the
// pixels themselves. Both give the same palette and tree.

namespace {

const std::string kPalettePhase = "パレット作成中";

// A pixel as gathered: blue, green, red; weight 1.
struct TItem {
  uint8_t b, g, r;
  uint32_t Weight() const { return 1; }
};
static_assert(sizeof(TItem) == 3);

// Channel C (0 red, 1 green, 2 blue) of an entry.
template <int C, class T>
inline int Channel(const T& e) {
  return C == 0 ? e.r : (C == 1 ? e.g : e.b);
}

// The statistics of a box, per channel in the order red, green, blue: what the criterion needs
// besides the count and sums (the squared sums for the variance, the bounds for the range).
template <uint8_t kCriterion>
struct TBoxStats {
  uint64_t count = 0;
  uint64_t sum[3] = {0, 0, 0};
  uint64_t sumSq[3] = {0, 0, 0};
  int lo[3] = {255, 255, 255};
  int hi[3] = {0, 0, 0};

  template <class T>
  void Add(const T& e) {
    const uint64_t w = e.Weight();
    const int v[3] = {e.r, e.g, e.b};
    count += w;
    for (int c = 0; c < 3; ++c) {
      sum[c] += w * unsigned(v[c]);
      if constexpr (kCriterion == kCutVariance) sumSq[c] += w * unsigned(v[c] * v[c]);
    }
    AddBounds(e);
  }
  // Only the bounds: the rest of a sibling's statistics is its parent's minus the other child's.
  template <class T>
  void AddBounds(const T& e) {
    if constexpr (kCriterion == kCutRange) {
      const int v[3] = {e.r, e.g, e.b};
      for (int c = 0; c < 3; ++c) {
        if (v[c] < lo[c]) lo[c] = v[c];
        if (v[c] > hi[c]) hi[c] = v[c];
      }
    }
  }
  void SubtractFrom(const TBoxStats& parent, const TBoxStats& other) {
    count = parent.count - other.count;
    for (int c = 0; c < 3; ++c) {
      sum[c] = parent.sum[c] - other.sum[c];
      sumSq[c] = parent.sumSq[c] - other.sumSq[c];
    }
  }
};

template <class T>
struct TCutState {
  T* items;
  RGBQUAD* palette;
  int nColors;
  TPaletteTree* tree;
  TProgressCallback callback;
  double keys[256];
  int nLeaves;
  int maxDepth;
  int iProgressIndex;
  bool* bCancel;
};

template <uint8_t kCriterion, class T>
TBoxStats<kCriterion> BoxStats(const T* items, size_t start, size_t end) {
  TBoxStats<kCriterion> s;
  for (size_t i = start; i < end; ++i) s.Add(items[i]);
  return s;
}

// Spread of each channel by the criterion: variance sum(v^2)/n - (sum(v)/n)^2 or range max - min.
template <uint8_t kCriterion>
void Spreads(const TBoxStats<kCriterion>& s, double spread[3]) {
  const double n = double(s.count);
  for (int c = 0; c < 3; ++c) {
    if constexpr (kCriterion == kCutVariance) {
      double mean = double(s.sum[c]) / n;
      spread[c] = double(s.sumSq[c]) / n - mean * mean;
    } else {
      spread[c] = double(s.hi[c] - s.lo[c]);
    }
  }
}

// Entries [start, end) ordered so that those whose channel C is <= threshold come first; returns
// the first entry above the threshold. Every entry is passed once by one of the two scans, which
// gather the statistics of the low side and the bounds of the high side on the way.
template <int C, uint8_t kCriterion, class T>
size_t Partition(T* items, size_t start, size_t end, int threshold, TBoxStats<kCriterion>& low,
                 TBoxStats<kCriterion>& high) {
  size_t i = start, j = end;
  do {
    while (i < j && Channel<C>(items[i]) <= threshold) low.Add(items[i++]);
    while (i < j && Channel<C>(items[j - 1]) > threshold) high.AddBounds(items[--j]);
    if (i != j) std::swap(items[i], items[j - 1]);
  } while (i < j);
  return i;
}

template <uint8_t kCriterion, class T>
size_t PartitionOn(int c, T* items, size_t start, size_t end, int threshold, TBoxStats<kCriterion>& low,
                   TBoxStats<kCriterion>& high) {
  switch (c) {
    case 0: return Partition<0>(items, start, end, threshold, low, high);
    case 1: return Partition<1>(items, start, end, threshold, low, high);
    default: return Partition<2>(items, start, end, threshold, low, high);
  }
}

template <class T>
void ReportLeaf(TCutState<T>& s) {
  ++s.nLeaves;
  if (s.callback) s.callback(s.iProgressIndex, s.nLeaves * 100 / (1 << s.maxDepth), kPalettePhase, *s.bCancel);
}

// Splits items [iStart, iEnd), whose statistics are `stats`, into the subtree of node iNode.
template <uint8_t kCriterion, class T>
void CutPixels(TCutState<T>& s, size_t iStart, size_t iEnd, int iDepth, int iNode, double dKey,
               const TBoxStats<kCriterion>& stats) {
  if (*s.bCancel) return;
  if (iStart == iEnd) {
    if (iDepth == s.maxDepth) {
      ReportLeaf(s);
    } else {
      CutPixels(s, iStart, iEnd, iDepth + 1, 0, 0.0, stats);
      CutPixels(s, iStart, iEnd, iDepth + 1, 0, 0.0, stats);
    }
    return;
  }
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
  Spreads(stats, spread);
  const double r = spread[0] * 3, g = spread[1] * 4, b = spread[2] * 2;
  int c = (r >= g && r >= b) ? 0 : (g >= r && g >= b) ? 1 : 2;
  const double key = c == 0 ? r : c == 1 ? g : b;
  int threshold = int(stats.sum[c] / stats.count);
  TBoxStats<kCriterion> low, high;
  size_t split = PartitionOn(c, s.items, iStart, iEnd, threshold, low, high);
  high.SubtractFrom(stats, low);
  if (split == iEnd) threshold = 256;
  if (split == iStart) threshold = -1;
  node.DivideID = uint8_t(c);
  node.Threshold = threshold;
  node.PaletteIndex = 0;
  node.HighChild = s.tree->Count++;
  CutPixels(s, split, iEnd, iDepth + 1, node.HighChild, key, high);
  node.LowChild = s.tree->Count++;
  CutPixels(s, iStart, split, iDepth + 1, node.LowChild, key, low);
}

// The picture colours fill every slot: merge the two entries split on the smallest spread, move
// the last entry into the freed slot and give the last slot to the transparent colour.
template <class T>
void MakeTransparentSlot(TCutState<T>& s, int slots, TColorRef colTrans) {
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

template <class T>
void BuildPalette(T* items, size_t n, int& nColors, RGBQUAD* palette, TPaletteTree& tree, int iDepth,
                  TProgressCallback callback, uint8_t cpType, bool bTrans, TColorRef colTrans, int iProgressIndex,
                  bool& bCancel) {
  TCutState<T> s{};
  s.items = items;
  s.palette = palette;
  s.tree = &tree;
  s.callback = callback;
  s.maxDepth = iDepth;
  s.iProgressIndex = iProgressIndex;
  s.bCancel = &bCancel;
  tree.Count = 1;
  // The criterion is checked where the first box is split, so a picture without opaque pixels
  // makes no split and raises nothing.
  if (cpType == kCutVariance)
    CutPixels(s, 0, n, 0, 0, 0.0, BoxStats<kCutVariance>(items, 0, n));
  else if (cpType == kCutRange || n == 0)
    CutPixels(s, 0, n, 0, 0, 0.0, BoxStats<kCutRange>(items, 0, n));
  else
    throw EUserError("CutPixels: Invalid cpType");
  nColors = s.nColors;
  if (bCancel) return;
  if (bTrans) MakeTransparentSlot(s, 1 << iDepth, colTrans);
  nColors = s.nColors;
}

// The distinct colours are looked for in pictures large enough to repay the bitmap, and their list
// is split instead of the pixels when it has at most half as many entries: every level of the split
// then passes over at most half the items, which outweighs the two passes that make the list.
constexpr size_t kColourSetMinPixels = size_t(1) << 18;
bool UseColourSet(size_t pixels) { return pixels >= kColourSetMinPixels; }
bool UseColourList(size_t pixels, size_t distinct) { return distinct <= pixels / 2; }

}  // namespace

void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel) {
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));
  const uint8_t* mask = bTrans ? pMask : nullptr;
  const size_t pixels = size_t(header->biWidth) * size_t(header->biHeight);
  const size_t itemBytes = pixels * 3 + 4;
  if (UseColourSet(pixels)) {
    TColourSet set;
    const size_t distinct = set.Mark(header, bits, mask, iMaskStride);
    if (UseColourList(pixels, distinct)) {
      TGlobalBlock list(distinct * sizeof(TWeightedColour) + 4);
      TWeightedColour* colours = list.as<TWeightedColour>();
      set.List(header, bits, mask, iMaskStride, colours);
      BuildPalette(colours, distinct, nColors, palette, tree, iDepth, callback, cpType, bTrans, colTrans,
                   iProgressIndex, bCancel);
      return;
    }
  }
  TGlobalBlock block(itemBytes);
  TItem* items = block.as<TItem>();
  size_t n = 0;
  ForOpaquePixels(header, bits, mask, iMaskStride, [&](const uint8_t* p) { std::memcpy(&items[n++], p, 3); });
  BuildPalette(items, n, nColors, palette, tree, iDepth, callback, cpType, bTrans, colTrans, iProgressIndex, bCancel);
}
