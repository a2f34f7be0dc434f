#include "engine/size_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The highest candidate within the limit, found with few measurements, for limits below, between,
// at and above the sizes of a list of candidates.
TEST(HighestThatFits, FindsTheHighestCandidateWithinTheLimit) {
  const std::vector<int64_t> sizes = {100, 150, 150, 400, 900, 901, 2000, 2100, 5000, 5001, 7000,
                                      7001, 8000, 9000, 9500, 9600, 9700, 9800, 12000};  // 19, as the JPEG qualities
  struct TCase {
    int64_t limit;
    int index;
  };
  const TCase cases[] = {{99, -1}, {100, 0}, {149, 0}, {150, 2}, {899, 3}, {900, 4}, {5000, 8},
                         {11999, 17}, {12000, 18}, {1 << 30, 18}};
  for (const TCase& c : cases) {
    int calls = 0;
    const TFitResult r = HighestThatFits(int(sizes.size()), c.limit, [&](int i) {
      ++calls;
      return sizes[size_t(i)];
    });
    EXPECT_EQ(r.index, c.index) << c.limit;
    EXPECT_EQ(r.size, c.index >= 0 ? sizes[size_t(c.index)] : sizes[0]) << c.limit;
    EXPECT_LE(r.measured, 5) << c.limit;
    EXPECT_EQ(r.measured, calls);
    EXPECT_FALSE(r.cancelled);
  }
}

TEST(HighestThatFits, ACancelledMeasurementEndsTheSearch) {
  int calls = 0;
  const TFitResult r = HighestThatFits(8, 1000, [&](int) { return ++calls == 2 ? -1 : 10; });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.measured, 2);
  EXPECT_EQ(r.index, -1);
}

}  // namespace
