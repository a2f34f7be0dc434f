/*
 * Draws small letter pictures into a range model and checks what the fills, the view and the
 * trimmed cut make of them. LoadRows writes the working picture and resets the model, the fills
 * read that picture and mark pixels in the mask, and MaskRows turns the mask back into text to
 * compare. ComposeView then builds the view from picture and mask, and CutTrimmedPicture cuts from
 * the view as it stands, so a test that expects new marks in the cut composes first.
 */
#include "range/range_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "range/range_rect.h"
#include "range_fixture.h"

namespace {

TEST(RangeModel, ResetGivesEmptyMaskWholeRangeAndKeepsTransColor) {
  TRangeModel model;
  // Both fields are set before LoadRows because the reset runs inside it: the colour must survive
  // it and the flag must not.
  model.TransColor = 0x123456;
  model.HasTrans = true;
  LoadRows(model, {"AB.", "..A"});
  EXPECT_FALSE(model.HasTrans);
  EXPECT_EQ(model.TransColor, 0x123456u);
  EXPECT_EQ(MaskRows(model), (Rows{"...", "..."}));
  EXPECT_EQ(TrimRange(model), (TRect{0, 0, 2, 1}));
  EXPECT_NE(model.View.hBitmap, nullptr);
  EXPECT_EQ(std::memcmp(model.View.pBits, model.WorkPicture.pBits, RecPictureImageSize(model.View)), 0);
  EXPECT_EQ(std::memcmp(model.TrimmedPicture.pBits, model.WorkPicture.pBits, RecPictureImageSize(model.View)), 0);
}

TEST(RangeModel, SameColourFillMarksEveryExactMatch) {
  TRangeModel model;
  LoadRows(model, {"A.A", ".AB", "A.."});
  FillSameColour(model, 0, 0);
  EXPECT_EQ(MaskRows(model), (Rows{"#.#", ".#.", "#.."}));
  // Column 3 is one past the last and column -1 one before the first; such seeds must leave the
  // mask as it was.
  FillSameColour(model, 3, 0);
  FillSameColour(model, -1, 1);
  EXPECT_EQ(MaskRows(model), (Rows{"#.#", ".#.", "#.."}));
  // A one-colour picture becomes entirely transparent; the range then cannot be adjusted.
  TRangeModel flat;
  LoadRows(flat, {"BBB", "BBB"});
  FillSameColour(flat, 1, 1);
  EXPECT_EQ(MaskRows(flat), (Rows{"###", "###"}));
  TRect range{0, 0, 2, 1};
  EXPECT_FALSE(AutoAdjustRange(flat.Mask, range));
  EXPECT_EQ(range, (TRect{0, 0, 2, 1}));
}

TEST(RangeModel, ContiguousFillSpreadsAcrossEdgesOnly) {
  TRangeModel model;
  LoadRows(model, {"....", ".A..", "..AA", "A..A"});
  // The A at (1, 1) touches the one at (2, 2) only by a corner, so the fill stays at one pixel.
  // From (2, 2) the next fill goes right to (3, 2) and down to (3, 3), but never reaches the A at
  // (0, 3).
  FillContiguous(model, 1, 1);
  EXPECT_EQ(MaskRows(model), (Rows{"....", ".#..", "....", "...."}));
  FillContiguous(model, 2, 2);
  EXPECT_EQ(MaskRows(model), (Rows{"....", ".#..", "..##", "...#"}));
  FillContiguous(model, 4, 0);
  FillContiguous(model, 0, -1);
  EXPECT_EQ(MaskRows(model), (Rows{"....", ".#..", "..##", "...#"}));
}

// With a tolerance a pixel matches when no byte differs from the seed's by more than it; the
// seed's colour counts, not the neighbour's, so the contiguous area does not drift from 0 over 1
// to 2. Tolerance 0 is the exact fill.
TEST(RangeModel, FillsMatchColoursWithinTheTolerance) {
  // A digit is drawn with its character code in all three channels, so the difference between two
  // digits is their colour distance.
  const Rows picture = {"0125",  // grey levels 48, 49, 50, 53
                        "9992",
                        "1000"};
  const struct {
    int tolerance;
    Rows contiguous, sameColour;
  } cases[] = {
      {0, {"#...", "....", "...."}, {"#...", "....", ".###"}},
      {1, {"##..", "....", "...."}, {"##..", "....", "####"}},
      {2, {"###.", "....", "...."}, {"###.", "...#", "####"}},
      {255, {"####", "####", "####"}, {"####", "####", "####"}},
  };
  // At tolerance 2 the contiguous fill stops after three pixels: the 5 is 5 away from the seed and
  // the 9s below are 9 away. The same-colour fill still finds the 2 at the end of the second row
  // and the whole third row.
  for (const auto& c : cases) {
    TRangeModel contiguous, same;
    LoadRows(contiguous, picture);
    LoadRows(same, picture);
    const TRect marked = FillContiguous(contiguous, 0, 0, c.tolerance);
    FillSameColour(same, 0, 0, c.tolerance);
    EXPECT_EQ(MaskRows(contiguous), c.contiguous) << c.tolerance;
    EXPECT_EQ(MaskRows(same), c.sameColour) << c.tolerance;
    EXPECT_EQ(marked.Left, 0) << c.tolerance;
  }
  // Colours differing in one byte only: blue and red are far apart, whatever green does.
  TRangeModel colours;
  LoadRows(colours, {"AB"});
  // Red against blue differs by 255 in two channels, one more than the tolerance of 254.
  FillSameColour(colours, 0, 0, 254);
  EXPECT_EQ(MaskRows(colours), (Rows{"#."}));
}

TEST(RangeModel, ContiguousFillFollowsWindingShapes) {
  TRangeModel model;
  LoadRows(model, {"AAAAAAA",
                   "A.....A",
                   "A.AAA.A",
                   "A.A.A.A",
                   "A.A...A",
                   "A.AAAAA",
                   "A......"});
  // The seed is the inner end of the spiral. The way out first goes down, then up, left, down
  // again and right, so a fill that sweeps in one vertical direction only would miss part of it.
  FillContiguous(model, 3, 3);
  EXPECT_EQ(MaskRows(model), (Rows{".......", ".#####.", ".#...#.", ".#.#.#.", ".#.###.", ".#.....",
                                   ".######"}));
}

// A breadth-first walk of the 4-connected area, for comparing with the scanline fill.
Rows Reference(const Rows& rows, int X, int Y) {
  const int w = int(rows[0].size()), h = int(rows.size());
  Rows out(h, std::string(w, '.'));
  std::vector<TPoint> queue{{X, Y}};
  out[Y][X] = '#';
  // The queue grows inside the loop, so its size is read again on each pass. Pixels are marked
  // when queued, not when visited, which keeps any from entering twice.
  for (size_t i = 0; i < queue.size(); ++i) {
    // A copy, since push_back may move the queue's memory while this point is in use.
    const TPoint p = queue[i];
    const TPoint next[] = {{p.X - 1, p.Y}, {p.X + 1, p.Y}, {p.X, p.Y - 1}, {p.X, p.Y + 1}};
    for (TPoint q : next)
      if (q.X >= 0 && q.Y >= 0 && q.X < w && q.Y < h && out[q.Y][q.X] == '.' && rows[q.Y][q.X] == rows[Y][X]) {
        out[q.Y][q.X] = '#';
        queue.push_back(q);
      }
  }
  return out;
}

TEST(RangeModel, ContiguousFillMatchesBreadthFirstWalkOnRandomPictures) {
  // The fixed seed gives the same pictures on every run, so a reported round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int w = 1 + int(random() % 70), h = 1 + int(random() % 40);
    Rows rows(h, std::string(w, '.'));
    for (auto& row : rows)
      for (char& c : row) c = random() % 100 < 45 ? 'A' : '.';
    TRangeModel model;
    LoadRows(model, rows);
    const int X = int(random() % w), Y = int(random() % h);
    FillContiguous(model, X, Y);
    ASSERT_EQ(MaskRows(model), Reference(rows, X, Y)) << round;
  }
}

TEST(RangeModel, FillsReadTheWorkingPictureNotTheView) {
  TRangeModel model;
  LoadRows(model, {"..B..", "..B.."});
  // White is also the colour around the B column. In a view that shows the marked column in this
  // colour, a fill from (0, 0) would run on to column 4; in the working picture it stops at column
  // 1.
  model.TransColor = LetterColour('.');
  FillSameColour(model, 2, 0);
  ComposeView(model);
  FillContiguous(model, 0, 0);
  EXPECT_EQ(MaskRows(model), (Rows{"###..", "###.."}));
}

TEST(RangeModel, HundredMegapixelOneColourPictureFillsWhole) {
  TRangeModel model;
  const int w = 10000, h = 10000;
  // The pictures are created by hand, without a reset, so the mask needs its own zeroing. The
  // picture takes 300 million bytes and the mask 100 million.
  RecPictureCreate(model.WorkPicture, {}, w, h, 24, false);
  std::memset(model.WorkPicture.pBits, 0x5A, RecPictureImageSize(model.WorkPicture));
  RecPictureCreate(model.Mask, {}, w, h, 8, false);
  std::memset(model.Mask.pBits, 0, RecPictureImageSize(model.Mask));
  FillContiguous(model, w / 2, h / 2);
  const uint8_t* first = model.Mask.pBits;
  const size_t bytes = RecPictureImageSize(model.Mask);
  EXPECT_EQ(first[0], 255);
  // Comparing the mask with itself shifted by one byte shows that every byte equals the first. The
  // width is a multiple of 4, so rows aligned to four bytes have no padding to upset this.
  EXPECT_EQ(std::memcmp(first, first + 1, bytes - 1), 0);
}

TEST(RangeModel, ComposeViewShowsTransparentPixelsInTransColorAndClearKeepsRange) {
  TRangeModel model;
  LoadRows(model, {"AB", "BA"});
  model.TransColor = 0x00336699;
  FillSameColour(model, 0, 0);
  model.HasTrans = true;
  ComposeView(model);
  EXPECT_EQ(ColourAt(model.View, 0, 0), 0x00336699u);
  EXPECT_EQ(ColourAt(model.View, 1, 0), LetterColour('B'));
  EXPECT_EQ(ColourAt(model.View, 1, 1), 0x00336699u);
  // The cut keeps its place in the picture as its origin, so its single pixel is still addressed
  // as (1, 1).
  CutTrimmedPicture(model, {1, 1, 1, 1});
  EXPECT_EQ(model.TrimmedPicture.ptOrigin, (TPoint{1, 1}));
  EXPECT_EQ(ColourAt(model.TrimmedPicture, 1, 1), 0x00336699u);
  EXPECT_EQ(*TrimMaskTopLeft(model), 255);
  ClearMask(model);
  EXPECT_FALSE(model.HasTrans);
  EXPECT_EQ(MaskRows(model), (Rows{"..", ".."}));
  EXPECT_EQ(TrimRange(model), (TRect{1, 1, 1, 1}));
}

// Equal pictures share memory; every change gives the changed one its own, and the others stay
// readable (the sanitizer build checks that nothing is freed twice or read after release).
TEST(RangeModel, SharedPicturesSeparateWhenTheyDiffer) {
  TRangeModel model;
  LoadRows(model, {"AB.", "BA."});
  EXPECT_EQ(model.View.pBits, model.WorkPicture.pBits);
  EXPECT_EQ(model.TrimmedPicture.pBits, model.View.pBits);
  model.TransColor = 0x00336699;
  FillSameColour(model, 0, 0);
  model.HasTrans = true;
  ComposeView(model);
  EXPECT_NE(model.View.pBits, model.WorkPicture.pBits);
  EXPECT_EQ(ColourAt(model.WorkPicture, 0, 0), LetterColour('A'));
  EXPECT_EQ(ColourAt(model.TrimmedPicture, 0, 0), LetterColour('A'));  // cut from the former view
  CutTrimmedPicture(model, {0, 0, 2, 1});
  EXPECT_EQ(model.TrimmedPicture.pBits, model.View.pBits);
  EXPECT_EQ(ColourAt(model.TrimmedPicture, 0, 0), 0x00336699u);
  // This cut leaves out column 0, so it can no longer use the view's memory as the full-size cut
  // did.
  CutTrimmedPicture(model, {1, 0, 2, 1});
  EXPECT_NE(model.TrimmedPicture.pBits, model.View.pBits);
  EXPECT_EQ(ColourAt(model.TrimmedPicture, 1, 1), 0x00336699u);
  TrecPicture view{};
  RecPictureCopy(view, model.WorkPicture, true);
  // The model takes over the memory and empties the caller's record. The new view is a plain copy
  // of the working picture, so the next cut shows red at (1, 1) although the mask still marks it.
  RangeTakeView(model, view);
  EXPECT_EQ(view.pBits, nullptr);
  CutTrimmedPicture(model, {0, 0, 2, 1});
  EXPECT_EQ(ColourAt(model.TrimmedPicture, 1, 1), LetterColour('A'));
}

// A borrowed working picture stays its owner's: the model neither frees nor changes it.
TEST(RangeModel, BorrowedWorkingPictureIsLeftToItsOwner) {
  TrecPicture loaded{};
  TPictureGuard guard(loaded);
  RecPictureCreate(loaded, {}, 2, 1, 24, false);
  SetColour(loaded, 0, 0, LetterColour('A'));
  SetColour(loaded, 1, 0, LetterColour('B'));
  {
    // The inner block destroys the model before the last check, which then reads the owner's
    // pixels after the model has released its own.
    TRangeModel model;
    RangeSetWorkPicture(model, loaded, true);
    EXPECT_NE(loaded.pBits, nullptr);
    FillSameColour(model, 1, 0);
    model.HasTrans = true;
    ComposeView(model);
    RangeSetWorkPicture(model, loaded, true);  // again: the old borrowed picture is not freed
    EXPECT_EQ(TrimRange(model), (TRect{0, 0, 1, 0}));
  }
  EXPECT_EQ(ColourAt(loaded, 1, 0), LetterColour('B'));
}

}  // namespace
