#include "picture/palette_refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/colour_reduction.h"
#include "picture/colour_set.h"
#include "picture/palette_construction.h"
#include "picture/diffusion_limit.h"
#include "picture/error_diffusion.h"
#include "picture/nearest_colour.h"
#include "picture/rec_picture.h"
#include "reduction_fixture.h"

namespace {

// Squared error of a reduction's opaque pixels against the picture.
uint64_t SquaredError(const TRefPicture& pic, const TRefResult& r) {
  uint64_t sum = 0;
  for (size_t i = 0; i < r.indices.size(); ++i) {
    if (!pic.mask.empty() && pic.mask[i]) continue;
    const RGBQUAD& q = r.palette[r.indices[i]];
    const uint8_t* p = &pic.bgr[3 * i];
    const int d[3] = {p[0] - q.rgbBlue, p[1] - q.rgbGreen, p[2] - q.rgbRed};
    for (int c : d) sum += uint64_t(c * c);
  }
  return sum;
}

std::vector<TRefPicture> Pictures() {
  std::mt19937 rng(77);
  std::vector<TRefPicture> pics = {PhotoLikePicture(97, 61, 5), PhotoLikePicture(40, 200, 9),
                                   RandomPicture(rng, 53, 47, 0), RandomPicture(rng, 64, 32, 700)};
  TRefPicture masked = PhotoLikePicture(80, 50, 13);
  RandomMask(rng, masked, 30);
  pics.push_back(masked);
  return pics;
}

bool Same(const TRefResult& a, const TRefResult& b) {
  return a.clrUsed == b.clrUsed && a.indices == b.indices &&
         std::memcmp(a.palette.data(), b.palette.data(), 256 * sizeof(RGBQUAD)) == 0;
}

// No refinement and the classic diffusion are the plain reduction, byte for byte, whatever else is
// asked; the clamped and fine modes change nothing without diffusion.
TEST(RefinedReduction, WithoutRefinementEqualsThePlainModel) {
  for (const TRefPicture& pic : Pictures())
    for (int variant = 0; variant < 8; ++variant) {
      TRefOptions opt;
      opt.nColors = variant & 1 ? 16 : 256;
      opt.dither = variant & 2;
      opt.trans = variant & 4;
      opt.colTrans = 0x123456;
      if (opt.trans == pic.mask.empty()) continue;  // transparency exactly for the masked picture
      TRefResult classic, clampedOff;
      ASSERT_TRUE(EngineReduce(pic, opt, classic, {}, {0, TDitherMode::Classic}));
      EXPECT_TRUE(Same(classic, RefReduce(pic, opt))) << "variant " << variant;
      if (!opt.dither)
        for (TDitherMode mode : {TDitherMode::Clamped, TDitherMode::Fine}) {
          ASSERT_TRUE(EngineReduce(pic, opt, clampedOff, {}, {0, mode}));
          EXPECT_TRUE(Same(classic, clampedOff)) << "variant " << variant;
        }
    }
}

// Any number of iterations (with the swaps between them) keeps or lowers the squared error of the
// plain reduction, and lowers it from 16 colours on; the colour count and the transparent entry
// stay where the plain reduction put them.
TEST(RefinedReduction, ErrorNeverGrowsOverThePlainReduction) {
  for (const TRefPicture& pic : Pictures())
    for (int colours : {2, 16, 64, 256}) {
      TRefOptions opt;
      opt.nColors = colours;
      opt.trans = !pic.mask.empty();
      opt.colTrans = 0xABCDEF;
      TRefResult plain;
      ASSERT_TRUE(EngineReduce(pic, opt, plain));
      uint64_t previous = SquaredError(pic, plain);
      const uint64_t first = previous;
      for (int n : {1, 6}) {
        TRefResult refined;
        ASSERT_TRUE(EngineReduce(pic, opt, refined, {}, {n, TDitherMode::Classic}));
        const uint64_t error = SquaredError(pic, refined);
        EXPECT_LE(error, first) << colours << " colours, " << n << " iterations";
        previous = error;
        EXPECT_EQ(refined.clrUsed, plain.clrUsed);
        if (opt.trans) {
          EXPECT_EQ(std::memcmp(&refined.palette[0], &plain.palette[0], 4), 0);
          for (size_t i = 0; i < pic.mask.size(); ++i) ASSERT_EQ(refined.indices[i] == 0, pic.mask[i] != 0);
        }
      }
      if (colours >= 16) {
        EXPECT_LT(previous, first) << colours << " colours";
      }
    }
}

// An entry no pixel chooses takes the colour of the worst-served pixels; the others move to the
// rounded means of their pixels.
TEST(RefinePalette, EmptyEntryTakesTheWorstServedColour) {
  TrecPicture pic{};
  RecPictureCreate(pic, {}, 5, 1, 24, false);
  const uint8_t pixels[5][3] = {{10, 10, 10}, {12, 10, 10}, {100, 100, 100}, {250, 0, 0}, {100, 100, 100}};
  for (int x = 0; x < 5; ++x) std::memcpy(BmpPixelAddress(pic.pBIHeader, pic.pBits, x, 0), pixels[x], 3);
  RGBQUAD palette[256] = {};
  palette[0] = palette[1] = RGBQUAD{10, 10, 10, 0};  // entry 1 is a copy: never nearest
  palette[2] = RGBQUAD{90, 90, 90, 0};
  palette[3] = RGBQUAD{7, 7, 7, 0};  // the transparent entry, outside the refined range
  ASSERT_TRUE(RefinePalette(pic.pBIHeader, pic.pBits, nullptr, 0, palette, 3, 1, 0, {}));
  // Entry 2 serves (100, 100, 100) twice and (250, 0, 0) once (blue, green, red); the latter is
  // farthest from the new means.
  const RGBQUAD want[4] = {{11, 10, 10, 0}, {250, 0, 0, 0}, {150, 67, 67, 0}, {7, 7, 7, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&palette[i], &want[i], 4), 0) << "entry " << i;
  RecPictureFree(pic);
}

// Lloyd iterations alone keep three entries in a tight cluster and one for a wide one, where
// each entry stays the mean of its pixels; the swaps merge two of the tight cluster's entries and
// split the wide cluster, twice, which lowers the error.
TEST(RefinePalette, SwapsMoveAnEntryToWhereItIsNeeded) {
  TrecPicture pic{};
  TPictureGuard guard(pic);
  constexpr int kWidth = 64, kHeight = 16;
  RecPictureCreate(pic, {}, kWidth, kHeight, 24, false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y);
      if (y < kHeight / 2) {  // the tight cluster: grey 16 .. 23, 512 pixels
        p[0] = p[1] = p[2] = uint8_t(16 + x % 8);
      } else {  // the wide one: red 0 .. 252 in steps of 4, green and blue 200
        p[0] = p[1] = 200;
        p[2] = uint8_t(4 * x);
      }
    }
  RGBQUAD palette[256] = {};
  palette[0] = RGBQUAD{17, 17, 17, 0};
  palette[1] = RGBQUAD{19, 19, 19, 0};
  palette[2] = RGBQUAD{22, 22, 22, 0};
  palette[3] = RGBQUAD{200, 200, 126, 0};
  ASSERT_TRUE(RefinePalette(pic.pBIHeader, pic.pBits, nullptr, 0, palette, 4, 5, 0, {}));
  int wide = 0;
  for (int i = 0; i < 4; ++i) wide += palette[i].rgbBlue == 200;
  EXPECT_EQ(wide, 3);  // the best four: one for the tight cluster, three for the wide one
}

// One iteration is at least as good as the plain Lloyd step promises: no larger error than that of
// the old nearest-colour mapping (the mapping stage's rule) with every entry at the rounded mean of
// its pixels.
TEST(RefinePalette, OneIterationKeepsTheLloydStepsBound) {
  for (int colours : {8, 64, 256}) {
    const TRefPicture pic = PhotoLikePicture(150, 100, uint32_t(colours));
    TRefOptions opt;
    opt.nColors = colours;
    const TRefResult plain = RefReduce(pic, opt);
    TNearestPalette nearest(plain.palette.data(), plain.clrUsed);
    std::vector<int> mapped;
    uint64_t sum[256][3] = {}, count[256] = {};
    for (size_t i = 0; i < pic.bgr.size(); i += 3) {
      const uint8_t* p = &pic.bgr[i];
      mapped.push_back(nearest.Index(p[2], p[1], p[0]));
      for (int c = 0; c < 3; ++c) sum[mapped.back()][c] += p[c];
      ++count[mapped.back()];
    }
    uint64_t bound = 0;
    for (size_t i = 0; i < pic.bgr.size(); i += 3)
      for (int c = 0; c < 3; ++c) {
        const uint64_t n = count[mapped[i / 3]];
        const int mean = int((2 * sum[mapped[i / 3]][c] + n) / (2 * n));
        bound += uint64_t((pic.bgr[i + size_t(c)] - mean) * (pic.bgr[i + size_t(c)] - mean));
      }
    TEnginePicture e(pic);
    TRefResult refined = plain;
    ASSERT_TRUE(RefinePalette(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, refined.palette.data(),
                              plain.clrUsed, 1, 0, {}));
    TNearestPalette after(refined.palette.data(), plain.clrUsed);
    for (size_t i = 0; i < pic.bgr.size(); i += 3)
      refined.indices[i / 3] = uint8_t(after.Index(pic.bgr[i + 2], pic.bgr[i + 1], pic.bgr[i]));
    EXPECT_LE(SquaredError(pic, refined), bound) << colours << " colours";
    EXPECT_LT(SquaredError(pic, refined), SquaredError(pic, plain)) << colours << " colours";
  }
}

// The parts of the colour list give the same palette on one thread and on many.
TEST(RefinePalette, SameResultOnAnyNumberOfThreads) {
  TEnginePicture e(PhotoLikePicture(700, 600, 21));
  std::vector<RGBQUAD> start(256);
  for (int i = 0; i < 256; ++i) start[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  std::vector<RGBQUAD> one = start, many = start, three = start;
  ASSERT_TRUE(RefinePalette(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, one.data(), 256, 4, 0, {}, 1));
  ASSERT_TRUE(RefinePalette(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, many.data(), 256, 4, 0, {}, 0));
  ASSERT_TRUE(RefinePalette(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, three.data(), 256, 4, 0, {}, 3));
  EXPECT_EQ(std::memcmp(one.data(), many.data(), 1024), 0);
  EXPECT_EQ(std::memcmp(one.data(), three.data(), 1024), 0);
  EXPECT_NE(std::memcmp(one.data(), start.data(), 1024), 0);
}

// The refined reduction of a picture large enough for the split to work on its colour list (kept
// for the iterations) gives the palette that the iterations give from the pixels themselves, with
// or without shared split levels; the order of the colours does not matter.
TEST(RefinedReduction, TheSplitsColourListGivesThePixelsPalette) {
  const TRefPicture pic = PhotoLikePicture(700, 600, 23);
  TEnginePicture e(pic);
  TRefOptions opt;
  opt.nColors = 64;
  TReductionQuality quality;
  quality.refineIterations = 3;
  TRefResult alone, shared;
  TPaletteSplitCache cache;
  ASSERT_TRUE(EngineReduce(e, pic, opt, alone, {}, quality));
  ASSERT_TRUE(EngineReduce(e, pic, opt, shared, {}, quality, &cache));
  EXPECT_TRUE(Same(alone, shared));

  RGBQUAD fromPixels[256];
  TPaletteTree tree;
  int n = 0;
  bool cancel = false;
  GetReducedColorsHigh(e.picture.pBIHeader, e.picture.pBits, n, fromPixels, tree, 6, TProgressCallback{}, kCutRange,
                       false, nullptr, 0, 0, 0, cancel);
  RGBQUAD fromReversed[256];
  std::memcpy(fromReversed, fromPixels, sizeof fromPixels);
  ASSERT_TRUE(RefinePalette(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, fromPixels, n, 3, 0, {}));
  EXPECT_EQ(std::memcmp(fromPixels, alone.palette.data(), size_t(n) * sizeof(RGBQUAD)), 0);

  TColourSet set;
  std::vector<TWeightedColour> colours(set.Mark(e.picture.pBIHeader, e.picture.pBits, nullptr, 0));
  ASSERT_LE(colours.size(), 700u * 600u / 2);  // the split works on the list
  set.List(e.picture.pBIHeader, e.picture.pBits, nullptr, 0, colours.data());
  std::reverse(colours.begin(), colours.end());
  ASSERT_TRUE(RefinePalette(colours.data(), colours.size(), fromReversed, n, 3, 0, {}));
  EXPECT_EQ(std::memcmp(fromReversed, fromPixels, size_t(n) * sizeof(RGBQUAD)), 0);
}

// A picture of many colours is refined on coarse cells and settled on its own colours: written
// without diffusion, every entry is the rounded mean of the pixels written with it (the last mean
// step), with or without a mask, and the error is below the plain reduction's.
TEST(RefinedReduction, ManyColoursSettleOnThePixelsWrittenWithEachEntry) {
  std::mt19937 rng(5);
  TRefPicture masked = PhotoLikePicture(400, 300, 31);
  RandomMask(rng, masked, 20);
  for (const TRefPicture& pic : {PhotoLikePicture(400, 300, 31), masked}) {
    TEnginePicture e(pic);
    TColourSet set;
    ASSERT_GT(set.Mark(e.picture.pBIHeader, e.picture.pBits, e.MaskTopLeft(), e.MaskStride()), size_t(1) << 15);
    for (int colours : {16, 256}) {
      TRefOptions opt;
      opt.nColors = colours;
      opt.trans = !pic.mask.empty();
      TRefResult plain, refined;
      ASSERT_TRUE(EngineReduce(e, pic, opt, plain));
      ASSERT_TRUE(EngineReduce(e, pic, opt, refined, {}, {5, TDitherMode::Classic}));
      EXPECT_LT(SquaredError(pic, refined), SquaredError(pic, plain)) << colours << " colours";
      std::vector<std::array<uint64_t, 4>> sums(256);
      for (size_t i = 0; i < refined.indices.size(); ++i) {
        if (!pic.mask.empty() && pic.mask[i]) continue;
        std::array<uint64_t, 4>& s = sums[refined.indices[i]];
        for (int c = 0; c < 3; ++c) s[size_t(c)] += pic.bgr[3 * i + size_t(c)];
        ++s[3];
      }
      for (size_t k = 0; k < 256; ++k) {
        const uint64_t n = sums[k][3];
        if (n == 0 || (opt.trans && k == 0)) continue;
        const uint8_t* q = &refined.palette[k].rgbBlue;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(q[c], (2 * sums[k][size_t(c)] + n) / (2 * n)) << colours << " colours, entry " << k;
      }
    }
  }
}

// A grey picture whose split leaves entries unused (a few levels hold nearly every pixel, so
// boxes of one level stop splitting): refined, it takes every entry the count allows, each pixel
// its nearest, with less error; with transparency the transparent entry stays entry 0.
TEST(RefinedReduction, GreyPictureTakesEveryEntryTheCountAllows) {
  TRefPicture pic;
  pic.width = 200;
  pic.height = 60;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const int v = x < 80 ? 3 * x : 30 * (x % 8);  // 80 levels once a row, eight of them often
      pic.bgr.insert(pic.bgr.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    }
  std::mt19937 rng(9);
  TRefPicture masked = pic;
  RandomMask(rng, masked, 10);
  for (const TRefPicture& p : {pic, masked}) {
    TRefOptions opt;
    opt.nColors = 64;
    opt.trans = !p.mask.empty();
    TRefResult plain, refined;
    ASSERT_TRUE(EngineReduce(p, opt, plain));
    ASSERT_LT(plain.clrUsed, 64);  // the split's own count
    ASSERT_TRUE(EngineReduce(p, opt, refined, {}, {5, TDitherMode::Classic}));
    EXPECT_EQ(refined.clrUsed, 64);
    EXPECT_LT(SquaredError(p, refined), SquaredError(p, plain));
    const int first = opt.trans ? 1 : 0;
    for (size_t i = 0; i < refined.indices.size(); ++i) {
      if (opt.trans) {
        ASSERT_EQ(refined.indices[i] == 0, p.mask[i] != 0);
        if (p.mask[i]) continue;
      }
      const int v = p.bgr[3 * i], own = std::abs(v - refined.palette[refined.indices[i]].rgbRed);
      for (int k = first; k < refined.clrUsed; ++k) ASSERT_LE(own, std::abs(v - refined.palette[k].rgbRed));
    }
  }
}

struct TProgressLog {
  std::vector<std::string> phases;
  int cancelAt = -1;
  void Report(int, int, const std::string& phase, bool& cancel) {
    phases.push_back(phase);
    if (int(phases.size()) == cancelAt) cancel = true;
  }
};

// A cancel between iterations leaves no picture.
TEST(RefinedReduction, CancelWhileRefiningLeavesNoPicture) {
  const TRefPicture pic = PhotoLikePicture(60, 40, 3);
  TRefOptions opt;
  opt.nColors = 16;
  TProgressLog log;
  TRefResult out;
  ASSERT_TRUE(EngineReduce(pic, opt, out, TProgressCallback::Of<TProgressLog, &TProgressLog::Report>(log), {3}));
  const auto refining = std::count(log.phases.begin(), log.phases.end(), "パレット調整中");
  EXPECT_GE(refining, 1);
  EXPECT_LE(refining, 6);  // up to three iterations before the swaps and three after
  const auto firstRefining = std::find(log.phases.begin(), log.phases.end(), "パレット調整中") - log.phases.begin();
  TProgressLog cancelling;
  cancelling.cancelAt = int(firstRefining) + 1;
  EXPECT_FALSE(
      EngineReduce(pic, opt, out, TProgressCallback::Of<TProgressLog, &TProgressLog::Report>(cancelling), {3}));
}

TEST(ClampedDiffusionLimits, HalfTheDistanceToTheNearestOtherColour) {
  RGBQUAD palette[256] = {};
  palette[0] = {0, 0, 0, 0};
  palette[1] = {0, 0, 10, 0};
  palette[2] = {0, 0, 10, 0};  // a copy does not count as a neighbour
  palette[3] = {100, 100, 100, 0};
  int32_t limits[256];
  ClampedDiffusionLimits(palette, 4, limits);
  // 90, 100, 100 from entry 1: the distance 167.6 is taken as 167.
  EXPECT_EQ(limits[0], 1280);
  EXPECT_EQ(limits[1], 1280);
  EXPECT_EQ(limits[2], 1280);
  EXPECT_EQ(limits[3], 128 * 167);
  EXPECT_EQ(limits[4], 0);
  ClampedDiffusionLimits(palette, 4, limits, kQuarterDistance);  // the fine diffusion's
  EXPECT_EQ(limits[0], 640);
  EXPECT_EQ(limits[3], 64 * 167);
  ClampedDiffusionLimits(palette, 1, limits);
  EXPECT_EQ(limits[0], 0);
}

// On a gradient between few palette colours, the clamped and fine diffusions' accumulated value
// never strays from the pixel by more than the largest bound (half of each pixel's incoming error
// comes from the left, half from the row above, each share of a bounded error); the classic
// diffusion strays further.
TEST(ClampedDiffusion, CarriedErrorStaysWithinTheBoundOnAGradient) {
  const size_t width = 256, height = 24;
  std::vector<uint8_t> picture(width * height * 3);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = &picture[3 * (y * width + x)];
      p[0] = uint8_t(x);
      p[1] = uint8_t(255 - x);
      p[2] = uint8_t((x + 8 * y) & 255);
    }
  RGBQUAD palette[256] = {};
  const int count = 5;
  for (int i = 0; i < count; ++i) palette[i] = RGBQUAD{uint8_t(i * 60), uint8_t(255 - i * 60), uint8_t(i * 50), 0};
  int32_t limits[256];
  for (int32_t share : {kHalfDistance, kQuarterDistance}) {
  ClampedDiffusionLimits(palette, count, limits, share);
  const int32_t bound = *std::max_element(limits, limits + count);
  auto largestStray = [&](bool clamped) {
    TDiffusionRows rows(width, palette);
    rows.SetErrorLimits(clamped ? limits : nullptr);
    TNearestPalette nearest(palette, count);
    int32_t stray = 0;
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* row = &picture[3 * y * width];
      rows.DiffuseRows(y + 1, 1, &row, [&](int, size_t x, int32_t r, int32_t g, int32_t b) {
        const uint8_t* p = row + 3 * x;
        stray = std::max({stray, std::abs(r - 256 * p[2]), std::abs(g - 256 * p[1]), std::abs(b - 256 * p[0])});
        return nearest.Index(DiffusedValue(r), DiffusedValue(g), DiffusedValue(b));
      });
    }
    return stray;
  };
  EXPECT_LE(largestStray(true), bound) << share;
  EXPECT_GT(largestStray(false), bound) << share;
  }
}

// The fine diffusion's bound shrinks with the picture's activity: in a busy texture (neighbours
// differing by more than the palette's spacing) every pixel takes its nearest colour, as without
// diffusion, while a flat area between two colours is still broken up into both of them. Without
// the damping the texture's pixels stray from their nearest colours.
TEST(FineDiffusion, FadesWhereThePictureIsBusy) {
  const size_t width = 64, height = 16;
  RGBQUAD palette[256] = {};
  const int count = 16;
  for (int i = 0; i < count; ++i) palette[i] = RGBQUAD{uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i), 0};
  int32_t limits[256];
  ClampedDiffusionLimits(palette, count, limits, kQuarterDistance);
  std::mt19937 rng(5);
  std::vector<uint8_t> picture(width * height * 3);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      // Left half flat at 8, between the entries 0 and 17; right half alternating dark and light.
      const int v = x < width / 2 ? 8 : int((x + y) % 2 ? 40 + rng() % 20 : 100 + rng() % 20);
      std::fill_n(&picture[3 * (y * width + x)], 3, uint8_t(v));
    }
  TNearestPalette nearest(palette, count);
  auto strays = [&](int32_t damping, std::vector<int>& flatIndices) {
    TDiffusionRows rows(width, palette);
    rows.SetErrorLimits(limits, damping);
    int busyStrays = 0;
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* row = &picture[3 * y * width];
      rows.DiffuseRows(y + 1, 1, &row, [&](int, size_t x, int32_t r, int32_t g, int32_t b) {
        const int index = nearest.Index(DiffusedValue(r), DiffusedValue(g), DiffusedValue(b));
        const uint8_t v = row[3 * x];
        if (x >= width / 2 + 1 && x + 1 < width) busyStrays += index != nearest.Index(v, v, v);
        if (x < width / 2 - 1) flatIndices.push_back(index);
        return index;
      });
    }
    return busyStrays;
  };
  std::vector<int> flat, flatUndamped;
  EXPECT_EQ(strays(kFineDamping, flat), 0);
  EXPECT_GT(strays(0, flatUndamped), 0);
  EXPECT_GT(std::count(flat.begin(), flat.end(), 0), 0);
  EXPECT_GT(std::count(flat.begin(), flat.end(), 1), 0);
}

}  // namespace
