/*
 * Checks the eight handles around a selected range: where they are placed, which one a point hits,
 * and how they are drawn. Build lays them out from the range and zoom, and the hit tests and
 * drawing then work on that layout.
 */
#include "range/anchor.h"

#include <gtest/gtest.h>

namespace {

TEST(Anchors, BuildPlacesEightHandlesInOrder) {
  TAnchors anchors;
  EXPECT_EQ(anchors.HitTest(0, 0, ssShift), rhArea);  // the empty bounds hold nothing
  // The top-right corner is centred on (31, 19), giving 27 to 35 by 15 to 23. The top edge fills
  // the gap between the corners, from 13 + 1 to 27 - 1.
  anchors.Build({10, 20, 30, 40}, 100);  // grown: 9, 19, 31, 41; half-size 4
  const std::pair<uint8_t, TRect> expected[] = {
      {rhTopRight, {27, 15, 35, 23}}, {rhTopLeft, {5, 15, 13, 23}},    {rhBottomLeft, {5, 37, 13, 45}},
      {rhBottomRight, {27, 37, 35, 45}}, {rhTop, {14, 15, 26, 23}},    {rhBottom, {14, 37, 26, 45}},
      {rhLeft, {5, 24, 13, 36}},       {rhRight, {27, 24, 35, 36}},
  };
  ASSERT_EQ(anchors.Items.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(anchors.Items[i]->Kind, expected[i].first) << i;
    EXPECT_EQ(anchors.Items[i]->Bounds, expected[i].second) << i;
  }
  EXPECT_EQ(anchors.Bounds, (TRect{10, 20, 30, 40}));
}

TEST(Anchors, HalfSizeFollowsTheZoom) {
  struct Case { int zoom, c; };
  // The expected half-size is 400 / zoom but at least 1: 800 would otherwise give 0.
  for (Case z : {Case{25, 16}, Case{50, 8}, Case{100, 4}, Case{200, 2}, Case{400, 1}, Case{800, 1}}) {
    TAnchors anchors;
    anchors.Build({10, 10, 50, 50}, z.zoom);
    EXPECT_EQ(anchors.Items[1]->Bounds, (TRect{9 - z.c, 9 - z.c, 9 + z.c, 9 + z.c})) << z.zoom;
  }
}

TEST(Anchors, HitTestModifierRulesAndOrder) {
  TSelectedObjects selection;
  // Right is one less than left, which is an empty range when both edges are inclusive.
  EXPECT_EQ(selection.Range, (TRect{-1, -1, -2, -2}));
  selection.Range = {10, 20, 30, 40};
  selection.Rebuild(100);
  struct Case { int x, y; TShiftState shift; uint8_t hit; };
  // Ctrl starts a new range even on a handle, unless Shift is held too; Shift moves only from
  // inside, and a handle still wins over it.
  for (Case c : {Case{20, 30, ssShift, rhMove}, Case{31, 19, ssShift, rhTopRight}, Case{20, 30, ssCtrl, rhNewRange},
                 Case{31, 19, ssCtrl | ssLeft, rhNewRange}, Case{20, 30, ssShift | ssCtrl, rhMove},
                 Case{31, 19, ssAlt | ssLeft, rhTopRight}, Case{9, 19, 0, rhTopLeft}, Case{9, 41, 0, rhBottomLeft},
                 Case{31, 41, 0, rhBottomRight}, Case{20, 18, 0, rhTop}, Case{20, 42, 0, rhBottom},
                 Case{8, 30, 0, rhLeft}, Case{33, 30, 0, rhRight}, Case{20, 30, 0, rhArea},
                 Case{20, 30, ssAlt, rhArea}}) {
    EXPECT_EQ(selection.HitTest(c.x, c.y, c.shift), c.hit) << c.x << "," << c.y << " " << c.shift;
  }
  // On a tiny range the handles overlap and the earlier one wins.
  selection.Range = {10, 10, 10, 10};
  selection.Rebuild(100);
  // Top-right covers x 7 to 15 and top-left 5 to 13, both with y 5 to 13, so each holds (10, 10).
  EXPECT_EQ(selection.HitTest(10, 10, 0), rhTopRight);
}

TEST(Anchors, DrawShowsOnlyTheCornerHandles) {
  TAnchors anchors;
  anchors.Build({10, 10, 30, 30}, 200);  // half-size 2; top-left bounds (7, 7, 11, 11)
  // The grey background differs from the white rim and black centre, so untouched pixels can be
  // told apart.
  TMemoryDC dc(100, 100, 0x808080);
  anchors.Draw(dc, 200);
  // Top-left: canvas (14, 14) to (24, 24), right and bottom exclusive.
  EXPECT_EQ(dc.Pixel(14, 14), 0xFFFFFFu);
  EXPECT_EQ(dc.Pixel(23, 23), 0xFFFFFFu);
  EXPECT_EQ(dc.Pixel(23, 18), 0xFFFFFFu);
  EXPECT_EQ(dc.Pixel(18, 18), 0u);
  EXPECT_EQ(dc.Pixel(24, 18), 0x808080u);
  EXPECT_EQ(dc.Pixel(13, 13), 0x808080u);
  // Bottom-right: bounds (29, 29, 33, 33) → canvas (58, 58) to (68, 68).
  EXPECT_EQ(dc.Pixel(60, 60), 0u);
  // The last pixel inside, since the exclusive edge is (33 + 1) × 2 = 68.
  EXPECT_EQ(dc.Pixel(67, 67), 0xFFFFFFu);
  // The top edge handle (12 … 28 in x) is invisible.
  EXPECT_EQ(dc.Pixel(40, 18), 0x808080u);
}

}  // namespace
