/*
 * Runs small pictures with hand-computed answers through the stretching code. Most tests go
 * through Stretched, which builds a source with Grey, has RecPictureStretch fill a new picture and
 * reads it back with Bytes; later ones call the stretch functions themselves to check origins,
 * clipping and errors. The last two arguments choose the quality: enlarging with 0 repeats or
 * picks pixels, 1 is linear, 2 cubic; reducing with 0 picks pixels, 1 averages.
 */
#include "picture/stretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user_error.h"

namespace {

using Rows = std::vector<std::vector<int>>;

// An 8-bit picture from rows of bytes, top row first.
TrecPicture Grey(const Rows& rows, TPoint origin = {}) {
  TrecPicture rec;
  RecPictureCreate(rec, origin, int(rows[0].size()), int(rows.size()), 8, false);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) *RecPicturePixelAddress(rec, origin.X + int(x), origin.Y + int(y)) = uint8_t(rows[y][x]);
  return rec;
}

Rows Bytes(const TrecPicture& rec) {
  Rows rows(RecPictureHeight(rec), std::vector<int>(RecPictureWidth(rec)));
  for (int y = 0; y < RecPictureHeight(rec); ++y)
    for (int x = 0; x < RecPictureWidth(rec); ++x)
      rows[y][x] = *BmpPixelAddress(rec.pBIHeader, rec.pBits, x, y);
  return rows;
}

// Stretches a whole 8-bit picture to w × h with the given qualities.
Rows Stretched(const Rows& src, int w, int h, int iExpand, int iReduce) {
  TrecPicture s = Grey(src), d;
  TPictureGuard gs(s), gd(d);
  RecPictureCreate(d, {}, w, h, 8, false);
  RecPictureStretch(d, 0, 0, w, h, s, 0, 0, RecPictureWidth(s), RecPictureHeight(s), iExpand, iReduce);
  return Bytes(d);
}

Rows Column(const std::vector<int>& v) {
  Rows r;
  for (int x : v) r.push_back({x});
  return r;
}

TEST(Stretch, WholeFactorReductionTakesBlockMeanOrTopLeft) {
  Rows src(8, std::vector<int>(8, 2));
  src[0][0] = 1;  // block bytes 1, 2, 2, 2
  src[6][6] = 9, src[6][7] = 0, src[7][6] = 0, src[7][7] = 0;
  Rows high = Stretched(src, 4, 4, 2, 1), low = Stretched(src, 4, 4, 2, 0);
  // 7 / 4 truncates to 1, where rounding would give 2; the last block gives 9 / 4 = 2.
  EXPECT_EQ(high[0][0], 1);
  EXPECT_EQ(high[3][3], 2);
  EXPECT_EQ(high[1][2], 2);
  EXPECT_EQ(low[0][0], 1);
  EXPECT_EQ(low[3][3], 9);
  // 3 × 2 blocks: 18 / 6 and 28 / 6 truncated.
  EXPECT_EQ(Stretched({{0, 3, 6, 9, 9, 9}, {3, 3, 3, 0, 0, 1}}, 2, 1, 2, 1), (Rows{{3, 4}}));
}

// From 3 pixels to 2, each result covers one and a half source pixels, weighted 2:1 and then 1:2:
// (2 · 0 + 90) / 3 = 30 and (90 + 2 · 180) / 3 = 150.
TEST(Stretch, AreaAverageRoundsHalfUpOnEitherAxis) {
  EXPECT_EQ(Stretched({{0, 90, 180}}, 2, 1, 2, 1), (Rows{{30, 150}}));
  EXPECT_EQ(Stretched(Column({0, 90, 180}), 1, 2, 2, 1), Column({30, 150}));
  // Both axes: horizontal results (30, 150), (30, 150), (33, 153), then rows weighted 2:1 and 1:2.
  EXPECT_EQ(Stretched({{0, 90, 180}, {0, 90, 180}, {3, 93, 183}}, 2, 2, 2, 1), (Rows{{30, 150}, {32, 152}}));
  EXPECT_EQ(Stretched({{0, 90, 180}}, 2, 1, 2, 0), (Rows{{0, 180}}));
}

// The source index is i · (source − 1) / (destination − 1), truncated: 5 to 3 takes 0, 2, 4, and 2
// to 3 takes 0, 0, 1. A single destination pixel would make the divisor 0; it takes the top-left
// pixel.
TEST(Stretch, NearestIsCornerAligned) {
  EXPECT_EQ(Stretched({{10, 20, 30, 40, 50}}, 3, 1, 2, 0), (Rows{{10, 30, 50}}));
  EXPECT_EQ(Stretched({{10, 20}, {30, 40}}, 3, 3, 0, 0), (Rows{{10, 10, 20}, {10, 10, 20}, {30, 30, 40}}));
  EXPECT_EQ(Stretched({{10, 20, 30}}, 1, 1, 0, 0), (Rows{{10}}));
}

TEST(Stretch, WholeFactorEnlargementRepeatsPixels) {
  // Corner alignment would spread 2 pixels over 6 as 0, 0, 0, 0, 0, 1; a whole factor of 3 instead
  // repeats each pixel three times on both axes.
  Rows out = Stretched({{1, 2}, {3, 4}}, 6, 6, 0, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[y][x], 1 + x / 3 + 2 * (y / 3)) << x << "," << y;
}

TEST(Stretch, LinearUsesTruncatedFractionsInUnitsOf1024) {
  // Positions 0, 0, 0, 0, 0, 1 with fractions 0, 204, 409, 614, 819, 0: 255 · f >> 10.
  Rows out = Stretched({{0, 255}, {0, 255}}, 6, 6, 1, 1);
  // 255 · 204 >> 10 = 50 and 255 · 819 >> 10 = 203: both steps truncate, so the exact fifths 51
  // and 204 do not appear.
  for (const auto& row : out) EXPECT_EQ(row, (std::vector<int>{0, 50, 101, 152, 203, 255}));
  Rows column = Stretched({{0}, {255}}, 1, 6, 1, 1);
  EXPECT_EQ(column, Column({0, 50, 101, 152, 203, 255}));
  Rows wide = Stretched({std::vector<int>(40, 0), std::vector<int>(40, 255)}, 40, 6, 1, 1);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(wide[j], std::vector<int>(40, column[j][0])) << j;
}

TEST(Stretch, CubicLagrangeWeightsWindowsAndClamping) {
  // 4 → 7: f = i / 2. i = 1: window 0, t = 0.5, weights 640, 1920, −640, 128;
  // i = 3: t = 1.5, weights −128, 1152, 1152, −128; i = 5: window 0, t = 2.5, weights 128, −640,
  // 1920, 640; i = 6: t = 3, weights 0, 0, 0, 2048.
  struct Case { std::vector<int> row, expected; };
  // The weights add up to 2048 and the sum is rounded: i = 1 in the first case gives (192000 −
  // 128000 + 32000) / 2048 = 46.9, so 47. In the second case i = 1 gives −63.75, held at 0, and i
  // = 5 gives 318.75, held at 255.
  for (const Case& c : {Case{{0, 100, 200, 250}, {0, 47, 100, 153, 200, 234, 250}},
                        Case{{0, 0, 255, 255}, {0, 0, 0, 128, 255, 255, 255}},
                        Case{{255, 255, 0, 0}, {255, 255, 255, 128, 0, 0, 0}}}) {
    // Four equal rows: fewer than four would drop to linear, and equal ones leave the vertical
    // pass nothing to change.
    Rows out = Stretched(Rows(4, c.row), 7, 7, 2, 1);
    for (const auto& row : out) EXPECT_EQ(row, c.expected);
    // Vertically, on rows wide enough for the vectorised loops.
    Rows columns;
    for (int v : c.row) columns.push_back(std::vector<int>(40, v));
    Rows column = Stretched(columns, 40, 7, 2, 1);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(column[j], std::vector<int>(40, c.expected[j])) << j;
  }
}

// A cubic window takes four pixels. The 5 × 3 source has them across but not down, and both axes
// go linear.
TEST(Stretch, SmallSourceFallsBackToLinear) {
  Rows src = {{0, 255, 17}, {40, 80, 120}, {9, 200, 3}};
  EXPECT_EQ(Stretched(src, 8, 7, 2, 1), Stretched(src, 8, 7, 1, 1));
  Rows wide = {{0, 255, 17, 90, 4}, {40, 80, 120, 7, 7}, {9, 200, 3, 1, 2}};
  EXPECT_EQ(Stretched(wide, 9, 7, 2, 1), Stretched(wide, 9, 7, 1, 1));
}

// 100 × 50 to 50 × 100 enlarges one axis and reduces the other. Values are cut to bytes between
// the passes, so the opposite order could give other results.
TEST(Stretch, MixedScalingRunsVerticalThenHorizontal) {
  Rows src(50, std::vector<int>(100));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) src[y][x] = (x * 7 + y * 13) % 256;
  // Pass 1 into a picture of the source's width and the destination's height, pass 2 from it.
  Rows tall = Stretched(src, 100, 100, 2, 1);
  EXPECT_EQ(Stretched(src, 50, 100, 2, 1), Stretched(tall, 50, 100, 2, 1));
  Rows tallLow = Stretched(src, 100, 100, 0, 0);
  EXPECT_EQ(Stretched(src, 50, 100, 0, 0), Stretched(tallLow, 50, 100, 0, 0));
}

TEST(Stretch, TwentyFourBitChannelsAreResampledOnTheirOwn) {
  TrecPicture s, d;
  TPictureGuard gs(s), gd(d);
  RecPictureCreate(s, {}, 3, 1, 24, false);
  RecPictureCreate(d, {}, 2, 1, 24, false);
  const uint8_t bytes[9] = {0, 255, 9, 90, 0, 9, 180, 255, 9};
  std::copy(bytes, bytes + 9, s.pBits);
  RecPictureStretch(d, 0, 0, 2, 1, s, 0, 0, 3, 1, 2, 1);
  // Blue 0, 90, 180 averages to 30 and 150; green 255, 0, 255 to 510 / 3 = 170 twice; red stays 9.
  EXPECT_EQ(std::vector<int>(d.pBits, d.pBits + 6), (std::vector<int>{30, 170, 9, 150, 170, 9}));
}

// Region coordinates are outer ones: 11, 21 is pixel (1, 1) of the source at origin 10, 20 but the
// first pixel of the destination.
TEST(Stretch, RegionCopyAtOneToOneIsExact) {
  TrecPicture s = Grey({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, {10, 20}), d;
  TPictureGuard gs(s), gd(d);
  RecPictureCreate(d, {11, 21}, 2, 2, 8, false);
  RecPictureStretch(d, 11, 21, 2, 2, s, 11, 21, 2, 2, 2, 1);
  EXPECT_EQ(Bytes(d), (Rows{{6, 7}, {10, 11}}));
}

TEST(Stretch, ProportionalClippingOfOuterRegions) {
  TrecPicture s = Grey({{1, 2, 3, 4}}, {10, 0}), d = Grey({{0, 0, 0, 0, 0, 0}});
  TPictureGuard gs(s), gd(d);
  // Destination region 8 wide from x = −2: the source loses 4 · 2 div 8 = 1 pixel, 3 → 6 remain.
  RecPictureStretch(d, -2, 0, 8, 1, s, 10, 0, 4, 1, 0, 1);
  EXPECT_EQ(Bytes(d), (Rows{{2, 2, 3, 3, 4, 4}}));
  // Source region from outer x = 8 (2 left of the picture): the destination loses 4 · 2 div 4 = 2.
  TrecPicture d2 = Grey({{0, 0, 0, 0}});
  TPictureGuard g2(d2);
  RecPictureStretch(d2, 0, 0, 4, 1, s, 8, 0, 4, 1, 0, 1);
  EXPECT_EQ(Bytes(d2), (Rows{{0, 0, 1, 2}}));
  // Regions that miss the pictures draw nothing.
  RecPictureStretch(d2, 4, 0, 4, 1, s, 10, 0, 4, 1, 0, 1);
  RecPictureStretch(d2, 0, 0, 4, 1, s, 20, 0, 4, 1, 0, 1);
  EXPECT_EQ(Bytes(d2), (Rows{{0, 0, 1, 2}}));
}

TEST(Stretch, ChecksAndSilentClipping) {
  TrecPicture g = Grey({{1, 2}, {3, 4}}), c;
  TPictureGuard gg(g), gc(c);
  RecPictureCreate(c, {}, 2, 2, 24, false);
  auto message = [&](auto call) {
    try {
      call();
    } catch (const EUserError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, 0, 0, 2, 2, c.pBIHeader, c.pBits, 0, 0, 2, 2, 2, 1); }),
            "StretchDIB: Illegal biBitCount");
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, 0, 0, 0, 2, g.pBIHeader, g.pBits, 0, 0, 2, 2, 2, 1); }),
            "StretchDIB: Illegal (iWSrc, iHSrc)");
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, 0, 0, 2, 2, g.pBIHeader, nullptr, 0, 0, 2, 2, 2, 1); }),
            "StretchDIB: Illegal (pbTopLeftSrc or pbTopLeftDst)");
  // An empty destination passes even though the source is empty too, which is an error above with
  // a 2 × 2 destination.
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, 0, 0, 0, 0, g.pBIHeader, g.pBits, 0, 0, 0, 2, 2, 1); }),
            "no error");
  // Entirely outside, or negative extents: nothing drawn, no error.
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, 5, 0, 2, 2, g.pBIHeader, g.pBits, 0, 0, 2, 2, 2, 1); }),
            "no error");
  EXPECT_EQ(message([&] { StretchDIB(g.pBIHeader, g.pBits, -4, -4, 2, 2, g.pBIHeader, g.pBits, 0, 0, -9, 2, 2, 1); }),
            "no error");
  // g was source and destination in the calls that passed, so unchanged bytes show that none of
  // them drew.
  EXPECT_EQ(Bytes(g), (Rows{{1, 2}, {3, 4}}));
  // A destination region 8 wide reaching 2 past a 6-wide picture: the source loses 2 · 4 div 6.
  TrecPicture s = Grey({{1, 2, 3, 4}}), d = Grey({{0, 0, 0, 0, 0, 0}});
  TPictureGuard gs(s), gd(d);
  StretchDIB(s.pBIHeader, s.pBits, 0, 0, 4, 1, d.pBIHeader, d.pBits, 0, 0, 8, 1, 0, 1);
  EXPECT_EQ(Bytes(d), (Rows{{1, 1, 2, 2, 3, 3}}));
}

TEST(Stretch, AlgorithmsRejectFactorsBelowOne) {
  uint8_t buffer[16] = {};
  TStretchArea small{buffer, 4, 1, 1}, large{buffer, 4, 4, 4};
  // Called directly, the algorithms get no fallback: 1 × 1 cannot be reduced to 4 × 4 nor 4 × 4
  // enlarged to 1 × 1, and the cubic one has a single source pixel to work from.
  EXPECT_THROW(SubStretchDIBReduceN_NoIP(small, large, 1), EUserError);
  EXPECT_THROW(SubStretchDIBExpandN_NoIP(large, small, 1), EUserError);
  EXPECT_THROW(SubStretchDIBCubic(small, large, 1), EUserError);
}

}  // namespace
