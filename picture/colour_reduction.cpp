#include "picture/colour_reduction.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "picture/colour_set.h"
#include "picture/diffusion_limit.h"
#include "picture/error_diffusion.h"
#include "picture/nearest_colour.h"
#include "picture/palette_construction.h"
#include "picture/palette_refine.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/thread_parts.h"
#include "platform/user_error.h"

namespace {

const std::string kMappingPhase = "画像生成中";
// Room for all 256 entries is reserved whatever the final count, giving 40 + 1024 = 1064 bytes.
constexpr size_t kHeaderBlockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

[[noreturn]] void ParameterError() { throw EUserError("BmpConv24toNHigh: Parameter Error"); }

// A TColorRef holds blue in its third byte and red in its lowest, so 0x00112233 becomes blue 0x11,
// green 0x22, red 0x33.
RGBQUAD EntryOf(TColorRef colour) {
  return RGBQUAD{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
}

// Everything the mapping needs besides the palette lookup.
struct TMapping {
  const BITMAPINFOHEADER* src;
  const uint8_t* srcBits;
  uint8_t* dstBits;
  const RGBQUAD* palette;
  int nColors;
  bool bDither;
  const int32_t* errorLimits;  // the clamped diffusion's bounds, or null
  int32_t damping;             // how much the picture's activity lowers the bounds (0: not at all)
  bool bTrans;
  const uint8_t* pMask;
  ptrdiff_t iMaskStride;
  int iProgressIndex;
  TProgressCallback OnProgress;
};

// With transparency the chosen indices 0 and nColors trade places on writing.
inline uint8_t Written(int index, const TMapping& m) {
  if (!m.bTrans) return uint8_t(index);
  // With nColors 3, index 0 is written as 3, 3 as 0, and 1 and 2 stay; the palette swap after the
  // mapping matches this.
  return uint8_t(index == 0 ? m.nColors : (index == m.nColors ? 0 : index));
}

// Pictures of fewer pixels than this are mapped on the calling thread; larger ones without
// diffusion in bands of kBandRows rows on every core (each pixel's index depends on it alone).
constexpr size_t kParallelPixels = size_t(1) << 20;
constexpr size_t kBandRows = 32;

// Maps rows [y0, y1) without diffusion.
template <class Lookup>
void MapPlainRows(const TMapping& m, Lookup& lookup, size_t y0, size_t y1) {
  const size_t width = size_t(m.src->biWidth), height = size_t(m.src->biHeight);
  const size_t stride24 = BmpRowStride(m.src->biWidth, 24), stride8 = BmpRowStride(m.src->biWidth, 8);
  for (size_t y = y0; y < y1; ++y) {
    const uint8_t* s = m.srcBits + (height - 1 - y) * stride24;
    const uint8_t* mk = m.bTrans ? m.pMask - ptrdiff_t(y) * m.iMaskStride : nullptr;
    uint8_t* d = m.dstBits + (height - 1 - y) * stride8;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = s + 3 * x;
      d[x] = (mk && mk[x]) ? 0 : Written(lookup->Index(p[2], p[1], p[0]), m);
    }
  }
}

// The mapping without diffusion of a large picture: the threads take bands in turn, each with a
// lookup of its own from makeLookup (a lookup may remember its answers); the calling
// thread reports after each of its bands how many rows are done, and a cancel stops every thread
// after its band. The indices do not depend on the number of threads.
template <class MakeLookup>
bool MapBands(const TMapping& m, MakeLookup& makeLookup, size_t threads) {
  const size_t height = size_t(m.src->biHeight), bands = (height + kBandRows - 1) / kBandRows;
  std::atomic<size_t> next{0}, rowsDone{0};
  std::atomic<bool> stop{false};
  bool cancel = false;
  RunParts(threads, [&](size_t part) {
    try {
      auto lookup = makeLookup();
      for (size_t band; !stop.load(std::memory_order_relaxed) && (band = next++) < bands;) {
        const size_t y0 = band * kBandRows, y1 = std::min(height, y0 + kBandRows);
        MapPlainRows(m, lookup, y0, y1);
        const size_t done = rowsDone += y1 - y0;
        if (part == 0 && m.OnProgress) {
          m.OnProgress(m.iProgressIndex, int(done * 100 / height), kMappingPhase, cancel);
          if (cancel) stop = true;
        }
      }
    } catch (...) {
      stop = true;  // the other parts end after their band
      throw;
    }
  });
  if (cancel) return false;
  if (m.OnProgress) m.OnProgress(m.iProgressIndex, 100, kMappingPhase, cancel);
  return true;
}

// Maps the rows from the top down, two at a time with diffusion; reports after every row and
// returns false when cancelled. Large pictures without diffusion are mapped on every core.
template <class MakeLookup>
bool MapPixels(const TMapping& m, MakeLookup&& makeLookup) {
  const size_t width = size_t(m.src->biWidth), height = size_t(m.src->biHeight);
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  if (!m.bDither && cores > 1 && width * height >= kParallelPixels)
    return MapBands(m, makeLookup, std::min(cores, (height + kBandRows - 1) / kBandRows));
  auto lookup = makeLookup();
  const size_t stride24 = BmpRowStride(m.src->biWidth, 24), stride8 = BmpRowStride(m.src->biWidth, 8);
  auto src = [&](size_t y) { return m.srcBits + (height - 1 - y) * stride24; };
  auto dst = [&](size_t y) { return m.dstBits + (height - 1 - y) * stride8; };
  auto mask = [&](size_t y) { return m.bTrans ? m.pMask - ptrdiff_t(y) * m.iMaskStride : nullptr; };
  std::unique_ptr<TDiffusionRows> rows;
  if (m.bDither) {
    rows = std::make_unique<TDiffusionRows>(width, m.palette);
    rows->SetErrorLimits(m.errorLimits, m.damping);
  }
  bool cancel = false;
  for (size_t y = 0; y < height;) {
    const size_t count = m.bDither && y + 1 < height ? 2 : 1;
    if (m.bDither) {
      const uint8_t* pixels[2] = {src(y), count == 2 ? src(y + 1) : nullptr};
      uint8_t* out[2] = {dst(y), count == 2 ? dst(y + 1) : nullptr};
      const uint8_t* masks[2] = {mask(y), count == 2 ? mask(y + 1) : nullptr};
      rows->DiffuseRows(y + 1, int(count), pixels, [&](int k, size_t x, int32_t r, int32_t g, int32_t b) {
        int index = (masks[k] && masks[k][x]) ? m.nColors
                                              : lookup->Index(DiffusedValue(r), DiffusedValue(g), DiffusedValue(b));
        out[k][x] = Written(index, m);
        return index;
      });
    } else {
      MapPlainRows(m, lookup, y, y + 1);
    }
    for (size_t end = y + count; y < end; ++y) {
      if (m.OnProgress) m.OnProgress(m.iProgressIndex, int((y + 1) * 100 / height), kMappingPhase, cancel);
      if (cancel) return false;
    }
  }
  if (m.OnProgress) m.OnProgress(m.iProgressIndex, 100, kMappingPhase, cancel);
  return true;
}

// After refinement without diffusion: every pixel's colour is in the refined list, whose nearest
// entries the refinement has found.
struct TListedColours {
  const TColourSet* set;
  const uint8_t* entries;
  int Index(int red, int green, int blue) const {
    return entries[set->Position(uint8_t(red), uint8_t(green), uint8_t(blue))];
  }
};

// The tree's lookup answers from a table it never changes, so every thread shares one.
struct TSharedTree {
  const TPaletteTreeLookup* lookup;
  int Index(int red, int green, int blue) const { return lookup->Index(red, green, blue); }
};

}  // namespace

int PaletteDepth(int nColors) {
  int d = 0;
  while ((1 << d) < nColors) ++d;
  return d;
}

void BmpConv24toNHigh(BITMAPINFOHEADER*& pBInfoDst, uint8_t*& pBitsDst, const BITMAPINFOHEADER* pBInfoSrc,
                      const uint8_t* pBitsSrc, int nColors, uint8_t cpType, bool bDither, bool bNearest, bool bTrans,
                      const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, const TColorRef* pFixedColors,
                      int nFixedColors, int iProgressIndex, TProgressCallback OnProgress,
                      const TReductionQuality& quality, TPaletteSplitCache* splits) {
  if (pBInfoDst || pBitsDst || !pBInfoSrc || !pBitsSrc) ParameterError();
  if (pBInfoSrc->biBitCount != 24) throw EUserError("BmpConv24toNHigh: biBitCount <> 24");
  if (nColors < 2 || nColors > 256 || pBInfoSrc->biWidth <= 0 || pBInfoSrc->biHeight <= 0 || (bTrans && !pMask) ||
      nFixedColors < 0)
    ParameterError();
  const int depth = PaletteDepth(nColors);
  const size_t stride8 = BmpRowStride(pBInfoSrc->biWidth, 8);
  const size_t imageSize = stride8 * size_t(pBInfoSrc->biHeight);
  if (imageSize > UINT32_MAX) RaiseOutOfMemory();

  TGlobalBlock headerBlock(kHeaderBlockSize, GPTR);
  auto* header = headerBlock.as<BITMAPINFOHEADER>();
  std::memcpy(header, pBInfoSrc, sizeof(BITMAPINFOHEADER));
  header->biBitCount = 8;
  TGlobalBlock pixelBlock(imageSize, GPTR);
  RGBQUAD* palette = BmpColorTable(header);

  // Palette: the picture's own colours when they fit, otherwise the box split.
  TPaletteTree tree;
  std::shared_ptr<const TColourSet> listed;  // the refined colours and their entries, when known
  std::vector<uint8_t> listedEntries;
  int pictureColors = 0;
  const int allowance = bTrans ? nColors - 1 : nColors;
  if (pFixedColors && nFixedColors <= allowance) {
    for (int i = 0; i < nFixedColors; ++i) palette[i] = EntryOf(pFixedColors[i]);
    pictureColors = nFixedColors;
    if (bTrans) palette[pictureColors] = EntryOf(colTrans);
    bNearest = true;
  } else {
    bool cancel = false;
    const uint8_t* mask = bTrans ? pMask : nullptr;
    const bool refine = quality.refineIterations > 0;
    std::unique_ptr<TPaletteSplits> own;
    if (!splits) own = std::make_unique<TPaletteSplits>(pBInfoSrc, pBitsSrc, mask, iMaskStride, cpType, refine);
    TPaletteSplits& levels = splits ? splits->Splits(pBInfoSrc, pBitsSrc, mask, iMaskStride, cpType, refine) : *own;
    if (quality.exactCount && (nColors & (nColors - 1)) != 0)
      levels.ExactPalette(allowance, pictureColors, palette, tree, OnProgress, bTrans, colTrans, iProgressIndex,
                          cancel);
    else
      levels.Palette(depth, pictureColors, palette, tree, OnProgress, bTrans, colTrans, iProgressIndex, cancel);
    if (cancel) return;
    if (refine && pictureColors > 0) {
      const auto colours = levels.Colours();
      // The split leaves entries unused where its boxes hold one colour each; the refinement
      // fills every entry the count allows when the picture has that many colours. A copy of
      // entry 0 is never nearest, so the refinement seeds it where the pixels are served worst.
      const int filled = int(std::min<size_t>(size_t(allowance), colours->size()));
      if (filled > pictureColors) {
        if (bTrans) palette[filled] = palette[pictureColors];
        for (int i = pictureColors; i < filled; ++i) palette[i] = palette[0];
        pictureColors = filled;
      }
      if (!bDither) {
        listed = levels.ColourSet();
        listedEntries.resize(colours->size());
      }
      if (!RefinePalette(colours->data(), colours->size(), palette, pictureColors, quality.refineIterations,
                         iProgressIndex, OnProgress, 0, listed ? listedEntries.data() : nullptr))
        return;
      bNearest = true;  // the tree no longer matches the moved entries
    }
  }

  header->biClrImportant = 0;
  header->biClrUsed = uint32_t(pictureColors);
  header->biCompression = BI_RGB;
  header->biSizeImage = uint32_t(imageSize);

  int32_t limits[256];
  const bool clamped = bDither && quality.ditherMode != TDitherMode::Classic;
  const bool fine = quality.ditherMode == TDitherMode::Fine;
  if (clamped)
    ClampedDiffusionLimits(palette, pictureColors, limits, fine ? kQuarterDistance : kHalfDistance);
  const TMapping m{pBInfoSrc, pBitsSrc, pixelBlock.as<uint8_t>(), palette, pictureColors, bDither,
                   clamped ? limits : nullptr, clamped && fine ? kFineDamping : 0, bTrans, pMask, iMaskStride,
                   iProgressIndex, OnProgress};
  bool done;
  // Without any opaque pixel there is no tree; no pixel asks for an entry then.
  if (listed) {
    done = MapPixels(m, [&] { return std::make_unique<TListedColours>(TListedColours{listed.get(), listedEntries.data()}); });
  } else if (bNearest || pictureColors == 0) {
    done = MapPixels(m, [&] { return std::make_unique<TNearestPalette>(palette, pictureColors); });
  } else {
    const TPaletteTreeLookup lookup(tree);
    done = MapPixels(m, [&] { return std::make_unique<TSharedTree>(TSharedTree{&lookup}); });
  }
  if (!done) return;

  if (bTrans) {
    header->biClrUsed = uint32_t(pictureColors + 1);
    std::swap(palette[0], palette[pictureColors]);
  }
  pBInfoDst = static_cast<BITMAPINFOHEADER*>(headerBlock.release());
  pBitsDst = static_cast<uint8_t*>(pixelBlock.release());
}
