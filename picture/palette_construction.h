// Palette construction of the full colour reduction: the opaque pixels of a 24-bit picture are
// split recursively into boxes to a fixed depth, each split on the channel of the largest weighted
// spread at its integer mean; the boxes at the depth limit become the palette entries (their mean
// colours) and the splits form the palette tree. Entries are numbered depth first, high side first.
//
// A box's split depends only on the colours it holds, never on the depth asked for, so the boxes of
// a 2^k-entry palette are the upper levels of those of every deeper one. TPaletteSplits keeps the
// levels of one picture and deepens them only as far as a palette asks, so the palettes of several
// colour counts of the same picture share them (TPaletteSplitCache, for reductions made side by side).
// A palette of a count between two powers of two takes the boxes of the level above and splits
// those of the largest spread once more, until the count is reached.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "picture/colour_set.h"
#include "picture/palette_tree.h"
#include "picture/progress.h"
#include "picture/reduction_quality.h"
#include "platform/bitmap_types.h"

constexpr int kMostPaletteDepth = 8;

// Builds the 256-entry palette (zeroed first) and the tree of a 24-bit picture at depth iDepth
// (2^iDepth leaves, 1..8). With bTrans and a mask (pMask: the mask byte of the top-left pixel,
// rows iMaskStride apart going up; non-zero = transparent) only the opaque pixels take part.
// nColors becomes the number of entries of picture colours. With bTrans the transparent colour
// colTrans (0x00BBGGRR) takes entry nColors; when the picture colours fill all 2^iDepth entries,
// the two entries split on the smallest spread are merged first. Reports "パレット作成中" after
// every leaf; a cancel returns early with bCancel set and the palette and tree not usable.
// Errors: "CutPixels: Invalid cpType", "GetReducedColorsHigh: Invalid Index", the memory error.
void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel);

// The split levels of the opaque pixels of one picture (pMask null: every pixel) by one criterion.
// Nothing is read until the first palette is asked for; the picture and the mask must stay as they
// are while the object lives. Palette may be called from several threads at once: one of them
// deepens the levels while those that need more wait, and each leaves as soon as its depth is there.
// The pixels (or their distinct colours) are held until the deepest level is built. With
// keepColours the list of distinct colours the split made (if it made one) is kept for Colours.
class TPaletteSplits {
 public:
  TPaletteSplits(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride,
                 uint8_t cpType, bool keepColours = false);
  ~TPaletteSplits();
  TPaletteSplits(const TPaletteSplits&) = delete;
  TPaletteSplits& operator=(const TPaletteSplits&) = delete;

  // GetReducedColorsHigh's palette, tree and reports from these levels (bTrans and colTrans as
  // there; the mask is the one given to the constructor). The reports follow the building.
  void Palette(int iDepth, int& nColors, RGBQUAD* palette, TPaletteTree& tree, TProgressCallback callback,
               bool bTrans, TColorRef colTrans, int iProgressIndex, bool& bCancel);

  // A palette of `count` (1..256) picture colours, fewer only when the picture has fewer: with d the
  // smallest depth of 2^d >= count, the boxes of depth d - 1, of which the count - 2^(d-1) with the
  // largest split keys (the earlier on equal keys; never a box of one colour) are split into their
  // two children. A power of two gives the fixed-depth palette and tree. With bTrans colTrans takes
  // entry nColors (no entries are merged). Reports as Palette does, against the leaves walked.
  void ExactPalette(int count, int& nColors, RGBQUAD* palette, TPaletteTree& tree, TProgressCallback callback,
                    bool bTrans, TColorRef colTrans, int iProgressIndex, bool& bCancel);

  // The distinct colours of the opaque pixels with their counts (in no particular order): the
  // split's own list when it was kept, otherwise counted on first call. Thread-safe.
  using TColourList = std::vector<TWeightedColour>;
  std::shared_ptr<const TColourList> Colours();
  // The set Colours' list was made from (its Position of a pixel's colour is the colour's place in
  // the list), kept as long as the list. Thread-safe.
  std::shared_ptr<const TColourSet> ColourSet();

  // A box: items [start, end) of the split list, their statistics, and once split, how.
  struct TBox {
    size_t start = 0, end = 0;
    uint64_t count = 0;
    uint64_t sum[3] = {0, 0, 0};    // red, green, blue
    uint64_t sumSq[3] = {0, 0, 0};  // gathered for the variance only
    int lo[3] = {255, 255, 255};    // bounds, gathered for the range only
    int hi[3] = {0, 0, 0};
    int channel = 0, threshold = 0;
    double key = 0.0;  // the weighted spread the split was made on
  };
  class TItems;

 private:
  void BuildTo(int depth);
  void Gather();

  const BITMAPINFOHEADER* header_;
  const uint8_t* bits_;
  const uint8_t* mask_;
  ptrdiff_t maskStride_;
  uint8_t cpType_;
  bool keepColours_;

  std::mutex coloursMutex_;
  std::shared_ptr<const TColourList> colours_;  // set once, under coloursMutex_ or by Gather
  std::shared_ptr<const TColourSet> colourSet_;  // the set colours_ came from, set with it
  std::mutex mutex_;
  std::condition_variable levelReady_;
  bool building_ = false;
  int depthReady_ = -1;  // boxes down to this depth have their statistics
  // Only the building thread touches the items and the boxes below depthReady_.
  std::unique_ptr<TItems> items_;
  // Heap order: box 1 is the whole picture, the children of box i are 2i (high) and 2i + 1 (low).
  std::unique_ptr<TBox[]> boxes_;
};

// The split levels of the pictures reduced side by side, one TPaletteSplits per picture, mask and
// criterion, made on first use and kept while the cache lives. Thread-safe. The pictures and masks
// asked for must stay as they are while the cache lives (they are told apart by their addresses).
class TPaletteSplitCache {
 public:
  // keepColours as for TPaletteSplits, when the entry is made.
  TPaletteSplits& Splits(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                         ptrdiff_t iMaskStride, uint8_t cpType, bool keepColours = false);

 private:
  struct TEntry {
    const BITMAPINFOHEADER* header;
    const uint8_t* bits;
    const uint8_t* mask;
    ptrdiff_t maskStride;
    uint8_t cpType;
    std::unique_ptr<TPaletteSplits> splits;
  };
  std::mutex mutex_;
  std::vector<TEntry> entries_;
};
