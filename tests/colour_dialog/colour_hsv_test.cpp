#include "colour_dialog/colour_hsv.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourHsv, CornersOfTheCubeAndBack) {
  struct Case {
    TRgb rgb;
    THsv hsv;
  };
  // Magenta lands one thousandth past 300 degrees: the red-sector sum truncates toward zero
  // before the turn is added.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           {{255, 255, 255}, {0, 0, 255}},      {{255, 0, 0}, {0, 256, 255}},
      {{0, 255, 0}, {120000, 256, 255}}, {{0, 0, 255}, {240000, 256, 255}},  {{255, 255, 0}, {60000, 256, 255}},
      {{0, 255, 255}, {180000, 256, 255}}, {{255, 0, 255}, {300001, 256, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HsvFromRgb(c.rgb.R, c.rgb.G, c.rgb.B), c.hsv) << c.rgb.R << "," << c.rgb.G << "," << c.rgb.B;
    EXPECT_EQ(RgbFromHsv(c.hsv.H, c.hsv.S, c.hsv.V), c.rgb) << c.hsv.H;
  }
}

TEST(ColourHsv, HueJustBelowAFullTurnAndGreysAndWrapping) {
  EXPECT_EQ(HsvFromRgb(255, 0, 1).H, 359766);
  EXPECT_EQ(HsvFromRgb(200, 100, 50), (THsv{20000, 192, 200}));
  EXPECT_EQ(RgbFromHsv(123456, 0, 77), (TRgb{77, 77, 77}));
  EXPECT_EQ(RgbFromHsv(360000 + 120000, 256, 255), (TRgb{0, 255, 0}));
  // Mid-sector: H 30 degrees, full saturation and brightness.
  EXPECT_EQ(RgbFromHsv(30000, 256, 255), (TRgb{255, 128, 0}));
}

}  // namespace
