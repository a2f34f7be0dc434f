#include "picture/neighbour_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The rule itself: the smallest squared distance, the lowest index on ties.
int BruteNearest(const TWeightedColour& c, const RGBQUAD* palette, int count) {
  int best = 0;
  for (int j = 1; j < count; ++j)
    if (DistanceSq(c, palette[j]) < DistanceSq(c, palette[best])) best = j;
  return best;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Random palettes moved step by step as the refinement moves them: most entries a little, a few
// far, now and then all of them far; after every step each colour, searched from a random guess
// and from its last answer, gets the rule's answer. Narrow value ranges make ties and duplicate
// entries common; few colours for many entries keep the lists over many steps, many colours make
// them anew.
TEST(NeighbourSearch, FindsTheRulesNearestEntryAsThePaletteMoves) {
  struct TCase {
    int count, range, colours, steps;
  };
  const TCase cases[] = {{1, 256, 50, 4},  {2, 8, 100, 6},     {7, 16, 300, 10},   {33, 256, 200, 12},
                         {40, 12, 400, 12}, {200, 256, 300, 16}, {256, 256, 3000, 8}, {256, 24, 500, 16}};
  std::mt19937 rng(29);
  int keptSteps = 0, madeSteps = 0;
  for (const TCase& t : cases) {
    auto value = [&] { return int(rng() % unsigned(t.range)); };
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < t.count; ++i) palette[size_t(i)] = RGBQUAD{Clamp(value()), Clamp(value()), Clamp(value()), 0};
    std::vector<TWeightedColour> colours(size_t(t.colours));
    for (TWeightedColour& c : colours) c = TWeightedColour{Clamp(value()), Clamp(value()), Clamp(value()), 0, 1};
    std::vector<int> answers(colours.size(), 0);
    TNeighbourSearch search(palette.data(), t.count, colours.size());
    uint64_t extra = 0;
    for (int step = 0; step < t.steps; ++step) {
      if (step > 0)
        for (int i = 0; i < t.count; ++i) {
          RGBQUAD& p = palette[size_t(i)];
          const unsigned kind = rng() % 16;
          const int reach = step % 7 == 6 ? 60 : kind == 0 ? 30 : kind < 6 ? 2 : 0;
          auto move = [&](uint8_t v) { return Clamp(v + int(rng() % unsigned(2 * reach + 1)) - reach); };
          p = RGBQUAD{move(p.rgbBlue), move(p.rgbGreen), move(p.rgbRed), 0};
        }
      (search.Prepare(extra) ? madeSteps : keptSteps) += 1;
      extra = 0;
      for (size_t k = 0; k < colours.size(); ++k) {
        const int want = BruteNearest(colours[k], palette.data(), t.count);
        const int guess = int(rng() % unsigned(t.count));
        const bool kept = search.Kept();
        ASSERT_EQ(kept ? search.Nearest<true>(colours[k], guess, extra) : search.Nearest<false>(colours[k], guess, extra),
                  want)
            << t.count << " entries, step " << step << ", colour " << k << ", guess " << guess;
        answers[k] = kept ? search.Nearest<true>(colours[k], answers[k], extra)
                          : search.Nearest<false>(colours[k], answers[k], extra);
        ASSERT_EQ(answers[k], want) << t.count << " entries, step " << step << ", colour " << k;
      }
    }
  }
  // Both ways were taken: lists kept over moves, and made anew.
  EXPECT_GE(keptSteps, 10) << madeSteps << " made anew";
  EXPECT_GE(madeSteps, 10) << keptSteps << " kept";
}

}  // namespace
