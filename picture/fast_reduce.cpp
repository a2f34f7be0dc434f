/*
 * Maps 24-bit pixels to palette indices through one histogram block that the stages share.
 * CountPixels fills it, TMedianCut sorts the occupied cells into boxes and writes both the palette
 * and each cell's index, and the diffusion pass reads those indices instead of searching the
 * palette for every pixel. The stages must run in that order, since each relies on what the one
 * before left in the histogram. FastReduce drives them and swaps the caller's blocks.
 */
#include "picture/fast_reduce.h"

#include <cstring>
#include <string>

#include "picture/error_diffusion.h"
#include "picture/nearest_colour.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

constexpr int kCells = 32 * 64 * 32;
constexpr size_t kHeaderBlockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
// Zero is a valid palette index, so a zeroed field cannot mark a cell as unassigned.
constexpr int32_t kNoIndex = -1;

// Red 200, green 100, blue 50 give 25 << 11 | 25 << 5 | 6 = 52006.
inline int CellOf(int red, int green, int blue) { return (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3); }

// The 32 x 64 x 32 histogram: per cell the sums of the bits below the cell's resolution and the
// pixel count, then the cell's colour and, once known, its palette index.
struct THistogram {
  int64_t sum[kCells][3];  // red, green, blue
  int64_t count[kCells];
  uint8_t colour[kCells][3];
  int32_t index[kCells];
};

// Adds to the sums and counts, so the histogram must arrive zeroed. A cell's colour is its base
// plus the truncated mean of the low bits and therefore stays inside the cell: reds 9 and 12 share
// base 8, their low bits 1 and 4 average to 2, and the result is 10.
void CountPixels(const BITMAPINFOHEADER* header, const uint8_t* bits, THistogram& h) {
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  const size_t stride = BmpRowStride(header->biWidth, 24);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* p = bits + y * stride;
    for (size_t x = 0; x < width; ++x, p += 3) {
      int cell = CellOf(p[2], p[1], p[0]);
      h.sum[cell][0] += p[2] & 7;
      h.sum[cell][1] += p[1] & 3;
      h.sum[cell][2] += p[0] & 7;
      ++h.count[cell];
    }
  }
  for (int cell = 0; cell < kCells; ++cell) {
    const int base[3] = {(cell >> 11) * 8, (cell >> 5 & 63) * 4, (cell & 31) * 8};
    // Cells without pixels need a colour too, because diffused errors can carry a pixel into them.
    const int centre[3] = {4, 2, 4};
    for (int c = 0; c < 3; ++c)
      h.colour[cell][c] = uint8_t(base[c] + (h.count[cell] ? int(h.sum[cell][c] / h.count[cell]) : centre[c]));
    h.index[cell] = kNoIndex;
  }
}

// Weighted median cut over the occupied cells; each box at the depth limit becomes an entry.
struct TMedianCut {
  THistogram& h;
  int32_t* cells;
  RGBQUAD* palette;
  int maxDepth;
  int entries = 0;

  // Sum of count * value of a channel over a box: exact in 64 bits for any picture we can hold.
  void Cut(size_t start, size_t end, int depth) {
    // An empty box makes no entry, so the palette may hold fewer than 2^maxDepth colours.
    if (start == end) return;
    int64_t weight = 0, weighted[3] = {0, 0, 0};
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = start; i < end; ++i) {
      int cell = cells[i];
      weight += h.count[cell];
      for (int c = 0; c < 3; ++c) {
        int v = h.colour[cell][c];
        weighted[c] += h.count[cell] * v;
        if (v < lo[c]) lo[c] = v;
        if (v > hi[c]) hi[c] = v;
      }
    }
    if (depth == maxDepth) {
      RGBQUAD& e = palette[entries];
      e = RGBQUAD{RoundHalfEven(weighted[2], weight), RoundHalfEven(weighted[1], weight),
                  RoundHalfEven(weighted[0], weight), 0};
      for (size_t i = start; i < end; ++i) h.index[cells[i]] = entries;
      ++entries;
      return;
    }
    const int range[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    // The widest unweighted range wins; ties go to red, then green.
    int c = (range[0] >= range[1] && range[0] >= range[2]) ? 0 : (range[1] >= range[2] ? 1 : 2);
    // A value is at most the weighted mean weighted[c] / weight exactly when value * weight <= weighted[c].
    auto low = [&](size_t i) { return int64_t(h.colour[cells[i]][c]) * weight <= weighted[c]; };
    // When the scans stop apart, cells[i] is high and cells[j - 1] is low, so the swap lets both
    // move on. With three pixels at 10 and one at 30, weight is 4 and the sum 60: 40 <= 60 goes
    // low, 120 goes high. The smallest value never exceeds the mean, so only the high part can be
    // empty.
    size_t i = start, j = end;
    do {
      while (i < j && low(i)) ++i;
      while (i < j && !low(j - 1)) --j;
      if (i != j) std::swap(cells[i], cells[j - 1]);
    } while (i < j);
    Cut(start, i, depth + 1);
    Cut(i, end, depth + 1);
  }

  // An exact half goes to the even neighbour: 5 / 2 gives 2, 7 / 2 gives 4. den must be positive,
  // which occupied cells guarantee.
  static uint8_t RoundHalfEven(int64_t num, int64_t den) {
    int64_t q = num / den, twice = 2 * (num % den);
    if (twice > den || (twice == den && (q & 1))) ++q;
    return uint8_t(q);
  }
};

void FastReduce(BITMAPINFOHEADER*& header, uint8_t*& bits, int depth, const std::string& name) {
  if (header->biBitCount != 24) throw EUserError(name + kFastReduceBitCountText);
  if (header->biWidth <= 0 || header->biHeight <= 0) throw EUserError(name + ": Invalid picture size");
  // Only the header's own fields are carried over, as the colour table is cleared below. The
  // caller's pointer changes here, so other copies of it become stale.
  if (GlobalSizeV(header) < kHeaderBlockSize) {
    auto* larger = static_cast<BITMAPINFOHEADER*>(GlobalAllocV(GPTR, kHeaderBlockSize));
    std::memcpy(larger, header, sizeof(BITMAPINFOHEADER));
    GlobalFreeV(header);
    header = larger;
  }
  RGBQUAD* palette = BmpColorTable(header);
  std::memset(palette, 0, 256 * sizeof(RGBQUAD));

  TGlobalBlock histogramBlock(sizeof(THistogram), GPTR);
  THistogram& h = *histogramBlock.as<THistogram>();
  CountPixels(header, bits, h);
  TGlobalBlock cellBlock(kCells * sizeof(int32_t));
  int32_t* cells = cellBlock.as<int32_t>();
  size_t occupied = 0;
  for (int cell = 0; cell < kCells; ++cell)
    if (h.count[cell]) cells[occupied++] = cell;
  TMedianCut cut{h, cells, palette, depth};
  cut.Cut(0, occupied, 0);
  header->biClrUsed = uint32_t(cut.entries);
  header->biClrImportant = 0;

  TNearestPalette nearest(palette, cut.entries);
  // A cut of depth 4 yields at most 16 entries, so each index fits in four bits.
  const int outDepth = depth == 8 ? 8 : 4;
  const size_t width = size_t(header->biWidth), height = size_t(header->biHeight);
  const size_t stride24 = BmpRowStride(header->biWidth, 24), strideOut = BmpRowStride(header->biWidth, outDepth);
  TGlobalBlock out(strideOut * height, GPTR);
  TDiffusionRows rows(width, palette);
  // Rows go in pairs, with the last one alone when the height is odd. Diffusion counts rows from
  // 1, so the first reads error row 0, still zero from allocation.
  for (size_t y = 0; y < height; y += 2) {
    const int count = y + 1 < height ? 2 : 1;
    const uint8_t* pixels[2] = {bits + y * stride24, count == 2 ? bits + (y + 1) * stride24 : nullptr};
    uint8_t* dst[2] = {out.as<uint8_t>() + y * strideOut, count == 2 ? out.as<uint8_t>() + (y + 1) * strideOut : nullptr};
    rows.DiffuseRows(y + 1, count, pixels, [&](int k, size_t x, int32_t r, int32_t g, int32_t b) {
      auto clampTo = [](int32_t v, int top) { return v < 0 ? 0 : (v > top ? top : v); };
      // Accumulators count 1/256 steps, so 2048 spans the 8 values of a red or blue cell and 1024
      // the 4 of a green one. Errors can push them out of range: a red of 300 is 76800, and 76800
      // / 2048 = 37 is cut to 31.
      int cell = clampTo(r / 2048, 31) << 11 | clampTo(g / 1024, 63) << 5 | clampTo(b / 2048, 31);
      int32_t& index = h.index[cell];
      // The reference stores the answer in the histogram, so a cell the cut left unassigned is
      // searched once.
      if (index == kNoIndex) index = nearest.Index(h.colour[cell][0], h.colour[cell][1], h.colour[cell][2]);
      // Packed pixels are ORed in, which needs the zeroed output block: indices 3 and 10 make
      // 0x3A.
      if (outDepth == 8)
        dst[k][x] = uint8_t(index);
      else
        dst[k][x >> 1] |= uint8_t((x & 1) ? index : index << 4);
      return index;
    });
  }
  header->biBitCount = uint16_t(outDepth);
  header->biCompression = BI_RGB;
  header->biSizeImage = uint32_t(strideOut * height);
  // The diffusion reads the old pixels to the last row, so they are freed only now; release hands
  // the new block to the caller.
  GlobalFreeV(bits);
  bits = static_cast<uint8_t*>(out.release());
}

}  // namespace

void BmpConv24to8C(BITMAPINFOHEADER*& header, uint8_t*& bits) { FastReduce(header, bits, 8, "BmpConv24to8C"); }

void BmpConv24to4B(BITMAPINFOHEADER*& header, uint8_t*& bits) { FastReduce(header, bits, 4, "BmpConv24to4B"); }
