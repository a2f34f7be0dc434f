/*
 * Checks the arithmetic that turns a size setting into output pixels and converts it between
 * units. A setting holds width, height and a unit: 0 for hundredths of a percent, where 10000 is
 * the full size, and 1 for pixels. Results round half away from zero and never fall below one
 * pixel, or one percent when converting to percent.
 */
#include "engine/size_setting.h"

#include <gtest/gtest.h>

TEST(SizeSetting, OutputSizeRoundsHalfAwayAndNeverGivesZero) {
  struct Case { TSizeSetting size; int w, h; int ow, oh; };
  const Case cases[] = {
      {{1000, 1000, 0, 1, 2}, 3, 1, 1, 1},     // 0.3 × 0.1 → at least 1
      {{5000, 5000, 0, 1, 2}, 5, 3, 3, 2},     // 2.5 → 3, 1.5 → 2
      {{10000, 10000, 0, 1, 2}, 640, 480, 640, 480},
      {{3333, 15000, 0, 1, 2}, 100, 101, 33, 152},  // 33.33 → 33, 151.5 → 152
      {{-5000, 0, 0, 1, 2}, 100, 100, 1, 1},
      {{320, 240, 1, 0, 0}, 5, 5, 320, 240},
      {{0, -3, 1, 0, 0}, 5, 5, 1, 1},
  };
  for (const Case& c : cases) {
    TSize s = OutputSize(c.size, c.w, c.h);
    EXPECT_EQ(s.Width, c.ow) << c.size.Width;
    EXPECT_EQ(s.Height, c.oh) << c.size.Height;
  }
}

TEST(SizeSetting, UnitConversionsOfTheSizeDialog) {
  // Pixels to whole percents: 333 of 1000 is 33 %, 3249 of 10000 is 32 % (no double rounding).
  EXPECT_EQ(ConvertSizeUnit({333, 333, 1, 1, 2}, 0, 1000, 1000), (TSizeSetting{3300, 3300, 0, 1, 2}));
  // Height 1 of 4096 is about 0.02 %, raised to the minimum of 1 %, stored as 100.
  EXPECT_EQ(ConvertSizeUnit({3249, 1, 1, 0, 0}, 0, 10000, 4096), (TSizeSetting{3200, 100, 0, 0, 0}));
  EXPECT_EQ(ConvertSizeUnit({10000, 10000, 0, 1, 2}, 1, 640, 480), (TSizeSetting{640, 480, 1, 1, 2}));
  EXPECT_EQ(ConvertSizeUnit({100, 100, 0, 1, 2}, 1, 50, 40), (TSizeSetting{1, 1, 1, 1, 2}));  // never 0
  // 1600 % gives 64000 x 4800; without the aspect argument both extents are cut to 4096
  // separately.
  EXPECT_EQ(ConvertSizeUnit({160000, 160000, 0, 1, 2}, 1, 4000, 300), (TSizeSetting{4096, 4096, 1, 1, 2}));
  EXPECT_EQ(PixelsToPercent100(640, 640), 10000);
  EXPECT_EQ(PixelsToPercent100(1, 3), 3333);
  // 1 % of 50 is 0.5, which rounds up to 1.
  EXPECT_EQ(Percent100ToPixels(100, 50), 1);
  EXPECT_EQ(Percent100ToPixels(5000, 641), 321);
  EXPECT_EQ(FollowAspect(320, 480, 640), 240);
  EXPECT_EQ(FollowAspect(101, 1, 2), 51);
}

// With the aspect kept, pixels beyond the limit shrink by one factor; without it each extent is
// held on its own.
TEST(SizeSetting, UnitSwitchKeepingTheAspectFitsTheLargerExtent) {
  // In the first case 1600 % of 640 x 480 is 10240 x 7680. Keeping the aspect scales both by 4096
  // / 10240 = 0.4, giving 4096 x 3072.
  const struct {
    TSizeSetting size;
    int32_t baseWidth, baseHeight;
    int32_t kept[2], each[2];
  } cases[] = {
      {{160000, 160000, 0, 1, 2}, 640, 480, {4096, 3072}, {4096, 4096}},
      {{160000, 160000, 0, 1, 2}, 480, 640, {3072, 4096}, {4096, 4096}},
      {{160000, 160000, 0, 1, 2}, 4000, 3, {4096, 3}, {4096, 48}},   // 4096 · 48 / 64000 = 3.07
      {{160000, 160000, 0, 1, 2}, 64000, 1, {4096, 1}, {4096, 16}},  // never 0
      {{20000, 20000, 0, 1, 2}, 640, 480, {1280, 960}, {1280, 960}},  // within the limit: unchanged
  };
  for (const auto& c : cases) {
    const TSizeSetting kept = ConvertSizeUnit(c.size, 1, c.baseWidth, c.baseHeight, true);
    const TSizeSetting each = ConvertSizeUnit(c.size, 1, c.baseWidth, c.baseHeight);
    EXPECT_EQ(kept, (TSizeSetting{c.kept[0], c.kept[1], 1, 1, 2})) << c.baseWidth << "x" << c.baseHeight;
    EXPECT_EQ(each, (TSizeSetting{c.each[0], c.each[1], 1, 1, 2})) << c.baseWidth << "x" << c.baseHeight;
  }
  EXPECT_EQ(FitPixelLimit(8192, 4097).Height, 2049);  // 2048.5 rounds away from zero
  EXPECT_EQ(FitPixelLimit(0, -5).Width, 1);
}
