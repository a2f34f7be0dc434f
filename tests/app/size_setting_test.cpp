/*
 * Runs OutputSize over a table of settings and picture sizes, with each expected result beside its
 * input.
 */
#include "app/size_setting.h"

#include <gtest/gtest.h>

TEST(SizeSetting, OutputSizeRoundsHalfAwayAndNeverGivesZero) {
  // A third field of 0 makes width and height ten-thousandths of the picture's (15000 is 1.5
  // times); 1 makes them pixels.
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
