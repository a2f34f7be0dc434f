/*
 * Pins the arithmetic behind a track bar popup: which value belongs to which position, where
 * labels and ticks fall, how stepping and snapping round, how field text is read and where the
 * popup goes. Everything is called with plain numbers and no window is needed.
 */
#include "controls/track_scale.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> LabelTexts(const TTrackMarks& marks) {
  std::vector<std::string> texts;
  for (const TTrackLabel& l : marks.labels) texts.push_back(FormatGeneral(l.value));
  return texts;
}

TEST(TrackMarks, LabelSetsOfTheColourAndSizeFields) {
  struct Case {
    TTrackScale scale;
    int count, e;
    std::vector<std::string> labels;
    std::vector<int> xs;
  };
  // A label's x is its position times e over count - 1, cut to a whole number: 200 on the first
  // scale gives 200 * 256 / 255 = 200, and 5 on the third, at position 4, gives 4 * 252 / 27 = 37.
  const Case cases[] = {
      {{etbvsNormal, 0, 255, 1}, 256, 256, {"0", "50", "100", "150", "200", "255"}, {0, 50, 100, 150, 200, 256}},
      {{etbvsNormal, 1, 200, 1}, 200, 200, {"1", "50", "100", "150", "200"}, {0, 49, 99, 149, 200}},
      {{etbvsExp2, 1, 1000, 1}, 28, 252, {"1", "5", "10", "50", "100", "500", "1000"}, {0, 37, 84, 121, 168, 205, 252}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.scale.Count(), c.count);
    int e = UsableTrackLength(c.count);
    EXPECT_EQ(e, c.e);
    TTrackMarks marks = TrackMarks(c.scale, e);
    EXPECT_EQ(LabelTexts(marks), c.labels);
    std::vector<int> xs;
    for (const TTrackLabel& l : marks.labels) xs.push_back(l.x);
    EXPECT_EQ(xs, c.xs);
  }
}

TEST(TrackScale, PositionsAndValuesOfTheThreeStyles) {
  TTrackScale exp2{etbvsExp2, 1, 1000, 1};
  // Each decade takes nine positions, 1 to 9 at 0 to 8 and 10 to 90 at 9 to 17, so 50 is at 13 and
  // 1000 at 27.
  EXPECT_EQ(exp2.ValueOf(9), 10);
  EXPECT_EQ(exp2.ValueOf(13), 50);
  EXPECT_EQ(exp2.ValueOf(27), 1000);
  EXPECT_EQ(exp2.PositionOf(50), 13);
  EXPECT_EQ(exp2.PositionOf(5000), 27);  // kept on the bar
  TTrackMarks marks = TrackMarks(exp2, 252);
  EXPECT_EQ(marks.ticks.size(), 26u);  // every inner position
  TTrackScale normal{etbvsNormal, 0, 2000, 1};
  EXPECT_EQ(normal.ValueOf(1234), 1230);  // three significant digits of the step count
  EXPECT_EQ(normal.PositionOf(77.4), 77);
  TTrackScale exp1{etbvsExp1, 1, 100, 0.1};
  EXPECT_EQ(exp1.Count(), 21);
  EXPECT_DOUBLE_EQ(exp1.ValueOf(10), 10);
  EXPECT_EQ(exp1.PositionOf(10), 10);
  for (auto [v, index] : {std::pair{1.0, 0}, {9.0, 8}, {10.0, 9}, {90.0, 17}, {100.0, 18}, {200.0, 19}, {300.0, 20}})
    EXPECT_EQ(ScaleIndex(v), index) << v;
}

TEST(TrackScale, SteppingWrapAndSnap) {
  // A step goes to the next multiple of 5, not 5 further: 7 becomes 10, not 12.
  EXPECT_EQ(StepUp(7, 0.01, 5), 10);
  EXPECT_EQ(StepUp(10, 0.01, 5), 15);
  EXPECT_EQ(StepDown(10, 1, 5), 5);
  EXPECT_EQ(StepDown(10, 0.01, 5), 5);
  EXPECT_EQ(WrapOrClamp(256, 0, 255, true), 0);
  EXPECT_EQ(WrapOrClamp(-1, 0, 360, true), 360);
  EXPECT_EQ(WrapOrClamp(256, 0, 255, false), 255);
  EXPECT_DOUBLE_EQ(SnapToScale(0.1 + 0.2, 0, 255), 0.3);
  EXPECT_EQ(SnapToScale(12.4, 0, 1000), 12);
  // An empty range gives its minimum.
  EXPECT_EQ(SnapToScale(12.4, 0, 0), 0);
}

TEST(FieldText, FormatAndParse) {
  EXPECT_EQ(FormatGeneral(100), "100");
  EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
  EXPECT_EQ(FormatGeneral(33.33), "33.33");
  EXPECT_EQ(FormatHex(255), "FF");
  EXPECT_EQ(FormatHex(0), "0");
  struct Case { const char* text; bool hex; bool ok; double value; };
  const Case cases[] = {
      {"300", false, true, 300}, {" 1e2 ", false, true, 100}, {"12.5", false, true, 12.5}, {"", false, false, 0},
      {"-", false, false, 0},    {"1a", false, false, 0},     {"inf", false, false, 0},    {"ff", true, true, 255},
      {"", true, true, 0},       {"1g", true, true, 16},
  };
  for (const Case& c : cases) {
    // No case expects -7, so a parser that reports success without storing a value is noticed.
    double v = -7;
    EXPECT_EQ(ParseFieldText(c.text, c.hex, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(PlacePopup, StaysOnTheWorkAreaAndThePointerFollows) {
  // The wished left is the first argument less the second, and pointerShift is how far the popup
  // was moved from it: 790 - 50 = 740 is limited to 800 - 230 = 570, a shift of -170.
  const TRect work{0, 0, 800, 600};
  // Thumb under the pointer, below the edit.
  TPopupPlace p = PlacePopup(400, 50, 120, 20, 230, 40, work);
  EXPECT_EQ(p.left, 350);
  EXPECT_EQ(p.top, 120);
  EXPECT_EQ(p.pointerShift, 0);
  // Near the left edge: pushed inside, the pointer moves right by as much.
  p = PlacePopup(10, 50, 120, 20, 230, 40, work);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.pointerShift, 40);
  // Near the right and bottom edges: moved left, and above the edit.
  p = PlacePopup(790, 50, 580, 20, 230, 40, work);
  EXPECT_EQ(p.left, 570);
  EXPECT_EQ(p.pointerShift, -170);
  // Below the edit it would end at 580 + 40 = 620, past 600, so it goes to 580 - 20 - 40.
  EXPECT_EQ(p.top, 520);
}

}  // namespace
