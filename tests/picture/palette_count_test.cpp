// Palettes of any colour count: a count between two powers of two splits the boxes of the largest
// spread once more; a power of two is the fixed-depth palette whatever the option says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "picture/colour_reduction.h"
#include "picture/palette_construction.h"
#include "reduction_fixture.h"

namespace {

TRefPicture Row(std::initializer_list<uint32_t> colours) {
  TRefPicture p;
  p.width = int(colours.size());
  p.height = 1;
  for (uint32_t rgb : colours) {
    p.bgr.push_back(uint8_t(rgb));
    p.bgr.push_back(uint8_t(rgb >> 8));
    p.bgr.push_back(uint8_t(rgb >> 16));
  }
  return p;
}

uint32_t Rgb(const RGBQUAD& q) { return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue; }

// Squared error of a reduction against its picture (opaque pixels only).
uint64_t SquaredError(const TRefPicture& pic, const TRefResult& r) {
  uint64_t error = 0;
  for (size_t i = 0; i < r.indices.size(); ++i) {
    if (!pic.mask.empty() && pic.mask[i]) continue;
    const RGBQUAD& q = r.palette[r.indices[i]];
    const int d[3] = {pic.bgr[3 * i] - q.rgbBlue, pic.bgr[3 * i + 1] - q.rgbGreen, pic.bgr[3 * i + 2] - q.rgbRed};
    for (int c : d) error += uint64_t(c * c);
  }
  return error;
}

TReductionQuality Exact() {
  TReductionQuality q;
  q.exactCount = true;
  return q;
}

// Red 0, 10 | 200, 250: the root splits at red 115; the high box (range 50, key 150) is split
// before the low one (range 10, key 30). Three colours: 250, 200 (the high box's children, high
// first), then the low box's mean 5; the tree sends every pixel to its own box.
TEST(ExactCount, SplitsTheBoxOfTheLargestSpreadFirst) {
  const TRefPicture pic = Row({0x000000, 0x0A0000, 0xC80000, 0xFA0000});
  TRefOptions opt;
  opt.nColors = 3;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got, {}, Exact()));
  ASSERT_EQ(got.clrUsed, 3);
  EXPECT_EQ(Rgb(got.palette[0]), 0xFA0000u);
  EXPECT_EQ(Rgb(got.palette[1]), 0xC80000u);
  EXPECT_EQ(Rgb(got.palette[2]), 0x050000u);
  EXPECT_EQ(got.indices, (std::vector<uint8_t>{2, 2, 1, 0}));
  // Without the option a count of 3 is the 4-entry palette of the next power of two.
  TRefResult plain;
  ASSERT_TRUE(EngineReduce(pic, opt, plain));
  EXPECT_EQ(plain.clrUsed, 4);
}

// Powers of two give byte for byte the fixed-depth result, with and without transparency, for
// both criteria, through the tree and through the nearest colour.
TEST(ExactCount, PowersOfTwoAreTheFixedDepthPalette) {
  TRefPicture pic = PhotoLikePicture(61, 47, 7);
  std::mt19937 rng(3);
  for (int variant = 0; variant < 8; ++variant) {
    TRefPicture p = pic;
    TRefOptions opt;
    opt.cpType = variant & 1;
    opt.nearest = variant & 2;
    opt.trans = variant & 4;
    opt.colTrans = 0x123456;
    if (opt.trans) RandomMask(rng, p, 20);
    for (int n = 2; n <= 256; n *= 2) {
      opt.nColors = n;
      TRefResult want, got;
      ASSERT_TRUE(EngineReduce(p, opt, want));
      ASSERT_TRUE(EngineReduce(p, opt, got, {}, Exact()));
      EXPECT_EQ(want.clrUsed, got.clrUsed) << "n " << n << " variant " << variant;
      EXPECT_EQ(std::memcmp(want.palette.data(), got.palette.data(), 1024), 0) << "n " << n << " variant " << variant;
      EXPECT_EQ(want.indices, got.indices) << "n " << n << " variant " << variant;
    }
  }
}

// Every count makes that many entries (the transparent one among them), each used, the palette
// progress ends at 100, and the error falls as the count grows: between the powers of two around
// it, and with every step from 64 to 128.
TEST(ExactCount, EveryCountMakesThatManyEntriesAndLessError) {
  const TRefPicture photo = PhotoLikePicture(97, 83, 11);
  for (bool trans : {false, true}) {
    TRefPicture pic = photo;
    std::mt19937 rng(5);
    if (trans) RandomMask(rng, pic, 10);
    uint64_t previous = UINT64_MAX;
    for (int n : {3, 5, 7, 12, 64, 65, 66, 80, 100, 127, 128, 129, 200, 255}) {
      TRefOptions opt;
      opt.nColors = n;
      opt.trans = trans;
      TRefResult got;
      int last = -1;
      struct TLast {
        int* percent;
        void Report(int, int p, const std::string& phase, bool&) {
          if (phase == "パレット作成中") *percent = p;
        }
      } recorder{&last};
      ASSERT_TRUE(EngineReduce(pic, opt, got, TProgressCallback::Of<TLast, &TLast::Report>(recorder), Exact()));
      EXPECT_EQ(got.clrUsed, n) << "n " << n << " trans " << trans;
      EXPECT_EQ(last, 100) << "n " << n;
      std::vector<bool> used(256);
      for (size_t i = 0; i < got.indices.size(); ++i)
        if (pic.mask.empty() || !pic.mask[i]) used[got.indices[i]] = true;
      int picture = 0;
      for (int i = 0; i < 256; ++i) picture += used[i];
      EXPECT_EQ(picture, trans ? n - 1 : n) << "n " << n;
      const uint64_t error = SquaredError(pic, got);
      if (n > 64 && n <= 128) {
        EXPECT_LE(error, previous) << "n " << n;
      }
      previous = error;
    }
  }
}

// A picture of fewer colours than asked keeps its own colours (the list path), and one with few
// colours but no list still makes no more entries than it has colours.
TEST(ExactCount, FewColoursMakeNoEmptyEntries) {
  const TRefPicture pic = Row({0x000000, 0x0A0000, 0xC80000, 0xFA0000, 0x00FF00});
  TRefOptions opt;
  opt.nColors = 7;
  TRefResult got;
  ASSERT_TRUE(EngineReduce(pic, opt, got, {}, Exact()));
  EXPECT_EQ(got.clrUsed, 5);
  for (size_t i = 0; i < 5; ++i) {
    const uint8_t* p = &pic.bgr[3 * i];
    const RGBQUAD& q = got.palette[got.indices[i]];
    EXPECT_EQ(q.rgbBlue, p[0]);
    EXPECT_EQ(q.rgbGreen, p[1]);
    EXPECT_EQ(q.rgbRed, p[2]);
  }
}

}  // namespace
