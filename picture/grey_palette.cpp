#include "picture/grey_palette.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using TWide = unsigned __int128;

// Prefix sums over the sorted levels: pixels, their values and their squared values.
struct TLevels {
  std::vector<uint64_t> count{0}, sum{0}, sumSq{0};
  std::vector<int> value;

  // The squared error of levels [i, j) served by their mean: (sumSq · count − sum²) / count,
  // exact until the division.
  double Cost(size_t i, size_t j) const {
    const uint64_t n = count[j] - count[i], s = sum[j] - sum[i], q = sumSq[j] - sumSq[i];
    return double(TWide(q) * n - TWide(s) * s) / double(n);
  }
};

// One row of the table: best[j] is the least error of levels [0, j) in `runs` runs, from the row
// of one run fewer (previous). The first level of the last run never moves left as j grows, so
// the middle j is solved first over the whole range of that level and each half only over its
// side of the answer.
void NextRow(const TLevels& levels, const std::vector<double>& previous, std::vector<double>& best,
             std::vector<size_t>& from, size_t runs, size_t jLow, size_t jHigh, size_t iLow, size_t iHigh) {
  if (jLow > jHigh) return;
  const size_t j = (jLow + jHigh) / 2;
  // Every earlier run holds a level; should rounding have narrowed the range to nothing, the
  // whole of it is searched.
  size_t first = std::max(iLow, runs - 1), last = std::min(iHigh, j - 1);
  if (first > last) first = runs - 1, last = j - 1;
  size_t chosen = first;
  double least = previous[first] + levels.Cost(first, j);
  for (size_t i = first + 1; i <= last; ++i) {
    const double e = previous[i] + levels.Cost(i, j);
    if (e < least) least = e, chosen = i;
  }
  best[j] = least;
  from[j] = chosen;
  if (j > jLow) NextRow(levels, previous, best, from, runs, jLow, j - 1, iLow, chosen);
  NextRow(levels, previous, best, from, runs, j + 1, jHigh, chosen, iHigh);
}

}  // namespace

bool BestGreyPalette(const TWeightedColour* colours, size_t n, RGBQUAD* palette, int count) {
  if (count < 1 || size_t(count) >= n || n > 256) return false;
  uint64_t pixels[256] = {};
  for (size_t k = 0; k < n; ++k) {
    const TWeightedColour& c = colours[k];
    if (c.r != c.g || c.g != c.b) return false;
    pixels[c.r] += c.count;
  }
  TLevels levels;
  for (int v = 0; v < 256; ++v) {
    if (pixels[v] == 0) continue;
    levels.value.push_back(v);
    levels.count.push_back(levels.count.back() + pixels[v]);
    levels.sum.push_back(levels.sum.back() + pixels[v] * uint64_t(v));
    levels.sumSq.push_back(levels.sumSq.back() + pixels[v] * uint64_t(v * v));
  }
  const size_t m = levels.value.size(), runs = size_t(count);
  // row[j]: least error of levels [0, j) in r + 1 runs, from the row of r runs (previous);
  // starts[r][j]: where its last run starts.
  std::vector<double> previous(m + 1, 0), row(m + 1, 0);
  std::vector<std::vector<size_t>> starts(runs, std::vector<size_t>(m + 1, 0));
  for (size_t j = 1; j <= m; ++j) row[j] = levels.Cost(0, j);
  for (size_t r = 1; r < runs; ++r) {
    previous.swap(row);
    NextRow(levels, previous, row, starts[r], r + 1, r + 1, m, r, m - 1);
  }
  size_t end = m;
  for (size_t r = runs; r-- > 0;) {
    const size_t begin = r == 0 ? 0 : starts[r][end];
    const uint64_t pixelsIn = levels.count[end] - levels.count[begin], sum = levels.sum[end] - levels.sum[begin];
    const auto grey = uint8_t((2 * sum + pixelsIn) / (2 * pixelsIn));
    palette[r] = RGBQUAD{grey, grey, grey, 0};
    end = begin;
  }
  return true;
}
