/*
 * Checks the picker's colour arithmetic without widgets: typed and shown channel values, rounding,
 * the colours of grid and bar blocks, and hint texts. Hue is kept in thousandths of a degree,
 * saturation as 0 to 256 and brightness as 0 to 255, but they are typed and shown as degrees and
 * percent. Blocks and hints depend on the picker's current colour, and those of the bar on the
 * selected channel too.
 */
#include "colour_dialog/colour_picker_model.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourPicker, FieldsShowRoundedValuesAndTypingStoresInternalUnits) {
  TColourPicker p;
  p.Start(0x0000FF);
  EXPECT_EQ(p.OldColour(), 0x0000FFu);
  EXPECT_EQ(p.Shown(chHue), 0);
  EXPECT_EQ(p.Shown(chSat), 100);
  EXPECT_EQ(p.Shown(chBri), 100);
  EXPECT_TRUE(p.Typed(chHue, 400));  // clamped to 360 degrees
  EXPECT_EQ(p.Value(chHue), 360000);
  EXPECT_EQ(p.Colour(), 0x0000FFu);
  EXPECT_TRUE(p.Typed(chSat, 50));
  EXPECT_EQ(p.Value(chSat), 128);
  EXPECT_EQ(p.Shown(chSat), 50);
  // False means nothing changed: 50 % is 128 again.
  EXPECT_FALSE(p.Typed(chSat, 50));
  EXPECT_TRUE(p.Typed(chBri, 33));  // 84.15 rounds to 84
  EXPECT_EQ(p.Value(chBri), 84);
  EXPECT_EQ(p.Value(chHue), 360000);  // hue, saturation and brightness were kept
  EXPECT_TRUE(p.Typed(chGreen, 300));
  EXPECT_EQ(p.Value(chGreen), 255);
  // Typing red, green or blue derives the hue anew from all three, so the 360000 kept so far is
  // replaced.
  EXPECT_EQ(p.Value(chHue), HsvFromRgb(p.Value(chRed), 255, p.Value(chBlue)).H);
  // A grey keeps its hue while it is set through saturation.
  p.Start(0x00FF00);
  p.SetChannel(chSat, 0);
  EXPECT_EQ(p.Colour(), 0xFFFFFFu);
  EXPECT_EQ(p.Value(chHue), 120000);
}

TEST(ColourPicker, RoundingTiesToEvenForTheShownValues) {
  EXPECT_EQ(RoundEven(500, 1000), 0);
  EXPECT_EQ(RoundEven(1500, 1000), 2);
  EXPECT_EQ(RoundEven(2501, 1000), 3);
  EXPECT_EQ(RoundHalfAwayDiv(250, 100), 3);
  EXPECT_EQ(RoundHalfAwayDiv(-250, 100), -3);
  TColourPicker p;
  // Red 255 with blue 1 has hue 359766, and 359.766 rounds up to 360 rather than wrapping to 0.
  p.Start(0x0100FF);  // hue just below a full turn shows as 360
  EXPECT_EQ(p.Shown(chHue), 360);
}

TEST(ColourPicker, GridBlocksOfEveryPage) {
  TColourPicker p;
  p.Start(0x00000A);
  struct Case {
    int kind, j, i;
    std::optional<TColorRef> colour;
  };
  // RGB grids step by 0x11 and keep the picker's own value for the fixed channel: column 3, row 2
  // of the red grid is blue 0x33, green 0x22 and red 0x0A. An empty optional marks a cell without
  // a colour.
  const Case cases[] = {
      {chRed, 3, 2, 0x33220A},         {chGreen, 3, 2, 0x220033},   {chBlue, 3, 2, 0x003322},
      {chHue, 10, 10, 0x0000FF},       {chHue, 0, 10, 0xFFFFFF},    {chSat, 12, 0, 0},
      {kDisplayPalette, 14, 4, 0xFF80FF}, {kDisplayPalette, 10, 5, {}}, {kDisplayPalette, 14, 9, {}},
      {kDisplayPalette, 9, 9, 0xFFFFFF}, {kDisplayWeb, 17, 11, 0xFFFFFF}, {kDisplayWeb, 15, 12, 0x800080},
      {kDisplayWeb, 16, 12, {}},       {kDisplayWeb, 17, 12, {}},   {kDisplayWeb, 18, 0, {}},
  };
  for (const Case& c : cases) {
    std::optional<TBlock> block = GridBlock(p, c.kind, c.j, c.i);
    ASSERT_EQ(block.has_value(), c.colour.has_value()) << c.kind << " " << c.j << " " << c.i;
    if (block) {
      EXPECT_EQ(block->colour, *c.colour) << c.kind << " " << c.j << " " << c.i;
    }
  }
  EXPECT_EQ(GridBlock(p, chHue, 10, 10)->hsv, (THsv{0, 256, 255}));
  // Lower rows of this grid carry on with hues from 180 degrees: column 5 of row 12 is 230 degrees
  // at 10 % brightness.
  EXPECT_EQ(GridBlock(p, chSat, 5, 12)->hsv, (THsv{230000, 256, 25}));
  p.Select(chHue);
  EXPECT_EQ(BarBlock(p, 8).colour, 0x000A00u);  // 120 degrees at the brightness of red 10
  EXPECT_EQ(BarBlock(p, 8).hsv, (THsv{120000, 256, 10}));
}

TEST(ColourPicker, HintsAndTheirTextColour) {
  TColourPicker p;
  p.Start(0x00000A);
  EXPECT_EQ(GridHint(p, chRed, 3, 2), "RGB = $0A2233");
  EXPECT_EQ(GridHint(p, chHue, 3, 2), "色相 = 0\n彩度 = 30\n明度 = 20");
  EXPECT_EQ(GridHint(p, chSat, 3, 13), "色相 = 210\n彩度 = 100\n明度 = 20");
  EXPECT_EQ(GridHint(p, kDisplayWeb, 16, 12), "");
  p.Select(chBri);
  EXPECT_EQ(BarHint(p, 3), "色相 = 0\n彩度 = 100\n明度 = 30");
  p.Select(chBlue);
  EXPECT_EQ(BarHint(p, 15), "RGB = $0A00FF");
  // Text turns black from red 204 or green 192 upwards and is white just below both.
  EXPECT_EQ(HintTextColour(0x0000CC), 0u);         // red 204
  EXPECT_EQ(HintTextColour(0x00BFCB), 0xFFFFFFu);  // red 203, green 191
  EXPECT_EQ(HintTextColour(0x00C000), 0u);         // green 192
}

}  // namespace
