#include "range/range_drag.h"

#include <gtest/gtest.h>

#include "range_fixture.h"

namespace {

// A 20 × 16 picture with the range (5, 4)–(14, 11), edited at 400 % (handle half-size 1).
struct DragFixture {
  TRangeModel main;
  TRangeEditor editor;
  TRangeDrag drag{editor};

  explicit DragFixture(int zoom = 400, const Rows& rows = Rows(16, std::string(20, '@'))) {
    LoadRows(main, rows);
    editor.Setup(main.WorkPicture, main.Mask, TrimRange(main), 0, false, zoom);
  }
  // The paint-box point inside picture pixel (x, y).
  TPoint Box(int x, int y) const {
    const int z = editor.Zoom();
    return {kViewMargin + x * z / 100 + (z > 100 ? 1 : 0), kViewMargin + y * z / 100 + (z > 100 ? 1 : 0)};
  }
  TDragAnswer Press(int x, int y, TShiftState shift = 0) { return drag.Press(Box(x, y), {500, 500}, shift | ssLeft, TButton::Left); }
};

TEST(RangeDrag, PressStartsTheDragItsHitCodeNames) {
  struct Case {
    int x, y;
    TShiftState shift;
    bool hand;
    uint8_t state;
    std::optional<TRangeCursor> screen;
  };
  const Case cases[] = {
      {15, 3, 0, true, dsTopRight, {}},         {4, 3, 0, true, dsTopLeft, {}},
      {4, 12, 0, false, dsBottomLeft, {}},      {15, 12, 0, false, dsBottomRight, {}},
      {9, 3, 0, true, dsTop, {}},               {9, 12, 0, true, dsBottom, {}},
      {4, 7, 0, false, dsLeft, {}},             {15, 7, 0, true, dsRight, {}},
      {9, 7, ssShift, false, dsMove, TRangeCursor::RangeClose},
      {9, 7, ssCtrl, false, dsNewRange, {}},    {15, 3, ssCtrl, true, dsNewRange, {}},
      {1, 1, ssShift, true, dsScroll, TRangeCursor::ClosedHand},  // Shift outside the range: no move
      {9, 7, 0, true, dsScroll, TRangeCursor::ClosedHand},
      {9, 7, 0, false, dsAddTrans, {}},  // the add-transparent tool fills and stays
  };
  for (const Case& c : cases) {
    DragFixture f;
    f.editor.ApplyRange({5, 4, 14, 11});
    f.drag.SelectTool(c.hand);
    TDragAnswer answer = f.Press(c.x, c.y, c.shift);
    EXPECT_EQ(f.drag.State(), c.state) << c.x << "," << c.y;
    EXPECT_EQ(answer.screenCursor, c.screen) << c.x << "," << c.y;
    EXPECT_EQ(f.editor.Model().HasTrans, !c.hand && c.state == dsAddTrans);
  }
}

TEST(RangeDrag, CursorsByHitCode) {
  using C = TRangeCursor;
  const C byHit[] = {C::OpenHand, C::SizeNS, C::SizeWE, C::SizeWE, C::SizeNS, C::SizeNWSE,
                     C::SizeNESW, C::SizeNESW, C::SizeNWSE, C::RangeOpen, C::NewRange};
  for (uint8_t hit = rhArea; hit <= rhNewRange; ++hit) EXPECT_EQ(CursorForHit(hit, dsHand), byHit[hit - 1]);
  EXPECT_EQ(CursorForHit(rhArea, dsAddTrans), C::Spoit);
  EXPECT_EQ(CursorForHit(rhMove, dsAddTrans), C::RangeOpen);
  // Hovering follows the modifiers; Shift outside the range is no move.
  DragFixture f;
  f.editor.ApplyRange({5, 4, 14, 11});
  f.drag.SelectTool(true);
  EXPECT_EQ(f.drag.Move(f.Box(9, 7), {}, ssShift).cursor, C::RangeOpen);
  EXPECT_EQ(f.drag.ModifiersChanged(f.Box(1, 1), ssShift).cursor, C::OpenHand);
  EXPECT_EQ(f.drag.ModifiersChanged(f.Box(1, 1), ssCtrl).cursor, C::NewRange);
  EXPECT_EQ(f.drag.Move(f.Box(4, 7), {}, 0).cursor, C::SizeWE);
}

TEST(RangeDrag, ThreeScreenPixelsAreNoDragAndScrollingFollowsThePointer) {
  DragFixture f;
  f.drag.SelectTool(true);
  f.drag.Press(f.Box(9, 7), {100, 100}, ssLeft, TButton::Left);
  TDragAnswer a = f.drag.Move(f.Box(9, 7), {102, 102}, ssLeft);  // 8 squared: not yet
  EXPECT_EQ(f.drag.State(), dsScroll);
  EXPECT_FALSE(a.repaintNow);
  EXPECT_EQ(a.scroll, (TPoint{0, 0}));
  a = f.drag.Move(f.Box(9, 7), {97, 101}, ssLeft);  // 10 squared: dragging, at once
  EXPECT_EQ(f.drag.State(), dsScroll + 1);
  EXPECT_TRUE(a.repaintNow);
  EXPECT_EQ(a.scroll, (TPoint{3, -1}));
  a = f.drag.Move(f.Box(9, 7), {90, 101}, ssLeft);
  EXPECT_EQ(a.scroll, (TPoint{7, 0}));
  a = f.drag.Release(TButton::Left, true);
  EXPECT_EQ(f.drag.State(), dsHand);
  EXPECT_TRUE(a.restoreScreenCursor);
  EXPECT_EQ(a.cursor, TRangeCursor::OpenHand);
  EXPECT_EQ(f.editor.Range(), (TRect{0, 0, 19, 15}));
  // A press and release without moving changes nothing either.
  f.drag.Press(f.Box(9, 7), {100, 100}, ssLeft, TButton::Left);
  f.drag.Release(TButton::Left, false);
  EXPECT_EQ(f.drag.State(), dsAddTrans);
  EXPECT_EQ(f.editor.Range(), (TRect{0, 0, 19, 15}));
}

TEST(RangeDrag, HandleCrossesTheOppositeEdgeAndEndsInOrder) {
  DragFixture f(100);
  f.editor.ApplyRange({5, 4, 14, 11});
  f.editor.SetZoom(400);
  f.drag.SelectTool(true);
  f.drag.Press(f.Box(4, 7), {0, 0}, ssLeft, TButton::Left);
  ASSERT_EQ(f.drag.State(), dsLeft);
  f.drag.Move(f.Box(18, 7), {56, 0}, ssLeft);
  EXPECT_EQ(f.editor.Range(), (TRect{18, 4, 14, 11}));
  EXPECT_EQ(RangeSizeText(f.editor.Range()), "サイズ=(5, 8)");
  f.drag.Move(f.Box(25, 7), {90, 0}, ssLeft);  // past the picture: cut when the drag ends
  EXPECT_EQ(f.editor.Range(), (TRect{25, 4, 14, 11}));
  TDragAnswer a = f.drag.Release(TButton::Left, true);
  EXPECT_TRUE(a.repaint);
  EXPECT_EQ(f.editor.Range(), (TRect{14, 4, 19, 11}));
}

TEST(RangeDrag, NewRangeFromRightToLeftAndMovingTheRange) {
  DragFixture f;
  f.drag.Press(f.Box(12, 10), {0, 0}, ssCtrl | ssLeft, TButton::Left);
  ASSERT_EQ(f.drag.State(), dsNewRange);
  f.drag.Move(f.Box(3, 2), {-40, -40}, ssCtrl | ssLeft);
  EXPECT_EQ(f.editor.Range(), (TRect{3, 2, 12, 10}));
  f.drag.Move(f.Box(-3, 2), {-70, -40}, ssCtrl | ssLeft);
  EXPECT_EQ(f.editor.Range(), (TRect{0, 2, 12, 10}));
  f.drag.Release(TButton::Left, false);
  // Shift-drag inside: moved by the pointer's travel in picture pixels, 4 screen pixels each.
  f.drag.Press(f.Box(5, 5), {200, 200}, ssShift | ssLeft, TButton::Left);
  ASSERT_EQ(f.drag.State(), dsMove);
  f.drag.Move({f.Box(5, 5).X + 8, f.Box(5, 5).Y + 4}, {208, 204}, ssShift | ssLeft);
  EXPECT_EQ(f.editor.Range(), (TRect{2, 3, 14, 11}));
  f.drag.Move({f.Box(5, 5).X + 80, f.Box(5, 5).Y + 4}, {280, 204}, ssShift | ssLeft);
  EXPECT_EQ(f.editor.Range(), (TRect{7, 3, 19, 11}));  // pushed back inside, size kept
}

TEST(RangeDrag, FillsByClickAltClickAndDrag) {
  // The marked pixels lie inside, away from the handles around the whole picture.
  const Rows picture = {".......", ".A.A.C.", ".A.A.C.", "...BBC.", "......."};
  {
    DragFixture f(400, picture);
    f.Press(1, 1);
    EXPECT_EQ(MaskRows(f.editor.Model()), (Rows{".......", ".#.....", ".#.....", ".......", "......."}));
    f.Press(1, 1, ssAlt);
    EXPECT_EQ(MaskRows(f.editor.Model()), (Rows{".......", ".#.#...", ".#.#...", ".......", "......."}));
  }
  {
    DragFixture f(400, picture);
    f.Press(3, 3);
    f.drag.Move(f.Box(5, 1), {0, 0}, ssLeft);  // the button held: marking goes on
    f.drag.Move(f.Box(9, 9), {0, 0}, ssLeft);  // outside the picture: nothing
    f.drag.Move(f.Box(2, 2), {0, 0}, 0);       // released: only the cursor
    EXPECT_EQ(MaskRows(f.editor.Model()), (Rows{".......", ".....#.", ".....#.", "...###.", "......."}));
    EXPECT_TRUE(f.editor.Model().HasTrans);
  }
}

// A fill asks for the paint-box rectangle of what it marked only, at every zoom wide enough to
// hold the stretched pixels; a fill that marks nothing asks for no painting.
TEST(RangeDrag, FillsRepaintOnlyThePaintBoxOfWhatTheyMarked) {
  const Rows picture = {".......", ".A.A.C.", ".A.A.C.", "...BBC.", "......."};
  DragFixture f(400, picture);
  TDragAnswer answer = f.Press(1, 1);
  EXPECT_TRUE(answer.repaint);
  ASSERT_TRUE(answer.repaintBox);
  EXPECT_EQ(*answer.repaintBox, (TRect{13, 13, 19, 23}));  // pixels (1, 1) to (1, 2) at 4 × 4
  answer = f.Press(1, 1, ssAlt);
  ASSERT_TRUE(answer.repaintBox);
  EXPECT_EQ(*answer.repaintBox, (TRect{13, 13, 27, 23}));  // every A
  answer = f.drag.Move(f.Box(9, 9), {0, 0}, ssLeft);
  EXPECT_FALSE(answer.repaint);

  struct Case {
    TRect part;
    int zoom;
    TRect box;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 100, {9, 9, 12, 12}},
      {{3, 2, 5, 2}, 200, {15, 13, 23, 17}},
      {{1, 0, 6, 0}, 25, {9, 9, 13, 12}},   // a quarter pixel still covers a whole one
      {{4, 4, 7, 7}, 50, {11, 11, 15, 15}},
      {{2, 1, 2, 1}, 800, {25, 17, 35, 27}},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxRectOfPart(c.part, c.zoom), c.box) << c.zoom;
}

TEST(RangeDrag, ArrowKeysMoveAndResize) {
  struct Case {
    TRect before;
    int dx, dy;
    TShiftState shift;
    TRect after;
  };
  const Case cases[] = {
      {{12, 4, 16, 11}, 1, 0, ssShift, {15, 4, 19, 11}},           // five right, stopped at the edge
      {{5, 4, 10, 11}, -1, 0, ssCtrl | ssShift, {5, 4, 10, 11}},   // six wide: five narrower is too much
      {{5, 4, 10, 11}, -1, 0, ssCtrl, {5, 4, 9, 11}},
      {{5, 4, 6, 11}, -1, 0, ssCtrl, {5, 4, 6, 11}},                // two wide cannot narrow
      {{5, 4, 19, 11}, 1, 0, ssCtrl, {5, 4, 19, 11}},               // at the right edge
      {{5, 4, 10, 11}, 0, -1, 0, {5, 3, 10, 10}},
      {{5, 2, 10, 11}, 0, -1, ssShift, {5, 0, 10, 9}},
  };
  for (const Case& c : cases) {
    DragFixture f;
    f.editor.ApplyRange(c.before);
    f.drag.ArrowKey(c.dx, c.dy, c.shift);
    EXPECT_EQ(f.editor.Range(), c.after) << c.before.Left << " " << c.dx << " " << c.shift;
  }
}

TEST(RangeView, CoordinatesAndZoomSteps) {
  EXPECT_EQ(PictureCoord(5, 800), 0);  // 5 pixels left of the picture, truncated toward zero
  EXPECT_EQ(PictureCoord(5, 100), -5);
  EXPECT_EQ(PictureCoord(10 + 7, 25), 28);
  EXPECT_EQ(BoxExtent(4000, 25), 1020);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ZoomIndexOf(kRangeZooms[i]), i);
  EXPECT_EQ(ZoomIndexOf(10), 0);
  // The picture point at the centre is kept: 1000 pixels at 100 % in a 300-pixel view scrolled to
  // 250 has 400 in the middle; at 200 % the view scrolls to 650.
  EXPECT_EQ(ZoomCentre(1020, 300, 250, 100), 400);
  EXPECT_EQ(ScrollForCentre(400, 200, 300), 650);
  EXPECT_EQ(ZoomCentre(220, 300, 0, 100), 110);  // smaller than the view: its own centre
}

}  // namespace
