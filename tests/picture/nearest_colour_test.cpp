/*
 * Checks two ways of turning a colour into a palette index. The nearest-colour search must agree
 * with a plain scan of the palette, even where distances are equal. The tree lookup must reject an
 * unknown division when it is built, and otherwise lead a colour to the index in its leaf. Colours
 * are passed as red, green, blue, while palette entries are written blue first.
 */
#include "picture/nearest_colour.h"

#include <gtest/gtest.h>

#include <random>

#include "picture/palette_tree.h"
#include "platform/user_error.h"
#include "reduction_reference.h"

namespace {

// Random palettes (spread, clustered, with repeated entries) against a scan of the whole palette,
// on random colours and on every colour of a few sub-cubes where ties are frequent.
TEST(TNearestPalette, AgreesWithTheFullScanIncludingTies) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round) {
    int count = 1 + int(rng() % 256);
    RGBQUAD palette[256];
    int spread = round % 3 == 0 ? 256 : (round % 3 == 1 ? 24 : 6);
    // Keeps base + spread - 1 within a byte: a spread of 24 allows a base up to 232, and 232 + 23
    // = 255.
    int base = int(rng() % (257 - spread));
    for (int i = 0; i < count; ++i) {
      if (i > 0 && rng() % 5 == 0) {
        palette[i] = palette[rng() % i];  // a repeated entry: the lower index must win
        continue;
      }
      palette[i] = RGBQUAD{uint8_t(base + rng() % spread), uint8_t(base + rng() % spread),
                           uint8_t(base + rng() % spread), 0};
    }
    TNearestPalette nearest(palette, count);
    for (int k = 0; k < 4000; ++k) {
      int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
      ASSERT_EQ(nearest.Index(r, g, b), RefNearest(palette, count, r, g, b)) << round << " " << r << "," << g << "," << b;
    }
    for (int r = base; r < std::min(base + 12, 256); ++r)
      for (int g = base; g < std::min(base + 12, 256); ++g)
        for (int b = base; b < std::min(base + 12, 256); ++b)
          ASSERT_EQ(nearest.Index(r, g, b), RefNearest(palette, count, r, g, b)) << round;
  }
}

TEST(TNearestPalette, EqualDistancesTakeTheLowestIndex) {
  RGBQUAD palette[3] = {{10, 10, 12, 0}, {10, 10, 10, 0}, {10, 10, 11, 0}};
  TNearestPalette nearest(palette, 3);
  EXPECT_EQ(nearest.Index(11, 10, 10), 2);  // exact
  EXPECT_EQ(nearest.Index(13, 10, 10), 0);
  // Red 11 lies one step from both 12 and 10, so entry 0 must win although entry 1 has the smaller
  // red.
  RGBQUAD tie[2] = {{0, 0, 12, 0}, {0, 0, 10, 0}};
  TNearestPalette tied(tie, 2);
  EXPECT_EQ(tied.Index(11, 0, 0), 0);
  EXPECT_EQ(tied.Index(11, 0, 0), 0);  // remembered answer
  TNearestPalette empty(palette, 0);
  EXPECT_EQ(empty.Index(1, 2, 3), 0);
}

}  // namespace

namespace {

TEST(TPaletteTreeLookup, RefusesAnUnknownDivideId) {
  TPaletteTree tree;
  tree.Count = 1;
  tree.Nodes[0].DivideID = 7;
  try {
    TPaletteTreeLookup lookup(tree);
    ADD_FAILURE();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "BmpConv24toNHigh: Invalid DivideID");
  }
  tree.Nodes[0] = TPaletteNode{1, 99, 0, 1, 2};
  tree.Nodes[1] = TPaletteNode{kDivideLeaf, 0, 0, 0, 0};
  tree.Nodes[2] = TPaletteNode{kDivideLeaf, 0, 1, 0, 0};
  TPaletteTreeLookup lookup(tree);
  // The root holds the threshold 99: a value of 99 goes to the first child, 100 to the second.
  // Blue is set the other way round, 255 and 0, so a split on blue would swap the answers.
  EXPECT_EQ(lookup.Index(0, 99, 255), 0);
  EXPECT_EQ(lookup.Index(255, 100, 0), 1);
}

}  // namespace
