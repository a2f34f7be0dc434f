#include "picture/palette_refine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "picture/colour_set.h"

// The iterations work on the picture's distinct colours with their pixel counts (a photograph has
// several times fewer colours than pixels); the result does not depend on their order.

namespace {

const std::string kRefinePhase = "パレット調整中";
// Fewer colours than this per thread are refined on fewer threads.
constexpr size_t kColoursPerThread = size_t(1) << 14;

using TColour = TWeightedColour;

// Runs work(part, begin, end) for `parts` equal parts of [0, n), one thread each (the calling
// thread takes the first); an exception of any part is raised again once all have finished.
template <class Work>
void ForParts(size_t n, size_t parts, Work&& work) {
  std::vector<std::exception_ptr> failures(parts);
  auto run = [&](size_t part) {
    try {
      work(part, n * part / parts, n * (part + 1) / parts);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t part = 1; part < parts; ++part) threads.emplace_back(run, part);
  run(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

inline int32_t DistanceSq(const TColour& c, const RGBQUAD& q) {
  const int dr = c.r - q.rgbRed, dg = c.g - q.rgbGreen, db = c.b - q.rgbBlue;
  return dr * dr + dg * dg + db * db;
}
inline int32_t DistanceSq(const RGBQUAD& a, const RGBQUAD& q) {
  const int dr = a.rgbRed - q.rgbRed, dg = a.rgbGreen - q.rgbGreen, db = a.rgbBlue - q.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

// The nearest entry of a colour (smallest squared distance, the lowest index on ties: the rule of
// the mapping stage) found from a guess g. An entry j is at least as near to the colour c as g
// only when |p_j − p_g| ≤ 2 |c − p_g|, so only the entries that near g are tried, in order of their
// distance from g; a colour well inside its entry's share of the colour space is answered after
// one comparison. Each entry lists its kNeighbours nearest others; a walk that passes them all
// scans the whole palette.
class TNeighbourSearch {
 public:
  TNeighbourSearch(const RGBQUAD* palette, int count) : palette_(palette), count_(count) {
    std::vector<std::pair<int32_t, int>> others;
    for (int i = 0; i < count_; ++i) {
      others.clear();
      for (int j = 0; j < count_; ++j)
        if (j != i) others.push_back({DistanceSq(palette_[i], palette_[j]), j});
      const int listed = std::min(int(others.size()), kNeighbours);
      std::partial_sort(others.begin(), others.begin() + listed, others.end());
      TList& list = lists_[i];
      list.size = listed;
      list.complete = listed == count_ - 1;
      for (int k = 0; k < listed; ++k) {
        list.distance[k] = others[size_t(k)].first;
        list.entry[k] = uint8_t(others[size_t(k)].second);
      }
    }
  }

  int Nearest(const TColour& c, int guess) const {
    const int32_t own = DistanceSq(c, palette_[guess]), reach = 4 * own;
    TBest best{guess, own};
    const TList& list = lists_[guess];
    for (int k = 0; k < list.size; ++k) {
      if (list.distance[k] > reach) return best.entry;
      best.Offer(list.entry[k], DistanceSq(c, palette_[list.entry[k]]));
    }
    if (!list.complete)
      for (int j = 0; j < count_; ++j) best.Offer(j, DistanceSq(c, palette_[j]));
    return best.entry;
  }

 private:
  static constexpr int kNeighbours = 32;
  struct TList {
    int size = 0;
    bool complete = false;
    int32_t distance[kNeighbours];
    uint8_t entry[kNeighbours];
  };
  struct TBest {
    int entry;
    int32_t distance;
    void Offer(int j, int32_t d) {
      if (d < distance || (d == distance && j < entry)) {
        entry = j;
        distance = d;
      }
    }
  };

  const RGBQUAD* palette_;
  int count_;
  TList lists_[256];
};

// The pixel sums and counts of every entry over one part of the colours.
struct TTotals {
  std::array<std::array<uint64_t, 3>, 256> sum{};
  std::array<uint64_t, 256> count{};
  std::array<uint64_t, 256> sumSq{};
  void Add(const TTotals& o) {
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) sum[i][c] += o.sum[i][c];
      count[i] += o.count[i];
      sumSq[i] += o.sumSq[i];
    }
  }
  // The squared error of the pixels counted here when entry i has the colour palette[i].
  uint64_t Error(const RGBQUAD* palette, int n) const {
    uint64_t error = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t p[3] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
      int64_t e = int64_t(sumSq[i]);
      for (int c = 0; c < 3; ++c) e += int64_t(count[i]) * p[c] * p[c] - 2 * p[c] * int64_t(sum[i][c]);
      error += uint64_t(e);
    }
    return error;
  }
};

// Each colour remembers the entry it was mapped to, the guess of its next search; the first
// search starts from the entry of the colour before it.
class TRefiner {
 public:
  TRefiner(const TColour* colours, size_t n, RGBQUAD* palette, int count, size_t parts)
      : colours_(colours), entries_(n), n_(n), palette_(palette), count_(count), parts_(parts) {}

  // One iteration; false when it changed nothing. The plain step moves every entry to the mean of
  // its pixels; the step tried first moves it 9/5 of the way there, which converges in fewer
  // iterations, and is kept only when its error (with the pixels mapped anew) is no larger than
  // the plain step's error with the old mapping, a bound on the plain step's own result. So the
  // error never grows, and the mapping made for the test serves the next iteration.
  bool Iterate() {
    if (!known_) totals_ = Assign();
    known_ = false;
    const TTotals& totals = totals_;
    std::vector<int> empty;
    RGBQUAD means[256], relaxed[256];
    bool changed = false, stretched = false;
    for (int i = 0; i < count_; ++i) {
      const uint64_t n = totals.count[i];
      if (n == 0) {
        empty.push_back(i);
        means[i] = relaxed[i] = palette_[i];
        continue;
      }
      means[i] = RGBQUAD{Mean(totals.sum[i][2], n), Mean(totals.sum[i][1], n), Mean(totals.sum[i][0], n), 0};
      relaxed[i] = RGBQUAD{Relaxed(palette_[i].rgbBlue, totals.sum[i][2], n),
                           Relaxed(palette_[i].rgbGreen, totals.sum[i][1], n),
                           Relaxed(palette_[i].rgbRed, totals.sum[i][0], n), 0};
      changed |= std::memcmp(&means[i], &palette_[i], sizeof(RGBQUAD)) != 0;
      stretched |= std::memcmp(&means[i], &relaxed[i], sizeof(RGBQUAD)) != 0;
    }
    if (empty.empty() && stretched) {
      const uint64_t bound = totals.Error(means, count_);
      std::memcpy(palette_, relaxed, sizeof(RGBQUAD) * size_t(count_));
      TTotals trial = Assign();
      if (trial.Error(palette_, count_) <= bound) {
        totals_ = trial;
        known_ = true;
        return true;
      }
    }
    std::memcpy(palette_, means, sizeof(RGBQUAD) * size_t(count_));
    if (!empty.empty()) changed |= Reseed(empty);
    return changed;
  }

 private:
  static uint8_t Mean(uint64_t sum, uint64_t n) { return uint8_t((2 * sum + n) / (2 * n)); }
  // p moved 9/5 of the way to the mean sum / n: (9 sum − 4 p n) / 5n, rounded, within 0..255.
  static uint8_t Relaxed(int p, uint64_t sum, uint64_t n) {
    const int64_t num = 9 * int64_t(sum) - 4 * int64_t(p) * int64_t(n), den = 5 * int64_t(n);
    const int64_t twice = 2 * num + den;  // the quotient of twice by 2 den, rounded down
    const int64_t v = twice >= 0 ? twice / (2 * den) : -((-twice + 2 * den - 1) / (2 * den));
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
  }

  TTotals Assign() {
    const auto search = std::make_unique<TNeighbourSearch>(palette_, count_);
    const bool known = mapped_;
    std::vector<TTotals> parts(parts_);
    ForParts(n_, parts_, [&](size_t part, size_t begin, size_t end) {
      TTotals& t = parts[part];
      int previous = 0;
      for (size_t k = begin; k < end; ++k) {
        const TColour& c = colours_[k];
        const int i = search->Nearest(c, known ? entries_[k] : previous);
        entries_[k] = uint8_t(i);
        previous = i;
        t.sum[i][0] += uint64_t(c.r) * c.count;
        t.sum[i][1] += uint64_t(c.g) * c.count;
        t.sum[i][2] += uint64_t(c.b) * c.count;
        t.count[i] += c.count;
        t.sumSq[i] += uint64_t(c.r * c.r + c.g * c.g + c.b * c.b) * c.count;
      }
    });
    for (size_t p = 1; p < parts_; ++p) parts[0].Add(parts[p]);
    mapped_ = true;
    return parts[0];
  }

  // Gives the empty entries the colours farthest from their nearest entries (the larger distance
  // first, then the smaller value); false when every colour of the picture has an entry.
  bool Reseed(const std::vector<int>& empty) {
    struct TFar {
      int32_t distance;
      uint32_t key;
      bool operator<(const TFar& o) const { return distance != o.distance ? distance > o.distance : key < o.key; }
    };
    std::vector<TFar> far;
    for (size_t k = 0; k < n_; ++k) {
      const TColour& c = colours_[k];
      const int32_t d = DistanceSq(c, palette_[entries_[k]]);
      if (d > 0) far.push_back({d, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b});
    }
    const size_t seeds = std::min(far.size(), empty.size());
    std::partial_sort(far.begin(), far.begin() + ptrdiff_t(seeds), far.end());
    for (size_t k = 0; k < seeds; ++k)
      palette_[empty[k]] = RGBQUAD{uint8_t(far[k].key), uint8_t(far[k].key >> 8), uint8_t(far[k].key >> 16), 0};
    return seeds > 0;
  }

  const TColour* colours_;
  std::vector<uint8_t> entries_;  // per colour: the entry it was last mapped to
  size_t n_;
  RGBQUAD* palette_;
  int count_;
  size_t parts_;
  bool mapped_ = false;
  bool known_ = false;  // totals_ are those of the present palette
  TTotals totals_;
};

}  // namespace

bool RefinePalette(const TWeightedColour* colours, size_t n, RGBQUAD* palette, int count, int iterations,
                   int iProgressIndex, TProgressCallback callback, unsigned threads) {
  if (count < 1 || count > 256 || iterations < 1) return true;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(n / kColoursPerThread, 1, threads);
  TRefiner refiner(colours, n, palette, count, parts);
  bool cancel = false;
  for (int it = 0; it < iterations; ++it) {
    // A palette that an iteration left unchanged is final: the remaining ones are done at once.
    const bool changed = refiner.Iterate();
    if (callback) callback(iProgressIndex, changed ? (it + 1) * 100 / iterations : 100, kRefinePhase, cancel);
    if (cancel) return false;
    if (!changed) break;
  }
  return true;
}

bool RefinePalette(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride,
                   RGBQUAD* palette, int count, int iterations, int iProgressIndex, TProgressCallback callback,
                   unsigned threads) {
  if (count < 1 || count > 256 || iterations < 1) return true;
  TColourSet set;
  std::vector<TWeightedColour> colours(set.Mark(header, bits, pMask, iMaskStride));
  set.List(header, bits, pMask, iMaskStride, colours.data());
  return RefinePalette(colours.data(), colours.size(), palette, count, iterations, iProgressIndex, callback, threads);
}
