/*
 * Checks where windows end up: kept within reach on the work area, or centred over another window.
 * The expected positions also pin down the integer halving of odd sizes.
 */
#include "support/placement.h"

#include <gtest/gtest.h>

namespace {

const TRect kWorkArea{0, 0, 1024, 768};

TEST(PlacementTest, KeepOnWorkAreaLeavesSixteenPixelsReachable) {
  struct Case {
    int32_t x, y, width, height, expectedX, expectedY;
  } cases[] = {
      {-500, 10, 400, 300, -384, 10},   // only the last 16 pixels stay on the left
      {1020, 10, 400, 300, 1008, 10},   // starts 16 pixels before the right edge
      {-384, -284, 400, 300, -384, -284},
      {-385, -285, 400, 300, -384, -284},
      {100, 900, 400, 300, 100, 752},
      {1008, 752, 10, 10, 1008, 752},
      {200, 100, 400, 300, 200, 100},
  };
  // x may run from left + 16 - width to right - 16, here -384 to 1008 for a width of 400; y
  // likewise from -284 to 752.
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y;
    KeepOnWorkArea(x, y, c.width, c.height, kWorkArea);
    EXPECT_EQ(TPoint({x, y}), TPoint({c.expectedX, c.expectedY})) << c.x << "," << c.y;
  }
  // The limits move with the area's origin: 100 + 16 - 400 = -284.
  TRect offset{100, 50, 1124, 818};
  int32_t x = -500, y = 0;
  KeepOnWorkArea(x, y, 400, 300, offset);
  EXPECT_EQ(TPoint({x, y}), TPoint({-284, 0}));
  EXPECT_EQ(SetBoundsOnWorkArea(1020, 0, 400, 300, kWorkArea), TRect({1008, 0, 1408, 300}));
}

TEST(PlacementTest, CentreOverWindowStaysOnWorkArea) {
  struct Case {
    TRect window, reference;
    TPoint expected;
  } cases[] = {
      {{0, 0, 201, 101}, {100, 100, 501, 301}, {200, 150}},   // 401 div 2 - 201 div 2
      {{0, 0, 300, 200}, {900, 650, 1000, 750}, {724, 568}},  // pushed back from right and bottom
      {{0, 0, 300, 200}, {0, 0, 100, 100}, {0, 0}},           // top and left at least the area's
      {{0, 0, 2000, 1000}, {0, 0, 1024, 768}, {0, 0}},        // too big: top-left wins
  };
  // The second row centres at 900 + 50 - 150 = 800, beyond the limit 1024 - 300 = 724. Left and
  // top win over right and bottom when both cannot hold.
  for (const Case& c : cases)
    EXPECT_EQ(CentreOverWindow(c.window, c.reference, kWorkArea), c.expected);
}

// Takes no work area; a negative result becomes 0, as 10 + 50 - 200 = -140 does.
TEST(PlacementTest, CentreOwnedFormNeverGoesNegative) {
  EXPECT_EQ(CentreOwnedForm({100, 50, 701, 451}, {0, 0, 200, 100}), TPoint({300, 200}));
  EXPECT_EQ(CentreOwnedForm({10, 10, 110, 110}, {0, 0, 400, 300}), TPoint({0, 0}));
  EXPECT_EQ(CentreOwnedForm({-50, -50, 50, 50}, {0, 0, 20, 20}), TPoint({0, 0}));
}

}  // namespace
