#include "picture/colour_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "picture/colour_set.h"
#include "picture/palette_construction.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"
#include "reduction_fixture.h"

namespace {

bool SameResult(const TRefResult& a, const TRefResult& b, std::string& why) {
  if (a.clrUsed != b.clrUsed) {
    why = "clrUsed " + std::to_string(a.clrUsed) + " vs " + std::to_string(b.clrUsed);
    return false;
  }
  for (int i = 0; i < 256; ++i)
    if (std::memcmp(&a.palette[i], &b.palette[i], 4) != 0) {
      why = "palette entry " + std::to_string(i);
      return false;
    }
  for (size_t i = 0; i < a.indices.size(); ++i)
    if (a.indices[i] != b.indices[i]) {
      why = "index of pixel " + std::to_string(i);
      return false;
    }
  return true;
}

// Every combination of the options on random pictures gives the plain model's result.
TEST(BmpConv24toNHigh, MatchesThePlainModel) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 60; ++round) {
    int w = 1 + int(rng() % 37), h = 1 + int(rng() % 29);
    int colours = round % 3 == 0 ? 0 : int(1 + rng() % 300);
    TRefPicture pic = round % 5 == 4 ? PhotoLikePicture(w, h, static_cast<uint32_t>(rng())) : RandomPicture(rng, w, h, colours);
    for (int variant = 0; variant < 16; ++variant) {
      TRefOptions opt;
      opt.nColors = 2 + int(rng() % 255);
      opt.cpType = variant & 1;
      opt.dither = variant & 2;
      opt.nearest = variant & 4;
      opt.trans = variant & 8;
      opt.colTrans = rng() & 0xFFFFFF;
      if (opt.trans) RandomMask(rng, pic, int(rng() % 60));
      TRefResult want = RefReduce(pic, opt), got;
      ASSERT_TRUE(EngineReduce(pic, opt, got));
      std::string why;
      ASSERT_TRUE(SameResult(want, got, why)) << "round " << round << " variant " << variant << " n "
                                              << opt.nColors << ": " << why;
    }
  }
}


TRefPicture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  TRefPicture p;
  p.width = w;
  p.height = h;
  p.bgr.resize(size_t(w) * h * 3);
  for (size_t i = 0; i < p.bgr.size(); i += 3) {
    p.bgr[i] = b;
    p.bgr[i + 1] = g;
    p.bgr[i + 2] = r;
  }
  return p;
}

void SetPixel(TRefPicture& p, int x, int y, uint32_t rgb) {
  uint8_t* q = &p.bgr[3 * (size_t(y) * p.width + x)];
  q[0] = uint8_t(rgb);
  q[1] = uint8_t(rgb >> 8);
  q[2] = uint8_t(rgb >> 16);
}

RGBQUAD Quad(uint32_t rgb) { return RGBQUAD{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0}; }
bool operator==(const RGBQUAD& a, const RGBQUAD& b) { return std::memcmp(&a, &b, 4) == 0; }

struct TRecorder {
  struct Report { int index, percent; std::string phase; };
  std::vector<Report> reports;
  std::string cancelPhase;  // cancel on the first report of this phase
  void Report(int Index, int Percent, const std::string& Phase, bool& Cancel) {
    reports.push_back({Index, Percent, std::string(Phase)});
    if (Phase == cancelPhase) Cancel = true;
  }
  TProgressCallback Callback() { return TProgressCallback::Of<TRecorder, &TRecorder::Report>(*this); }
  int Count(const std::string& phase) const {
    int n = 0;
    for (auto& r : reports) n += r.phase == phase;
    return n;
  }
};

// One colour reduced to 4: one entry, every split keeps all pixels low (threshold 256), and the
// palette progress still counts all four leaves up to 100.
TEST(GetReducedColorsHigh, SingleColourGivesOneEntry) {
  TEnginePicture e(Solid(3, 2, 10, 20, 30));
  RGBQUAD palette[256];
  TPaletteTree tree;
  TRecorder rec;
  int n = -1;
  bool cancel = false;
  GetReducedColorsHigh(e.picture.pBIHeader, e.picture.pBits, n, palette, tree, 2, rec.Callback(), kCutRange, false, nullptr, 0,
                       0, 5, cancel);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(palette[0] == Quad(0x0A141E));
  EXPECT_EQ(tree.Nodes[0].Threshold, 256);
  EXPECT_EQ(tree.Nodes[tree.Nodes[0].LowChild].Threshold, 256);
  ASSERT_EQ(rec.reports.size(), 4u);
  EXPECT_EQ(rec.reports.back().percent, 100);
  EXPECT_EQ(rec.reports.back().index, 5);
  EXPECT_EQ(rec.reports.back().phase, "パレット作成中");
}

// Ranges 40, 30, 60 weigh 120 each: the tie goes to red, split at the red mean.
TEST(GetReducedColorsHigh, WeightedSpreadTieChoosesRed) {
  TRefPicture p = Solid(2, 1, 0, 0, 0);
  SetPixel(p, 1, 0, 0x281E3C);
  TEnginePicture e(p);
  RGBQUAD palette[256];
  TPaletteTree tree;
  int n = 0;
  bool cancel = false;
  GetReducedColorsHigh(e.picture.pBIHeader, e.picture.pBits, n, palette, tree, 1, TProgressCallback{}, kCutRange, false, nullptr,
                       0, 0, 0, cancel);
  EXPECT_EQ(tree.Nodes[0].DivideID, 0);
  EXPECT_EQ(tree.Nodes[0].Threshold, 20);
  ASSERT_EQ(n, 2);
  EXPECT_TRUE(palette[0] == Quad(0x281E3C));  // high side first
  EXPECT_TRUE(palette[1] == Quad(0x000000));
}

// A full 256-entry palette with transparency: two sibling entries merge into their average, the last
// entry moves into the freed slot, and the transparent colour ends at index 0 after the swap.
TEST(BmpConv24toNHigh, TransparentSlotMergesTheClosestPair) {
  std::mt19937 rng(7);
  TRefPicture pic = RandomPicture(rng, 64, 64, 0);
  RandomMask(rng, pic, 10);
  TRefOptions full;
  full.nColors = 256;
  // The opaque pixels alone, in one row: the boxes depend only on which colours they hold.
  TRefPicture opaque;
  opaque.height = 1;
  for (size_t i = 0; i < pic.mask.size(); ++i)
    if (!pic.mask[i]) opaque.bgr.insert(opaque.bgr.end(), &pic.bgr[3 * i], &pic.bgr[3 * i + 3]);
  opaque.width = int(opaque.bgr.size() / 3);
  TRefOptions trans = full;
  trans.trans = true;
  trans.colTrans = 0x123456;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, trans, got));
  EXPECT_EQ(got.clrUsed, 256);
  EXPECT_TRUE(got.palette[0] == Quad(0x563412));
  // The palette of the opaque pixels alone, as the construction sees them.
  TEnginePicture e(pic);
  RGBQUAD alone[256];
  TPaletteTree tree;
  int n = 0;
  bool cancel = false;
  GetReducedColorsHigh(e.picture.pBIHeader, e.picture.pBits, n, alone, tree, 8, TProgressCallback{}, kCutRange, true,
                       e.MaskTopLeft(), e.MaskStride(), 0x123456, 0, cancel);
  ASSERT_EQ(n, 255);
  EXPECT_TRUE(alone[255] == Quad(0x563412));
  for (int i = 1; i < 255; ++i) EXPECT_TRUE(got.palette[i] == alone[i]) << i;
  EXPECT_TRUE(got.palette[255] == alone[0]);
  for (size_t i = 0; i < pic.mask.size(); ++i) {
    if (pic.mask[i]) {
      EXPECT_EQ(got.indices[i], 0) << i;
    }
  }
  // Every picture colour took part: without the merge there would be 256 distinct entries.
  TEnginePicture o(opaque);
  RGBQUAD unmerged[256];
  TPaletteTree tree2;
  int n2 = 0;
  GetReducedColorsHigh(o.picture.pBIHeader, o.picture.pBits, n2, unmerged, tree2, 8, TProgressCallback{}, kCutRange, false,
                       nullptr, 0, 0, 0, cancel);
  ASSERT_EQ(n2, 256);
  int g = -1;
  for (int i = 0; i < 255; ++i)
    if (!(alone[i] == unmerged[i])) {
      g = i + 1;
      break;
    }
  ASSERT_GE(g, 1);
  EXPECT_EQ(g % 2, 1);
  EXPECT_TRUE(alone[g] == unmerged[255]);
  for (int i = 0; i < 255; ++i)
    if (i != g - 1 && i != g) {
      EXPECT_TRUE(alone[i] == unmerged[i]) << i;
    }
  EXPECT_EQ(alone[g - 1].rgbRed, (unmerged[g - 1].rgbRed + unmerged[g].rgbRed) >> 1);
  EXPECT_EQ(alone[g - 1].rgbGreen, (unmerged[g - 1].rgbGreen + unmerged[g].rgbGreen) >> 1);
  EXPECT_EQ(alone[g - 1].rgbBlue, (unmerged[g - 1].rgbBlue + unmerged[g].rgbBlue) >> 1);
}

// 15 listed colours plus transparency fit 16 entries; 16 listed colours do not, so a tree is built.
TEST(BmpConv24toNHigh, FifteenListedColoursFitSixteenWithTransparency) {
  for (int listed : {15, 16}) {
    TRefPicture pic = Solid(listed, 2, 0, 0, 0);
    std::vector<uint32_t> list;
    for (int i = 0; i < listed; ++i) {
      uint32_t rgb = uint32_t(i * 16) << 16 | uint32_t(255 - i * 8) << 8 | uint32_t(i * 3);
      SetPixel(pic, i, 0, rgb);
      SetPixel(pic, i, 1, rgb);
      list.push_back(uint32_t(i * 3) << 16 | uint32_t(255 - i * 8) << 8 | uint32_t(i * 16));  // 0x00BBGGRR
    }
    pic.mask.assign(size_t(listed) * 2, 0);
    pic.mask[1] = 255;
    TRefOptions opt;
    opt.nColors = 16;
    opt.trans = true;
    opt.colTrans = 0xABCDEF;
    opt.fixed = &list;
    TRefResult got;
    ASSERT_TRUE(EngineReduce(pic, opt, got));
    EXPECT_TRUE(got.palette[0] == Quad(0xEFCDAB)) << listed;
    EXPECT_EQ(got.indices[1], 0);
    if (listed == 15) {
      EXPECT_EQ(got.clrUsed, 16);
      EXPECT_TRUE(got.palette[15] == Quad(0x000000 | 0xFF00));  // list entry 0: red 0, green 255, blue 0
      for (int i = 1; i < 15; ++i) EXPECT_EQ(got.indices[size_t(listed + i)], i);
      EXPECT_EQ(got.indices[size_t(listed)], 15);
    } else {
      TRefResult want = RefReduce(pic, opt);
      std::string why;
      EXPECT_TRUE(SameResult(want, got, why)) << why;
      opt.fixed = nullptr;
      TRefResult tree;
      ASSERT_TRUE(EngineReduce(pic, opt, tree));
      EXPECT_TRUE(SameResult(tree, got, why)) << why;
    }
  }
}

// A fixed list without diffusion gives every pixel the index of its own colour.
TEST(BmpConv24toNHigh, OwnColoursMapExactly) {
  std::mt19937 rng(3);
  TRefPicture pic = RandomPicture(rng, 17, 9, 40);
  std::vector<uint32_t> list;
  for (size_t i = 0; i < pic.bgr.size(); i += 3)
    list.push_back(uint32_t(pic.bgr[i]) << 16 | uint32_t(pic.bgr[i + 1]) << 8 | pic.bgr[i + 2]);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  TRefOptions opt;
  opt.nColors = 64;
  opt.fixed = &list;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got));
  EXPECT_EQ(got.clrUsed, int(list.size()));
  for (size_t i = 0; i < got.indices.size(); ++i) {
    const RGBQUAD& q = got.palette[got.indices[i]];
    EXPECT_EQ(q.rgbBlue, pic.bgr[3 * i]);
    EXPECT_EQ(q.rgbGreen, pic.bgr[3 * i + 1]);
    EXPECT_EQ(q.rgbRed, pic.bgr[3 * i + 2]);
  }
}

// One column: each pixel passes 1/8 + 1/4 + 1/8 of its error down; the right half is dropped.
TEST(BmpConv24toNHigh, OnePixelWideDiffusion) {
  TRefPicture pic = Solid(1, 3, 100, 100, 100);
  std::vector<uint32_t> list = {0x000000, 0xFFFFFF};
  TRefOptions opt;
  opt.nColors = 2;
  opt.dither = true;
  opt.fixed = &list;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got));
  // Row 1: 100 -> black, error 25600, 12800 below. Row 2: 150 -> white, error -26880, -13440 below.
  // Row 3: 12160 / 256 = 47 -> black.
  EXPECT_EQ(got.indices, (std::vector<uint8_t>{0, 1, 0}));
}

// Three colours with transparency: entry 0 transparent, the first colour at index 3.
TEST(BmpConv24toNHigh, TransparencySwapsIndexZero) {
  TRefPicture pic = Solid(4, 1, 0, 0, 0);
  SetPixel(pic, 0, 0, 0x102030);
  SetPixel(pic, 1, 0, 0x405060);
  SetPixel(pic, 2, 0, 0x708090);
  pic.mask = {0, 0, 0, 9};
  std::vector<uint32_t> list = {0x302010, 0x605040, 0x908070};
  TRefOptions opt;
  opt.nColors = 4;
  opt.trans = true;
  opt.colTrans = 0x0000FF;
  opt.fixed = &list;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got));
  EXPECT_EQ(got.clrUsed, 4);
  EXPECT_TRUE(got.palette[0] == Quad(0xFF0000));
  EXPECT_TRUE(got.palette[3] == Quad(0x102030));
  EXPECT_EQ(got.indices, (std::vector<uint8_t>{3, 1, 2, 0}));
}

// Progress: palette leaves up to 100, then one report per row (r * 100 div height) and a final 100.
TEST(BmpConv24toNHigh, ReportsBothPhases) {
  std::mt19937 rng(1);
  TRefPicture pic = RandomPicture(rng, 5, 3, 0);
  TRecorder rec;
  TRefOptions opt;
  opt.nColors = 8;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got, rec.Callback()));
  ASSERT_EQ(rec.reports.size(), 8u + 3u + 1u);
  EXPECT_EQ(rec.reports[0].percent, 12);
  EXPECT_EQ(rec.reports[7].percent, 100);
  EXPECT_EQ(rec.reports[8].phase, "画像生成中");
  EXPECT_EQ(rec.reports[8].percent, 33);
  EXPECT_EQ(rec.reports[9].percent, 66);
  EXPECT_EQ(rec.reports[10].percent, 100);
  EXPECT_EQ(rec.reports[11].percent, 100);
  EXPECT_EQ(rec.reports[11].index, 7);
}

// A cancel in either phase gives no picture; a palette cancel stops before any row is mapped.
TEST(BmpConv24toNHigh, CancelLeavesNoPicture) {
  std::mt19937 rng(2);
  TRefPicture pic = RandomPicture(rng, 20, 20, 0);
  for (bool dither : {false, true})
    for (const char* phase : {"パレット作成中", "画像生成中"}) {
      TRecorder rec;
      rec.cancelPhase = phase;
      TRefOptions opt;
      opt.dither = dither;
      TRefResult got;
      EXPECT_FALSE(EngineReduce(pic, opt, got, rec.Callback())) << phase;
      EXPECT_EQ(rec.Count(phase), 1) << phase;
      if (std::string(phase) == "パレット作成中") {
        EXPECT_EQ(rec.Count("画像生成中"), 0);
      }
    }
}

TEST(BmpConv24toNHigh, SmallAndDegeneratePictures) {
  TRefPicture one = Solid(1, 1, 1, 2, 3);
  TRefResult got;
  TRefOptions opt;
  opt.dither = true;
  ASSERT_TRUE(EngineReduce(one, opt, got));
  EXPECT_EQ(got.clrUsed, 1);
  EXPECT_TRUE(got.palette[0] == Quad(0x010203));
  // Every pixel transparent: only the transparent entry.
  for (bool nearest : {false, true}) {
    TRefPicture all = Solid(3, 3, 9, 9, 9);
    all.mask.assign(9, 1);
    opt.trans = true;
    opt.nearest = nearest;
    opt.colTrans = 0x00FF00;
    ASSERT_TRUE(EngineReduce(all, opt, got));
    EXPECT_EQ(got.clrUsed, 1);
    EXPECT_TRUE(got.palette[0] == Quad(0x00FF00));
    EXPECT_EQ(got.indices, std::vector<uint8_t>(9, 0));
  }
}

TEST(BmpConv24toNHigh, ParameterErrors) {
  TEnginePicture e(Solid(2, 2, 1, 1, 1));
  auto run = [&](BITMAPINFOHEADER* h, uint8_t* bits, int n, int cp, bool trans) {
    try {
      BmpConv24toNHigh(h, bits, e.picture.pBIHeader, e.picture.pBits, n, uint8_t(cp), false, false, trans, nullptr, 0,
                       0, nullptr, 0, 0, TProgressCallback{});
      GlobalFreeV(h);
      GlobalFreeV(bits);
    } catch (const EUserError& err) {
      return std::string(err.what());
    }
    return std::string();
  };
  BITMAPINFOHEADER dummy{};
  uint8_t byte = 0;
  EXPECT_EQ(run(&dummy, nullptr, 16, 1, false), "BmpConv24toNHigh: Parameter Error");
  EXPECT_EQ(run(nullptr, &byte, 16, 1, false), "BmpConv24toNHigh: Parameter Error");
  EXPECT_EQ(run(nullptr, nullptr, 1, 1, false), "BmpConv24toNHigh: Parameter Error");
  EXPECT_EQ(run(nullptr, nullptr, 257, 1, false), "BmpConv24toNHigh: Parameter Error");
  EXPECT_EQ(run(nullptr, nullptr, 16, 1, true), "BmpConv24toNHigh: Parameter Error");
  EXPECT_EQ(run(nullptr, nullptr, 16, 2, false), "CutPixels: Invalid cpType");
  EXPECT_EQ(run(nullptr, nullptr, 2, 0, false), "");
  e.picture.pBIHeader->biBitCount = 8;
  EXPECT_EQ(run(nullptr, nullptr, 16, 1, false), "BmpConv24toNHigh: biBitCount <> 24");
  e.picture.pBIHeader->biBitCount = 24;
}

}  // namespace

namespace {

// Pictures of a quarter of a million pixels or more are looked at through their distinct colours:
// with at most half as many colours as pixels the palette is built from the colour list and their
// counts, with more from the pixels. Every way must give the plain model's palette and indices,
// also where a picture of a million pixels or more is mapped on several threads (through the tree
// or to the nearest colour, with and without a mask).
TEST(BmpConv24toNHigh, LargePicturesThroughTheColourListOrThePixels) {
  struct TCase {
    int width, height, colours;  // colours 0: every pixel its own random colour
    int cpType, nColors, maskPercent;
    bool nearest;
  };
  const TCase cases[] = {
      {1100, 1000, 3000, 0, 64, 0, false},     // few colours: the list
      {1100, 1000, 3000, 1, 256, 20, false},   // the list under a mask
      {1100, 1000, 3000, 1, 16, 0, true},      // nearest colours
      {1030, 1020, 3000, 1, 32, 15, true},     // nearest colours under a mask
      {520, 510, 130000, 1, 256, 0, false},    // just under half as many colours as pixels: the list
      {520, 510, 0, 0, 128, 0, false},         // nearly all pixels distinct: the pixels
      {520, 510, 0, 1, 256, 30, false},        // the pixels under a mask
      {511, 512, 0, 1, 256, 0, false},         // just below the size that looks for the colours
  };
  std::mt19937 rng(77);
  for (const TCase& c : cases) {
    TRefPicture pic = RandomPicture(rng, c.width, c.height, c.colours);
    TRefOptions opt;
    opt.cpType = c.cpType;
    opt.nColors = c.nColors;
    opt.nearest = c.nearest;
    opt.trans = c.maskPercent > 0;
    if (opt.trans) RandomMask(rng, pic, c.maskPercent);
    TRefResult want = RefReduce(pic, opt), got;
    ASSERT_TRUE(EngineReduce(pic, opt, got));
    std::string why;
    EXPECT_TRUE(SameResult(want, got, why)) << c.width << "x" << c.height << " " << c.colours << ": " << why;
  }
}

// Shared split levels: a box's split does not depend on the depth asked for, so one cache deepened
// in any order (deepest first, shallowest first, odd counts between) gives every colour count the
// plain model's answer, which builds each depth from nothing. Through the colour list, through the
// pixels, under a mask, small, with both criteria; a palette cancelled half-way leaves the levels
// usable for the next request.
TEST(BmpConv24toNHigh, SharedSplitLevelsGiveEveryColourCountThePlainModelsAnswer) {
  struct TCase {
    int width, height, colours, maskPercent;
  };
  const TCase cases[] = {
      {700, 600, 20000, 0},  // the colour list
      {520, 510, 0, 0},      // the pixels
      {600, 500, 5000, 25},  // the colour list under a mask
      {37, 29, 0, 40},       // small, under a mask
  };
  const int counts[] = {256, 2, 16, 3, 128, 7, 64, 32, 4, 8, 256, 2};
  std::mt19937 rng(99);
  for (const TCase& c : cases) {
    TRefPicture pic = c.colours == 20000 ? PhotoLikePicture(c.width, c.height, 5)
                                         : RandomPicture(rng, c.width, c.height, c.colours);
    if (c.maskPercent) RandomMask(rng, pic, c.maskPercent);
    TEnginePicture e(pic);
    TPaletteSplitCache cache;  // one set of levels for each criterion
    for (int cpType : {kCutVariance, kCutRange}) {
      for (size_t i = 0; i < std::size(counts); ++i) {
        TRefOptions opt;
        opt.nColors = counts[i];
        opt.cpType = cpType;
        opt.dither = i % 3 == 1;
        opt.trans = c.maskPercent > 0;
        opt.colTrans = 0x336699;
        if (i == 3) {
          TRecorder rec;
          rec.cancelPhase = "パレット作成中";
          TRefResult none;
          EXPECT_FALSE(EngineReduce(e, pic, opt, none, rec.Callback(), {}, &cache));
          EXPECT_EQ(rec.Count("パレット作成中"), 1);
        }
        TRefResult want = RefReduce(pic, opt), got;
        ASSERT_TRUE(EngineReduce(e, pic, opt, got, {}, {}, &cache));
        std::string why;
        EXPECT_TRUE(SameResult(want, got, why))
            << c.width << "x" << c.height << " criterion " << cpType << " n " << counts[i] << ": " << why;
      }
    }
  }
}

// Reductions of one picture on many threads at once share the levels and give the plain model's
// answers; a criterion that does not exist raises its error on every request.
TEST(BmpConv24toNHigh, SharedSplitLevelsOnManyThreadsAtOnce) {
  TRefPicture pic = PhotoLikePicture(800, 700, 11);
  TEnginePicture e(pic);
  const int counts[] = {256, 2, 128, 4, 64, 8, 32, 16};
  std::vector<TRefResult> got(std::size(counts));
  std::vector<char> made(std::size(counts), 0);
  TPaletteSplitCache cache;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(counts); ++i)
    threads.emplace_back([&, i] {
      TRefOptions opt;
      opt.nColors = counts[i];
      made[i] = EngineReduce(e, pic, opt, got[i], {}, {}, &cache);
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < std::size(counts); ++i) {
    TRefOptions opt;
    opt.nColors = counts[i];
    ASSERT_TRUE(made[i]);
    std::string why;
    EXPECT_TRUE(SameResult(RefReduce(pic, opt), got[i], why)) << counts[i] << ": " << why;
  }
  TRefOptions bad;
  bad.cpType = 2;
  for (int round = 0; round < 2; ++round) {
    TRefResult none;
    try {
      EngineReduce(e, pic, bad, none, {}, {}, &cache);
      ADD_FAILURE() << "no error";
    } catch (const EUserError& error) {
      EXPECT_STREQ(error.what(), "CutPixels: Invalid cpType");
    }
  }
}

// The plain bit count used where the processor has no population-count instruction.
TEST(SoftwareOnes, CountsTheSetBitsOfAnyWord) {
  std::mt19937_64 rng(5);
  std::vector<uint64_t> words = {0, 1, ~uint64_t(0), uint64_t(1) << 63, 0x5555555555555555ULL, 0x8000000000000001ULL};
  for (int i = 0; i < 1000; ++i) words.push_back(rng() & rng());
  for (uint64_t w : words) EXPECT_EQ(SoftwareOnes(w), uint32_t(std::popcount(w))) << std::hex << w;
}

}  // namespace
