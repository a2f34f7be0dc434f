#include "engine/progress_host.h"

#include <gtest/gtest.h>

// A variant's task: a palette and a JPEG round trip in two halves, a WebP or AVIF encoder whole.
TEST(ProgressHost, PositionsWithinAVariantsTask) {
  struct Case { const char* phase; int percent; int position; };
  const Case cases[] = {
      {"パレット作成中", 40, 20}, {"減色中", 40, 70},      {"JPEG 圧縮中", 40, 20}, {"JPEG 展開中", 40, 70},
      {"WebP 圧縮中", 0, 0},      {"WebP 圧縮中", 40, 40}, {"AVIF 圧縮中", 0, 0},   {"AVIF 圧縮中", 100, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantTaskPosition(c.percent, c.phase), c.position) << c.phase << " " << c.percent;
}
