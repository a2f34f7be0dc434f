#include "picture/palette_construction.h"

#include <bit>
#include <cstring>
#include <string>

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

// A distinct colour and its number of pixels.
struct TWeighted {
  uint8_t b, g, r, unused;
  uint32_t count;
  uint32_t Weight() const { return count; }
};

// Channel c (0 red, 1 green, 2 blue) of an entry.
template <class T>
inline int Channel(const T& e, int c) {
  return c == 0 ? e.r : (c == 1 ? e.g : e.b);
}

// The statistics of a box, per channel in the order red, green, blue.
struct TBoxStats {
  uint64_t count = 0;
  uint64_t sum[3] = {0, 0, 0};
  uint64_t sumSq[3] = {0, 0, 0};
  int lo[3] = {255, 255, 255};
  int hi[3] = {0, 0, 0};
};

template <class T>
struct TCutState {
  T* items;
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

template <class T>
TBoxStats BoxStats(const T* items, size_t start, size_t end) {
  TBoxStats s;
  for (size_t i = start; i < end; ++i) {
    const T& e = items[i];
    const uint64_t w = e.Weight();
    const int v[3] = {e.r, e.g, e.b};
    s.count += w;
    for (int c = 0; c < 3; ++c) {
      s.sum[c] += w * unsigned(v[c]);
      s.sumSq[c] += w * unsigned(v[c] * v[c]);
      if (v[c] < s.lo[c]) s.lo[c] = v[c];
      if (v[c] > s.hi[c]) s.hi[c] = v[c];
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

// Entries [start, end) ordered so that those whose channel c is <= threshold come first;
// returns the first entry above the threshold.
template <class T>
size_t Partition(T* items, size_t start, size_t end, int c, int threshold) {
  size_t i = start, j = end;
  do {
    while (i < j && Channel(items[i], c) <= threshold) ++i;
    while (i < j && Channel(items[j - 1], c) > threshold) --j;
    if (i != j) std::swap(items[i], items[j - 1]);
  } while (i < j);
  return i;
}

template <class T>
void ReportLeaf(TCutState<T>& s) {
  ++s.nLeaves;
  if (s.callback) s.callback(s.iProgressIndex, s.nLeaves * 100 / (1 << s.maxDepth), kPalettePhase, *s.bCancel);
}

template <class T>
void CutPixels(TCutState<T>& s, size_t iStart, size_t iEnd, int iDepth, int iNode, double dKey) {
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
  size_t split = Partition(s.items, iStart, iEnd, c, threshold);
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

// Calls visit(pixel) for every opaque pixel (3 bytes blue, green, red): with a mask from the top
// row down, otherwise every row in storage order.
template <class Visit>
void ForOpaquePixels(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                     ptrdiff_t iMaskStride, Visit&& visit) {
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  const size_t stride = BmpRowStride(header->biWidth, 24);
  for (size_t y = 0; y < height; ++y) {
    if (pMask) {
      const uint8_t* row = bits + (height - 1 - y) * stride;
      const uint8_t* mask = pMask - ptrdiff_t(y) * iMaskStride;
      for (size_t x = 0; x < width; ++x)
        if (mask[x] == 0) visit(row + 3 * x);
    } else {
      const uint8_t* row = bits + y * stride;
      for (size_t x = 0; x < width; ++x) visit(row + 3 * x);
    }
  }
}

// A colour's place in the bitmap: the bits of red, green and blue interleaved, so that colours
// close in all three channels (neighbouring pixels of a photograph) are close in the bitmap and in
// the list, and the counting pass stays in the cache.
struct TInterleave {
  uint32_t spread[256];
  constexpr TInterleave() : spread() {
    for (uint32_t v = 0; v < 256; ++v)
      for (int bit = 0; bit < 8; ++bit) spread[v] |= ((v >> bit) & 1) << (3 * bit);
  }
};
constexpr TInterleave kInterleave;

inline uint32_t Key(const uint8_t* p) {
  return kInterleave.spread[p[2]] << 2 | kInterleave.spread[p[1]] << 1 | kInterleave.spread[p[0]];
}
inline void ColourOfKey(uint32_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = g = b = 0;
  for (int bit = 0; bit < 8; ++bit) {
    r = uint8_t(r | ((k >> (3 * bit + 2)) & 1) << bit);
    g = uint8_t(g | ((k >> (3 * bit + 1)) & 1) << bit);
    b = uint8_t(b | ((k >> (3 * bit)) & 1) << bit);
  }
}

// Set bits of a word, without relying on a population-count instruction.
inline uint32_t Ones(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return uint32_t((x * 0x0101010101010101ULL) >> 56);
}

// The distinct opaque colours of a picture as a bitmap of the 2^24 colours with the number of set
// bits before each word, so that a colour's position in the list is one lookup.
class TColourSet {
 public:
  static constexpr size_t kWords = (size_t(1) << 24) / 64;
  static constexpr size_t kBytes = kWords * (sizeof(uint64_t) + sizeof(uint32_t));

  TColourSet() : block_(kBytes, GPTR) {}
  void Add(const uint8_t* p) {
    uint32_t k = Key(p);
    Words()[k >> 6] |= uint64_t(1) << (k & 63);
  }
  // Ranks the words; returns the number of distinct colours.
  size_t Rank() {
    size_t n = 0;
    for (size_t w = 0; w < kWords; ++w) {
      Ranks()[w] = uint32_t(n);
      n += Ones(Words()[w]);
    }
    return n;
  }
  size_t Position(const uint8_t* p) const {
    uint32_t k = Key(p);
    uint64_t below = Words()[k >> 6] & ((uint64_t(1) << (k & 63)) - 1);
    return Ranks()[k >> 6] + Ones(below);
  }
  // Writes the colours in the bitmap's order with count 0.
  void List(TWeighted* out) const {
    for (size_t w = 0; w < kWords; ++w)
      for (uint64_t bitsLeft = Words()[w]; bitsLeft; bitsLeft &= bitsLeft - 1) {
        uint32_t k = uint32_t(w * 64 + size_t(std::countr_zero(bitsLeft)));
        TWeighted e{0, 0, 0, 0, 0};
        ColourOfKey(k, e.r, e.g, e.b);
        *out++ = e;
      }
  }

 private:
  uint64_t* Words() const { return block_.as<uint64_t>(); }
  uint32_t* Ranks() const { return reinterpret_cast<uint32_t*>(block_.as<uint8_t>() + kWords * sizeof(uint64_t)); }
  TGlobalBlock block_;
};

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
  s.cpType = cpType;
  s.maxDepth = iDepth;
  s.iProgressIndex = iProgressIndex;
  s.bCancel = &bCancel;
  tree.Count = 1;
  CutPixels(s, 0, n, 0, 0, 0.0);
  nColors = s.nColors;
  if (bCancel) return;
  if (bTrans) MakeTransparentSlot(s, 1 << iDepth, colTrans);
  nColors = s.nColors;
}

}  // namespace

void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel) {
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));
  const uint8_t* mask = bTrans ? pMask : nullptr;
  const size_t pixels = size_t(header->biWidth) * size_t(header->biHeight);
  const size_t itemBytes = pixels * 3 + 4;
  if (TColourSet::kBytes < itemBytes) {
    TColourSet set;
    ForOpaquePixels(header, bits, mask, iMaskStride, [&set](const uint8_t* p) { set.Add(p); });
    const size_t distinct = set.Rank();
    if (TColourSet::kBytes + distinct * sizeof(TWeighted) <= itemBytes) {
      TGlobalBlock list(distinct * sizeof(TWeighted) + 4);
      TWeighted* colours = list.as<TWeighted>();
      set.List(colours);
      // The counts are scattered over the list: positions are gathered in batches and their
      // entries fetched ahead, so that the cache misses overlap instead of following each other.
      constexpr size_t kBatch = 256;
      size_t batch[kBatch];
      size_t pending = 0;
      auto flush = [&] {
        for (size_t k = 0; k < pending; ++k) ++colours[batch[k]].count;
        pending = 0;
      };
      ForOpaquePixels(header, bits, mask, iMaskStride, [&](const uint8_t* p) {
        const size_t position = set.Position(p);
        __builtin_prefetch(&colours[position], 1);
        batch[pending++] = position;
        if (pending == kBatch) flush();
      });
      flush();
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
