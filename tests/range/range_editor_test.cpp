/*
 * These tests run DrawRangeFrame and TRangeEditor on pictures small enough to write as letters.
 * Editor cases load a source model, pass its picture, mask and range to Setup, edit, and then
 * check the range, the mask or the View. The frame is XORed into the View itself, so a change of
 * range has to erase the old frame before it draws the new one, and most expectations would show a
 * leftover dot. Edits stay in the editor's own model until TakeResults moves them into the source
 * model. The last test compares partial recomposition with a full one on random pictures.
 */
#include "range/range_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "range/range_frame.h"
#include "range_fixture.h"

namespace {

// The View of a model as letters: '.' the plain colour, 'x' inverted, 'T' TransColor.
Rows ViewRows(const TRangeModel& model, TColorRef plain) {
  Rows rows;
  for (int y = 0; y < RecPictureHeight(model.View); ++y) {
    std::string row;
    for (int x = 0; x < RecPictureWidth(model.View); ++x) {
      TColorRef c = ColourAt(model.View, x, y);
      // The plain colour is tested first, so a TransColor equal to it reads as '.'. A '?' is a
      // colour none of the three explains and fails the comparison with the expected rows.
      row += c == plain ? '.' : c == (plain ^ 0xFFFFFF) ? 'x' : c == model.TransColor ? 'T' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

const Rows kGrey(6, std::string(7, '@'));  // '@' is 0x404040

TEST(RangeFrame, DottedXorFrameOutsideTheRangeRemovedByDrawingTwice) {
  TRangeModel model;
  LoadRows(model, kGrey);
  DrawRangeFrame(model.View, {2, 1, 4, 3});
  // Ranges include both ends, so {2, 1, 4, 3} covers columns 2 to 4 and rows 1 to 3. The frame is
  // the ring one pixel further out, columns 1 to 5 and rows 0 to 4, with every other pixel
  // inverted: 0x404040 becomes 0xBFBFBF. The range itself stays untouched.
  EXPECT_EQ(ViewRows(model, 0x404040), (Rows{"..x.x..", ".x...x.", ".......", ".x...x.", "..x.x..", "......."}));
  DrawRangeFrame(model.View, {2, 1, 4, 3});
  EXPECT_EQ(std::memcmp(model.View.pBits, model.WorkPicture.pBits, RecPictureImageSize(model.View)), 0);
  // A frame around the whole picture lies entirely outside it.
  DrawRangeFrame(model.View, {0, 0, 6, 5});
  EXPECT_EQ(std::memcmp(model.View.pBits, model.WorkPicture.pBits, RecPictureImageSize(model.View)), 0);
}

TEST(RangeEditor, ApplyRangeMovesTheFrameAndRebuildsHandles) {
  TRangeModel main;
  LoadRows(main, kGrey);
  TRangeEditor editor;
  editor.Setup(main.WorkPicture, main.Mask, TrimRange(main), 0x00AA00, false, 100);
  // Setup already took the whole picture as the range, so the same range again is no change and
  // gives false.
  EXPECT_FALSE(editor.ApplyRange({0, 0, 6, 5}));
  EXPECT_TRUE(editor.ApplyRange({2, 1, 4, 3}));
  EXPECT_EQ(ViewRows(editor.Model(), 0x404040),
            (Rows{"..x.x..", ".x...x.", ".......", ".x...x.", "..x.x..", "......."}));
  EXPECT_EQ(editor.Selection().Anchors.Bounds, (TRect{2, 1, 4, 3}));
  // The keys: Shift+Right by 5 stops at the right edge; Ctrl+Shift+Left on a 3-wide range does nothing.
  EXPECT_TRUE(editor.MoveByKeys(5, 0));
  // The left edge would go from 2 to 7, but the right edge may only reach column 6. The shift is
  // cut from 5 to 2 and the width stays 3.
  EXPECT_EQ(editor.Range(), (TRect{4, 1, 6, 3}));
  EXPECT_FALSE(editor.ResizeByKeys(-5, 0));
  editor.SetZoom(800);
  // At 800 % these handle bounds centre on (3, 0), the corner of the frame just up and left of the
  // range corner (4, 1).
  EXPECT_EQ(editor.Selection().Anchors.Items[1]->Bounds, (TRect{2, -1, 4, 1}));
}

TEST(RangeEditor, HandleDragsCrossEdgesAndEndInOrder) {
  TRangeModel main;
  LoadRows(main, kGrey);
  TRangeEditor editor;
  editor.Setup(main.WorkPicture, main.Mask, {1, 1, 3, 3}, 0, false, 100);
  EXPECT_TRUE(editor.DragHandle(rhLeft, {5, 2}));
  // During a drag the edges may cross: Left becomes 5 while Right stays 3. The size text still
  // counts columns 3 to 5, giving 3.
  EXPECT_EQ(editor.Range(), (TRect{5, 1, 3, 3}));
  EXPECT_EQ(RangeSizeText(editor.Range()), "サイズ=(3, 3)");
  EXPECT_TRUE(editor.DragHandle(rhBottomRight, {9, -4}));
  EXPECT_EQ(editor.Range(), (TRect{5, 1, 6, -4}));  // Bottom is only cut at h − 1
  EXPECT_TRUE(editor.EndHandleDrag());
  // Ending the drag swaps the crossed edges and cuts them to the picture: Top −4 and Bottom 1 come
  // from exchanging 1 and −4, and −4 is then raised to 0.
  EXPECT_EQ(editor.Range(), (TRect{5, 0, 6, 1}));
  EXPECT_TRUE(editor.DragNewRange({4, 4}, {1, 2}));
  EXPECT_EQ(editor.Range(), (TRect{1, 2, 4, 4}));
  // Whatever was dragged, exactly one frame is in View.
  TRangeModel check;
  LoadRows(check, kGrey);
  DrawRangeFrame(check.View, {1, 2, 4, 4});
  // A frame left behind by one of the drags would stay as extra inverted dots, and one drawn twice
  // would be missing.
  EXPECT_EQ(ViewRows(editor.Model(), 0x404040), ViewRows(check, 0x404040));
}

TEST(RangeEditor, OkHandsOverMaskViewAndTrimmedPictureCancelLeavesTheModel) {
  TRangeModel main;
  LoadRows(main, {"AAAA", "ABBA", "AAAA"});
  main.TransColor = 0x0000FF00;
  {
    // The inner block destroys this editor without TakeResults, so the fill and the range set in
    // it must not reach main.
    TRangeEditor cancelled;
    cancelled.Setup(main.WorkPicture, main.Mask, TrimRange(main), main.TransColor, main.HasTrans, 100);
    cancelled.Fill(0, 0, false);
    cancelled.ApplyRange({1, 1, 2, 1});
  }
  EXPECT_EQ(MaskRows(main), (Rows{"....", "....", "...."}));
  EXPECT_EQ(TrimRange(main), (TRect{0, 0, 3, 2}));

  TRangeEditor editor;
  editor.Setup(main.WorkPicture, main.Mask, TrimRange(main), main.TransColor, main.HasTrans, 100);
  editor.Fill(9, 9, false);  // outside: nothing marked, yet HasTrans
  EXPECT_TRUE(editor.Model().HasTrans);
  // The two B pixels touch, so a contiguous fill and a same-colour fill mark the same pair.
  editor.Fill(1, 1, true);
  editor.SetTransColor(0x00123456);
  ASSERT_TRUE(editor.AdjustRange());
  EXPECT_EQ(editor.Range(), (TRect{0, 0, 3, 2}));  // the frame of A around the B pair stays opaque
  editor.ApplyRange({1, 0, 2, 1});
  editor.TakeResults(main);
  // The mask and the View are moved, not copied. The editor is left with null pictures, so its
  // Model must not be used for drawing afterwards.
  EXPECT_EQ(editor.Model().Mask.pBits, nullptr);
  EXPECT_EQ(editor.Model().View.pBits, nullptr);
  EXPECT_TRUE(main.HasTrans);
  EXPECT_EQ(main.TransColor, 0x00123456u);
  EXPECT_EQ(MaskRows(main), (Rows{"....", ".##.", "...."}));
  EXPECT_EQ(TrimRange(main), (TRect{1, 0, 2, 1}));
  // TrimmedPicture is addressed in coordinates of the whole picture, not from its own corner.
  // Column 1 of row 0 is an opaque A; column 2 of row 1 is a marked B and shows TransColor.
  EXPECT_EQ(ColourAt(main.TrimmedPicture, 1, 0), LetterColour('A'));
  EXPECT_EQ(ColourAt(main.TrimmedPicture, 2, 1), 0x00123456u);
  // The View handed over carries no frame.
  EXPECT_EQ(ColourAt(main.View, 0, 0), LetterColour('A'));
  EXPECT_EQ(ColourAt(main.View, 3, 2), LetterColour('A'));
}

TEST(RangeEditor, ClearKeepsTheRangeAndAdjustOnTransparentRangeChangesNothing) {
  TRangeModel main;
  LoadRows(main, {"AAA", "AAA"});
  TRangeEditor editor;
  editor.Setup(main.WorkPicture, main.Mask, {1, 0, 2, 1}, 0, false, 100);
  editor.Fill(0, 0, false);
  EXPECT_FALSE(editor.AdjustRange());
  EXPECT_EQ(editor.Range(), (TRect{1, 0, 2, 1}));
  editor.ClearTransparency();
  EXPECT_FALSE(editor.Model().HasTrans);
  EXPECT_EQ(editor.Range(), (TRect{1, 0, 2, 1}));
  // True means that opaque pixels were found, not that the range changed. After clearing, the
  // whole range is opaque and nothing has to shrink.
  EXPECT_TRUE(editor.AdjustRange());
}

}  // namespace

namespace {

// The View a full recomposition gives for the editor's mask, with its frame.
std::vector<TColorRef> FullView(const TrecPicture& work, const TRangeEditor& editor) {
  // The reference takes the editor's mask as given, so this comparison checks the composition and
  // the frame, not which pixels a fill marked.
  TRangeModel full;
  RecPictureCopy(full.WorkPicture, work, false);
  RecPictureCopy(full.Mask, editor.Model().Mask, false);
  full.TransColor = editor.Model().TransColor;
  ComposeView(full);
  DrawRangeFrame(full.View, editor.Range());
  std::vector<TColorRef> pixels;
  for (int y = 0; y < RecPictureHeight(full.View); ++y)
    for (int x = 0; x < RecPictureWidth(full.View); ++x) pixels.push_back(ColourAt(full.View, x, y));
  return pixels;
}

std::vector<TColorRef> Pixels(const TrecPicture& view) {
  std::vector<TColorRef> pixels;
  for (int y = 0; y < RecPictureHeight(view); ++y)
    for (int x = 0; x < RecPictureWidth(view); ++x) pixels.push_back(ColourAt(view, x, y));
  return pixels;
}

}  // namespace

// Each fill composes only the part it reached; the View, frame included, stays what composing it
// whole gives, through fills on and off the frame, moved frames and points outside.
TEST(RangeEditor, FillsComposeTheirPartAsTheWholeWouldBe) {
  // The fixed seed repeats the same pictures and fills on every run, so the round and step in a
  // failure message are enough to find the case again.
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    const int w = 4 + int(random() % 30), h = 4 + int(random() % 20);
    Rows rows(h, std::string(w, '.'));
    for (auto& row : rows)
      for (char& c : row) c = "..AB@"[random() % 5];
    TRangeModel source;
    LoadRows(source, rows);
    TRangeEditor editor;
    // Left is below w / 2 and Right is from w / 2 up to at most w − 1, so the range is ordered and
    // inside the picture. With w = 5, Left is 0 or 1 and Right is 2 or 3.
    const TRect range{int(random() % (w / 2)), int(random() % (h / 2)), w / 2 + int(random() % (w / 2)),
                      h / 2 + int(random() % (h / 2))};
    editor.Setup(source.WorkPicture, source.Mask, range, 0x123456, false, 100);
    for (int step = 0; step < 12; ++step) {
      // This range leaves a border of one pixel, so from here on the frame runs along the
      // outermost pixels of the picture.
      if (step == 6) editor.ApplyRange({1, 1, w - 2, h - 2});
      // X runs from −1 to w and Y from −1 to h, so some points fall just outside each edge.
      const int X = int(random() % (w + 2)) - 1, Y = int(random() % (h + 2)) - 1;
      editor.Fill(X, Y, random() % 3 == 0);
      ASSERT_EQ(Pixels(editor.Model().View), FullView(source.WorkPicture, editor))
          << "round " << round << " step " << step << " at " << X << "," << Y;
    }
  }
}
