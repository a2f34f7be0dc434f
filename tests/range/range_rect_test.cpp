/*
 * These tests check the rectangle arithmetic behind moving, resizing, ordering and shrinking a
 * range, without an editor. Edges are inclusive, so in the 10 × 7 picture used for most cases the
 * largest column is 9 and the largest row 6.
 */
#include "range/range_rect.h"

#include <gtest/gtest.h>

#include "range_fixture.h"

namespace {

TEST(RangeRect, MoveKeepsTheSizeInsideThePicture) {
  struct Case { TRect range; int dx, dy; TRect expected; };
  // The shift is cut, never the size. Moving by (5, 9) has room for only 2 columns and 1 row, so
  // {2, 3, 7, 5} becomes {4, 4, 9, 6}.
  for (const Case& c : {Case{{2, 3, 7, 5}, -5, 0, {0, 3, 5, 5}}, Case{{2, 3, 7, 5}, 5, 9, {4, 4, 9, 6}},
                        Case{{2, 3, 7, 5}, 1, -1, {3, 2, 8, 4}}}) {
    TRect r = c.range;
    MoveRange(r, c.dx, c.dy, 10, 7);
    EXPECT_EQ(r, c.expected) << c.dx << "," << c.dy;
  }
}

TEST(RangeRect, KeyResizingLimits) {
  struct Case { TRect range; int dx, dy; TRect expected; };
  for (const Case& c : {Case{{2, 0, 7, 3}, -5, 0, {2, 0, 7, 3}},   // 6 wide, −5: would leave 1
                        Case{{2, 0, 7, 3}, -1, 0, {2, 0, 6, 3}},   // 6 wide, −1: 5 wide
                        Case{{2, 0, 3, 3}, -1, -1, {2, 0, 3, 2}},  // 2 wide cannot narrow
                        Case{{2, 0, 9, 3}, 1, 0, {2, 0, 9, 3}},    // right at w − 1
                        Case{{2, 0, 7, 6}, 3, 5, {2, 0, 9, 6}}}) {  // clamped
    TRect r = c.range;
    ResizeRangeByKeys(r, c.dx, c.dy, 10, 7);
    EXPECT_EQ(r, c.expected) << c.dx << "," << c.dy;
  }
}

TEST(RangeRect, ClampNormalizeAndPoints) {
  // Left and Top are only raised to 0, Right and Bottom only cut at the far edge. Top 9 and Bottom
  // −1 therefore stay.
  TRect r{-3, 9, 12, -1};
  ClampRange(r, 10, 7);
  EXPECT_EQ(r, (TRect{0, 9, 9, -1}));
  // Normalizing swaps first, giving {2, −4, 8, 5}, and then raises −4 to 0.
  r = {8, 5, 2, -4};
  NormalizeRange(r, 10, 7);
  EXPECT_EQ(r, (TRect{2, 0, 8, 5}));
  EXPECT_EQ(RangeFromPoints({7, 6}, {-2, 1}, 10, 7), (TRect{0, 1, 7, 6}));
  EXPECT_EQ(RangeSizeText({8, 1, 2, 1}), "サイズ=(7, 1)");
}

TEST(RangeRect, AutoAdjustShrinksToTheOpaqueCoreOfTheRange) {
  TRangeModel model;
  LoadRows(model, {"BBBBBB", "BA.ABB", "B.A.BB", "BBBBBB"});
  FillSameColour(model, 0, 0);
  TRect range{0, 0, 5, 3};
  ASSERT_TRUE(AutoAdjustRange(model.Mask, range));
  EXPECT_EQ(range, (TRect{1, 1, 3, 2}));
  // Opaque pixels outside the range are not looked at.
  range = {2, 1, 5, 3};
  ASSERT_TRUE(AutoAdjustRange(model.Mask, range));
  EXPECT_EQ(range, (TRect{2, 1, 3, 2}));
  // Entirely transparent: unchanged.
  range = {4, 0, 5, 3};
  EXPECT_FALSE(AutoAdjustRange(model.Mask, range));
  EXPECT_EQ(range, (TRect{4, 0, 5, 3}));
}

}  // namespace
