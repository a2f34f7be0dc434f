#include "picture/grey_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<TWeightedColour> Greys(const std::vector<std::pair<int, uint32_t>>& levels) {
  std::vector<TWeightedColour> colours;
  for (const auto& [v, n] : levels) colours.push_back(TWeightedColour{uint8_t(v), uint8_t(v), uint8_t(v), 0, n});
  return colours;
}

// The squared error of the colours mapped to their nearest entries.
double NearestError(const std::vector<TWeightedColour>& colours, const RGBQUAD* palette, int count) {
  double error = 0;
  for (const TWeightedColour& c : colours) {
    int best = 256 * 256;
    for (int i = 0; i < count; ++i) best = std::min(best, (c.r - palette[i].rgbRed) * (c.r - palette[i].rgbRed));
    error += 3.0 * best * c.count;
  }
  return error;
}

// The least error over every split of the sorted levels into `runs` runs, each at its exact mean,
// and that split's extra error from rounding the means (by brute force over the cut positions).
void BestSplit(const std::vector<TWeightedColour>& colours, int runs, double& least, double& rounding) {
  const size_t m = colours.size();
  least = -1;
  std::vector<size_t> cuts(size_t(runs - 1));
  auto run = [&](auto&& self, size_t at, size_t from) -> void {
    if (at == cuts.size()) {
      double error = 0, lost = 0;
      for (size_t r = 0; r <= cuts.size(); ++r) {
        const size_t b = r == 0 ? 0 : cuts[r - 1], e = r == cuts.size() ? m : cuts[r];
        double n = 0, s = 0;
        for (size_t k = b; k < e; ++k) n += colours[k].count, s += double(colours[k].count) * colours[k].r;
        const double mean = s / n, rounded = double(uint64_t((2 * uint64_t(s) + uint64_t(n)) / (2 * uint64_t(n))));
        for (size_t k = b; k < e; ++k) error += 3.0 * colours[k].count * (colours[k].r - mean) * (colours[k].r - mean);
        lost += 3.0 * n * (rounded - mean) * (rounded - mean);
      }
      if (least < 0 || error < least) least = error, rounding = lost;
      return;
    }
    for (size_t c = from; c + (cuts.size() - at) <= m - 1; ++c) {
      cuts[at] = c + 1;
      self(self, at + 1, c + 1);
    }
  };
  run(run, 0, 0);
}

}  // namespace

// Three tight groups of levels take one entry each, at their rounded means, darkest first.
TEST(BestGreyPalette, GroupsTakeTheirMeans) {
  const auto colours = Greys({{201, 1}, {10, 2}, {11, 1}, {100, 1}, {101, 3}, {200, 1}});
  RGBQUAD palette[4] = {{}, {}, {}, {1, 2, 3, 4}};
  ASSERT_TRUE(BestGreyPalette(colours.data(), colours.size(), palette, 3));
  const uint8_t want[3] = {10, 101, 201};  // (20 + 11) / 3 rounds to 10; 403 / 4 to 101; 401 / 2 to 201
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(palette[i].rgbRed, want[i]) << "entry " << i;
    EXPECT_EQ(palette[i].rgbGreen, want[i]);
    EXPECT_EQ(palette[i].rgbBlue, want[i]);
  }
  EXPECT_EQ(palette[3].rgbBlue, 1);  // entries beyond the count stay
}

// On random histograms the palette is as good as the best split found by trying every one: no
// worse than that split with its means rounded.
TEST(BestGreyPalette, MatchesTheBestOfEverySplit) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<std::pair<int, uint32_t>> levels;
    for (int v = int(rng() % 20); v < 256 && levels.size() < 4 + size_t(trial % 7); v += 1 + int(rng() % 40))
      levels.push_back({v, 1 + rng() % 1000});
    const auto colours = Greys(levels);
    for (int count = 1; count < int(colours.size()); ++count) {
      RGBQUAD palette[256] = {};
      ASSERT_TRUE(BestGreyPalette(colours.data(), colours.size(), palette, count));
      double least = 0, rounding = 0;
      BestSplit(colours, count, least, rounding);
      EXPECT_LE(NearestError(colours, palette, count), least + rounding + 1e-6)
          << "trial " << trial << ", " << count << " entries";
    }
  }
}

// Anything but grey colours, or no more colours than entries, is left to the other refinement.
TEST(BestGreyPalette, OnlyGreyPicturesWithMoreColoursThanEntries) {
  RGBQUAD palette[256] = {};
  auto colours = Greys({{0, 1}, {50, 1}, {90, 1}});
  EXPECT_FALSE(BestGreyPalette(colours.data(), colours.size(), palette, 3));
  colours[1].g = 51;
  EXPECT_FALSE(BestGreyPalette(colours.data(), colours.size(), palette, 2));
  EXPECT_EQ(palette[0].rgbRed, 0);
}
