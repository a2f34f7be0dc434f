#include "picture/palette_construction.h"

#include <algorithm>
#include <bitset>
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

using TBox = TPaletteSplits::TBox;
constexpr size_t kSplitBoxes = size_t(2) << kMostPaletteDepth;  // heap slots of the levels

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

// Adds an entry's channels to a box's bounds when the criterion needs them (the range): with Add
// below, or alone for a sibling whose other statistics are its parent's minus the other child's.
template <uint8_t kCriterion, class T>
inline void AddBounds(TBox& s, const T& e) {
  if constexpr (kCriterion == kCutRange) {
    const int v[3] = {e.r, e.g, e.b};
    for (int c = 0; c < 3; ++c) {
      if (v[c] < s.lo[c]) s.lo[c] = v[c];
      if (v[c] > s.hi[c]) s.hi[c] = v[c];
    }
  }
}

// Adds an entry to a box's statistics: the count and sums, and what the criterion needs besides
// (the squared sums for the variance, the bounds for the range).
template <uint8_t kCriterion, class T>
inline void Add(TBox& s, const T& e) {
  const uint64_t w = e.Weight();
  const int v[3] = {e.r, e.g, e.b};
  s.count += w;
  for (int c = 0; c < 3; ++c) {
    s.sum[c] += w * unsigned(v[c]);
    if constexpr (kCriterion == kCutVariance) s.sumSq[c] += w * unsigned(v[c] * v[c]);
  }
  AddBounds<kCriterion>(s, e);
}

void SubtractFrom(TBox& s, const TBox& parent, const TBox& other) {
  s.count = parent.count - other.count;
  for (int c = 0; c < 3; ++c) {
    s.sum[c] = parent.sum[c] - other.sum[c];
    s.sumSq[c] = parent.sumSq[c] - other.sumSq[c];
  }
}

// Spread of each channel by the criterion: variance sum(v^2)/n - (sum(v)/n)^2 or range max - min.
template <uint8_t kCriterion>
void Spreads(const TBox& s, double spread[3]) {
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
size_t Partition(T* items, size_t start, size_t end, int threshold, TBox& low, TBox& high) {
  size_t i = start, j = end;
  do {
    while (i < j && Channel<C>(items[i]) <= threshold) Add<kCriterion>(low, items[i++]);
    while (i < j && Channel<C>(items[j - 1]) > threshold) AddBounds<kCriterion>(high, items[--j]);
    if (i != j) std::swap(items[i], items[j - 1]);
  } while (i < j);
  return i;
}

template <uint8_t kCriterion, class T>
size_t PartitionOn(int c, T* items, size_t start, size_t end, int threshold, TBox& low, TBox& high) {
  switch (c) {
    case 0: return Partition<0, kCriterion>(items, start, end, threshold, low, high);
    case 1: return Partition<1, kCriterion>(items, start, end, threshold, low, high);
    default: return Partition<2, kCriterion>(items, start, end, threshold, low, high);
  }
}

// Splits a box on the channel of the largest weighted spread at its integer mean into its high and
// low children. The children of an empty box are empty.
template <uint8_t kCriterion, class T>
void SplitBox(T* items, TBox& box, TBox& high, TBox& low) {
  high = TBox{};
  low = TBox{};
  if (box.start == box.end) {
    high.start = high.end = low.start = low.end = box.start;
    return;
  }
  double spread[3];
  Spreads<kCriterion>(box, spread);
  const double r = spread[0] * 3, g = spread[1] * 4, b = spread[2] * 2;
  const int c = (r >= g && r >= b) ? 0 : (g >= r && g >= b) ? 1 : 2;
  box.key = c == 0 ? r : c == 1 ? g : b;
  int threshold = int(box.sum[c] / box.count);
  const size_t split = PartitionOn<kCriterion>(c, items, box.start, box.end, threshold, low, high);
  SubtractFrom(high, box, low);
  if (split == box.end) threshold = 256;
  if (split == box.start) threshold = -1;
  box.channel = c;
  box.threshold = threshold;
  low.start = box.start;
  low.end = high.start = split;
  high.end = box.end;
}

// The distinct colours are looked for in pictures large enough to repay the bitmap, and their list
// is split instead of the pixels when it has at most half as many entries: every level of the split
// then passes over at most half the items, which outweighs the two passes that make the list.
constexpr size_t kColourSetMinPixels = size_t(1) << 18;
bool UseColourSet(size_t pixels) { return pixels >= kColourSetMinPixels; }
bool UseColourList(size_t pixels, size_t distinct) { return distinct <= pixels / 2; }

// The walk that turns the levels into a palette and a tree, in the order of the recursive split.
// The leaves are the boxes at maxDepth; with `expand`, a box one level above is a leaf too unless
// its bit (by box index) is set.
struct TPaletteWalk {
  const TBox* boxes;
  const std::bitset<kSplitBoxes>* expand;
  int leafSlots;  // the leaves the walk reports, empty ones included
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

void ReportLeaf(TPaletteWalk& s) {
  ++s.nLeaves;
  if (s.callback) s.callback(s.iProgressIndex, s.nLeaves * 100 / s.leafSlots, kPalettePhase, *s.bCancel);
}

bool IsLeaf(const TPaletteWalk& s, size_t at, int iDepth) {
  return iDepth == s.maxDepth || (s.expand && iDepth == s.maxDepth - 1 && !s.expand->test(at));
}

// Box `at` of the levels at iDepth becomes node iNode of the tree (or its leaf entry); dKey is the
// key of its parent's split. An empty box takes no node but still counts its leaves.
void WalkBox(TPaletteWalk& s, size_t at, int iDepth, int iNode, double dKey) {
  if (*s.bCancel) return;
  const TBox& box = s.boxes[at];
  if (box.start == box.end) {
    if (IsLeaf(s, at, iDepth)) {
      ReportLeaf(s);
    } else {
      WalkBox(s, 2 * at, iDepth + 1, 0, 0.0);
      WalkBox(s, 2 * at + 1, iDepth + 1, 0, 0.0);
    }
    return;
  }
  TPaletteNode& node = s.tree->Nodes[iNode];
  if (IsLeaf(s, at, iDepth)) {
    RGBQUAD& entry = s.palette[s.nColors];
    entry.rgbRed = uint8_t(box.sum[0] / box.count);
    entry.rgbGreen = uint8_t(box.sum[1] / box.count);
    entry.rgbBlue = uint8_t(box.sum[2] / box.count);
    s.keys[s.nColors] = dKey;
    node = TPaletteNode{kDivideLeaf, 0, s.nColors, 0, 0};
    ++s.nColors;
    ReportLeaf(s);
    return;
  }
  node.DivideID = uint8_t(box.channel);
  node.Threshold = box.threshold;
  node.PaletteIndex = 0;
  node.HighChild = s.tree->Count++;
  WalkBox(s, 2 * at, iDepth + 1, node.HighChild, box.key);
  node.LowChild = s.tree->Count++;
  WalkBox(s, 2 * at + 1, iDepth + 1, node.LowChild, box.key);
}

// The picture colours fill every slot: merge the two entries split on the smallest spread, move
// the last entry into the freed slot and give the last slot to the transparent colour.
void MakeTransparentSlot(TPaletteWalk& s, int slots, TColorRef colTrans) {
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

TPaletteWalk StartWalk(const TBox* boxes, int iDepth, RGBQUAD* palette, TPaletteTree& tree,
                       TProgressCallback callback, int iProgressIndex, bool& bCancel) {
  TPaletteWalk s{};
  s.boxes = boxes;
  s.leafSlots = 1 << iDepth;
  s.palette = palette;
  s.tree = &tree;
  s.callback = callback;
  s.maxDepth = iDepth;
  s.iProgressIndex = iProgressIndex;
  s.bCancel = &bCancel;
  tree.Count = 1;
  return s;
}

}  // namespace

// The items being split (pixels or distinct colours) and the criterion, behind one interface.
class TPaletteSplits::TItems {
 public:
  virtual ~TItems() = default;
  // Splits the boxes of the level at `from` and their children down to the level at `to`.
  virtual void SplitDown(TBox* boxes, int from, int to) = 0;
};

namespace {

template <uint8_t kCriterion, class T>
class TItemsOf final : public TPaletteSplits::TItems {
 public:
  TItemsOf(std::unique_ptr<TGlobalBlock> block, size_t n, TBox& root) : block_(std::move(block)) {
    T* items = block_->as<T>();
    root = TBox{};
    root.end = n;
    for (size_t i = 0; i < n; ++i) Add<kCriterion>(root, items[i]);
  }
  // One subtree after the other, so that a box's items are still in the cache when its children
  // are split.
  void SplitDown(TBox* boxes, int from, int to) override {
    for (size_t at = size_t(1) << from; at < size_t(2) << from; ++at) SplitTree(boxes, at, to - from);
  }

 private:
  void SplitTree(TBox* boxes, size_t at, int levels) {
    if (levels == 0) return;
    SplitBox<kCriterion>(block_->as<T>(), boxes[at], boxes[2 * at], boxes[2 * at + 1]);
    SplitTree(boxes, 2 * at, levels - 1);
    SplitTree(boxes, 2 * at + 1, levels - 1);
  }

  std::unique_ptr<TGlobalBlock> block_;
};

// The criterion is checked once the items are known, so a picture without opaque pixels makes no
// split and raises nothing.
template <class T>
std::unique_ptr<TPaletteSplits::TItems> MakeItems(uint8_t cpType, std::unique_ptr<TGlobalBlock> block, size_t n,
                                                  TBox& root) {
  if (cpType == kCutVariance) return std::make_unique<TItemsOf<kCutVariance, T>>(std::move(block), n, root);
  if (cpType == kCutRange || n == 0) return std::make_unique<TItemsOf<kCutRange, T>>(std::move(block), n, root);
  throw EUserError("CutPixels: Invalid cpType");
}

}  // namespace

TPaletteSplits::TPaletteSplits(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                               ptrdiff_t iMaskStride, uint8_t cpType, bool keepColours)
    : header_(header),
      bits_(bits),
      mask_(pMask),
      maskStride_(iMaskStride),
      cpType_(cpType),
      keepColours_(keepColours),
      boxes_(new TBox[kSplitBoxes]) {}

TPaletteSplits::~TPaletteSplits() = default;

void TPaletteSplits::Gather() {
  const size_t pixels = size_t(header_->biWidth) * size_t(header_->biHeight);
  if (UseColourSet(pixels)) {
    auto set = std::make_shared<TColourSet>();
    const size_t distinct = set->Mark(header_, bits_, mask_, maskStride_);
    if (UseColourList(pixels, distinct)) {
      auto list = std::make_unique<TGlobalBlock>(distinct * sizeof(TWeightedColour) + 4);
      TWeightedColour* colours = list->as<TWeightedColour>();
      set->List(header_, bits_, mask_, maskStride_, colours);
      if (keepColours_) {
        std::lock_guard<std::mutex> lock(coloursMutex_);
        colours_ = std::make_shared<const TColourList>(colours, colours + distinct);
        colourSet_ = std::move(set);
      }
      items_ = MakeItems<TWeightedColour>(cpType_, std::move(list), distinct, boxes_[1]);
      return;
    }
  }
  auto block = std::make_unique<TGlobalBlock>(pixels * 3 + 4);
  TItem* items = block->as<TItem>();
  size_t n = 0;
  ForOpaquePixels(header_, bits_, mask_, maskStride_, [&](const uint8_t* p) { std::memcpy(&items[n++], p, 3); });
  items_ = MakeItems<TItem>(cpType_, std::move(block), n, boxes_[1]);
}

// One thread at a time deepens the levels outside the lock (first gathering the items, then down to
// the depth it needs); the levels built stay as they are, so they are read without it. A failure
// leaves the levels as they were for the next caller to try.
void TPaletteSplits::BuildTo(int depth) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (depthReady_ < depth) {
    if (building_) {
      levelReady_.wait(lock);
      continue;
    }
    building_ = true;
    const int from = depthReady_;
    const int next = from < 0 ? 0 : depth;
    lock.unlock();
    try {
      if (from < 0)
        Gather();
      else
        items_->SplitDown(boxes_.get(), from, next);
      if (next == kMostPaletteDepth) items_.reset();  // nothing is split further
    } catch (...) {
      lock.lock();
      building_ = false;
      levelReady_.notify_all();
      throw;
    }
    lock.lock();
    building_ = false;
    depthReady_ = next;
    levelReady_.notify_all();
  }
}

void TPaletteSplits::Palette(int iDepth, int& nColors, RGBQUAD* palette, TPaletteTree& tree,
                             TProgressCallback callback, bool bTrans, TColorRef colTrans, int iProgressIndex,
                             bool& bCancel) {
  if (iDepth < 0 || iDepth > kMostPaletteDepth) throw EUserError("GetReducedColorsHigh: Invalid Index");
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));
  BuildTo(iDepth);
  TPaletteWalk s = StartWalk(boxes_.get(), iDepth, palette, tree, callback, iProgressIndex, bCancel);
  WalkBox(s, 1, 0, 0, 0.0);
  if (!bCancel && bTrans) MakeTransparentSlot(s, 1 << iDepth, colTrans);
  nColors = s.nColors;
}

void TPaletteSplits::ExactPalette(int count, int& nColors, RGBQUAD* palette, TPaletteTree& tree,
                                  TProgressCallback callback, bool bTrans, TColorRef colTrans, int iProgressIndex,
                                  bool& bCancel) {
  if (count < 1 || count > (1 << kMostPaletteDepth)) throw EUserError("GetReducedColorsHigh: Invalid Index");
  int depth = 0;
  while ((1 << depth) < count) ++depth;
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));
  BuildTo(depth);
  TPaletteWalk s = StartWalk(boxes_.get(), depth, palette, tree, callback, iProgressIndex, bCancel);
  std::bitset<kSplitBoxes> expand;
  if (count < (1 << depth)) {
    // The boxes one level above the deepest, largest key first (the earlier box on equal keys); a
    // box of one colour (key 0) or none is not split.
    std::vector<size_t> order;
    for (size_t at = size_t(1) << (depth - 1); at < size_t(1) << depth; ++at)
      if (boxes_[at].start != boxes_[at].end && boxes_[at].key > 0) order.push_back(at);
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return boxes_[a].key > boxes_[b].key; });
    const size_t splits = std::min(order.size(), size_t(count - (1 << (depth - 1))));
    for (size_t k = 0; k < splits; ++k) expand.set(order[k]);
    s.expand = &expand;
    s.leafSlots = (1 << (depth - 1)) + int(splits);
  }
  WalkBox(s, 1, 0, 0, 0.0);
  if (!bCancel && bTrans)
    palette[s.nColors] = RGBQUAD{uint8_t(colTrans >> 16), uint8_t(colTrans >> 8), uint8_t(colTrans), 0};
  nColors = s.nColors;
}

std::shared_ptr<const TPaletteSplits::TColourList> TPaletteSplits::Colours() {
  if (keepColours_) BuildTo(0);  // the split's gathering makes the list when it makes one
  std::lock_guard<std::mutex> lock(coloursMutex_);
  if (!colours_) {
    auto set = std::make_shared<TColourSet>();
    auto list = std::make_shared<TColourList>(set->Mark(header_, bits_, mask_, maskStride_));
    set->List(header_, bits_, mask_, maskStride_, list->data());
    colours_ = std::move(list);
    colourSet_ = std::move(set);
  }
  return colours_;
}

std::shared_ptr<const TColourSet> TPaletteSplits::ColourSet() {
  Colours();
  std::lock_guard<std::mutex> lock(coloursMutex_);
  return colourSet_;
}

TPaletteSplits& TPaletteSplitCache::Splits(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                                           ptrdiff_t iMaskStride, uint8_t cpType, bool keepColours) {
  if (!pMask) iMaskStride = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  for (TEntry& e : entries_)
    if (e.header == header && e.bits == bits && e.mask == pMask && e.maskStride == iMaskStride && e.cpType == cpType)
      return *e.splits;
  entries_.push_back({header, bits, pMask, iMaskStride, cpType,
                      std::make_unique<TPaletteSplits>(header, bits, pMask, iMaskStride, cpType, keepColours)});
  return *entries_.back().splits;
}

void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel) {
  TPaletteSplits splits(header, bits, bTrans ? pMask : nullptr, iMaskStride, cpType);
  splits.Palette(iDepth, nColors, palette, tree, callback, bTrans, colTrans, iProgressIndex, bCancel);
}
