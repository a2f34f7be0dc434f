#include "picture/palette_refine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "picture/colour_set.h"
#include "picture/grey_palette.h"
#include "picture/neighbour_search.h"
#include "platform/thread_parts.h"

// The iterations work on the picture's distinct colours with their pixel counts (a photograph has
// several times fewer colours than pixels); the result does not depend on their order.

namespace {

const std::string kRefinePhase = "パレット調整中";
// Fewer colours than this per thread are refined on fewer threads.
constexpr size_t kColoursPerThread = size_t(1) << 16;
// The swaps: rounds of at most kSwapsPerRound swaps, a round ending after kSwapFailures failures in
// a row and followed by kSettleIterations iterations on the swapped colours; the rounds end when
// one keeps no swap. Where the swapped colours times the entries are at most kThoroughSwapWork, a
// swap is judged by the nearest mapping after it, elsewhere by the error of the colours it moves
// alone.
constexpr int kSwapRounds = 4;
constexpr int kSwapsPerRound = 32;
constexpr int kSwapFailures = 4;
constexpr int kSettleIterations = 1;
constexpr size_t kThoroughSwapWork = 600000;
constexpr int kCoarseShift = 2;
// Up to this many colours the iterations and swaps work on the colours themselves, beyond on
// coarse cells.
constexpr size_t kExactColours = size_t(1) << 15;
// Swaps are tried only where their colours outnumber the entries this many times.
constexpr size_t kSwapColoursPerEntry = 2;

using TColour = TWeightedColour;

// Runs work(part, begin, end) for `parts` equal parts of [0, n) side by side.
template <class Work>
void ForParts(size_t n, size_t parts, Work&& work) {
  RunParts(parts, [&](size_t part) { work(part, n * part / parts, n * (part + 1) / parts); });
}

// The pixel sums and counts of every entry over one part of the colours.
struct TTotals {
  std::array<std::array<uint64_t, 3>, 256> sum{};
  std::array<uint64_t, 256> count{};
  std::array<uint64_t, 256> sumSq{};
  void Add(int i, const TWeightedColour& c) {
    sum[i][0] += uint64_t(c.r) * c.count;
    sum[i][1] += uint64_t(c.g) * c.count;
    sum[i][2] += uint64_t(c.b) * c.count;
    count[i] += c.count;
    sumSq[i] += uint64_t(c.r * c.r + c.g * c.g + c.b * c.b) * c.count;
  }
  // The reverse of Add: the sums wrap, so that changes added to totals give the new totals.
  void Remove(int i, const TWeightedColour& c) {
    sum[i][0] -= uint64_t(c.r) * c.count;
    sum[i][1] -= uint64_t(c.g) * c.count;
    sum[i][2] -= uint64_t(c.b) * c.count;
    count[i] -= c.count;
    sumSq[i] -= uint64_t(c.r * c.r + c.g * c.g + c.b * c.b) * c.count;
  }
  void Clear(int i) {
    sum[i] = {0, 0, 0};
    count[i] = sumSq[i] = 0;
  }
  // Entry i becomes what o holds for its entry j.
  void Take(const TTotals& o, int j, int i) {
    sum[i] = o.sum[j];
    count[i] = o.count[j];
    sumSq[i] = o.sumSq[j];
  }
  void Add(const TTotals& o) {
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) sum[i][c] += o.sum[i][c];
      count[i] += o.count[i];
      sumSq[i] += o.sumSq[i];
    }
  }
  // The squared error of the pixels counted here for entry i when it has the colour palette[i].
  uint64_t EntryError(const RGBQUAD* palette, int i) const {
    const int64_t p[3] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    int64_t e = int64_t(sumSq[i]);
    for (int c = 0; c < 3; ++c) e += int64_t(count[i]) * p[c] * p[c] - 2 * p[c] * int64_t(sum[i][c]);
    return uint64_t(e);
  }
  // The same over entries 0..n-1.
  uint64_t Error(const RGBQUAD* palette, int n) const {
    uint64_t error = 0;
    for (int i = 0; i < n; ++i) error += EntryError(palette, i);
    return error;
  }
};

// The two entries whose merging costs least, n_i n_j / (n_i + n_j) times their squared distance
// (the first such pair in the order of i, then j). Each entry i remembers its cheapest partner
// j > i; when only a few entries changed (colour or count) since the last answer, only their rows
// and the rows that named one of them are computed again, the others only against them.
class TPairs {
 public:
  struct TPair {
    int a, b;
    double cost;
  };

  TPair Cheapest(const RGBQUAD* palette, const TTotals& t, int count) {
    bool changed[256];
    int changes = 0, change[256];  // the changed entries in index order
    for (int i = 0; i < count; ++i) {
      changed[i] = !known_ || t.count[i] != counts_[i] || std::memcmp(&palette[i], &colours_[i], sizeof(RGBQUAD)) != 0;
      if (changed[i]) change[changes++] = i;
      counts_[i] = t.count[i];
      colours_[i] = palette[i];
    }
    known_ = true;
    auto cost = [&](int i, int j) {
      const double ni = double(t.count[i]), nj = double(t.count[j]);
      return ni + nj == 0 ? 0 : ni * nj / (ni + nj) * DistanceSq(palette[i], palette[j]);
    };
    for (int i = 0; i < count - 1; ++i) {
      if (changes * kFewer > count || changed[i] || changed[partner_[i]]) {
        partner_[i] = i + 1;
        least_[i] = cost(i, i + 1);
        for (int j = i + 2; j < count; ++j) Offer(i, j, cost(i, j));
        continue;
      }
      for (int k = 0; k < changes; ++k)
        if (change[k] > i) Offer(i, change[k], cost(i, change[k]));
    }
    TPair best{-1, -1, 0};
    for (int i = 0; i < count - 1; ++i)
      if (best.a < 0 || least_[i] < best.cost) best = TPair{i, partner_[i], least_[i]};
    return best;
  }

 private:
  // Beyond one changed entry in kFewer every row is computed again.
  static constexpr int kFewer = 8;

  void Offer(int i, int j, double cost) {
    if (cost < least_[i] || (cost == least_[i] && j < partner_[i])) {
      least_[i] = cost;
      partner_[i] = j;
    }
  }

  bool known_ = false;
  uint64_t counts_[256];
  RGBQUAD colours_[256];
  int partner_[256];
  double least_[256];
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
  // error never grows, and the mapping made for the test serves the next iteration. After its
  // first failure it is no longer tried.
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
    if (empty.empty() && stretched && stretch_) {
      const uint64_t bound = totals.Error(means, count_);
      std::memcpy(palette_, relaxed, sizeof(RGBQUAD) * size_t(count_));
      TTotals trial = Assign();
      if (trial.Error(palette_, count_) <= bound) {
        totals_ = trial;
        known_ = true;
        return true;
      }
      stretch_ = false;  // near the optimum it keeps failing, each time for a mapping in vain
    }
    std::memcpy(palette_, means, sizeof(RGBQUAD) * size_t(count_));
    if (!empty.empty()) changed |= Reseed(empty);
    return changed;
  }

  // The palette was changed from outside: its totals are no longer known.
  void Forget() { known_ = false; }

  // Writes every colour's nearest entry of the present palette to out (null: nowhere), in the
  // colours' order.
  void Entries(uint8_t* out) {
    Error();  // maps the colours when the totals are not known
    if (out) std::memcpy(out, entries_.data(), n_);
  }

  // Entries, then every entry that has colours moves to their mean, which can only lower the
  // error of that mapping.
  void SettleOnMapping(uint8_t* out) {
    Entries(out);
    for (int i = 0; i < count_; ++i)
      if (totals_.count[i] > 0) palette_[i] = MeanOf(totals_, i);
    known_ = false;
  }

  // The squared error of the present palette, its pixels mapped anew when not known.
  uint64_t Error() {
    if (!known_) {
      totals_ = Assign();
      known_ = true;
    }
    return totals_.Error(palette_, count_);
  }

  // Moves one entry from where it serves least to where it is needed most and keeps the move
  // (returning true) only when it lowers the error; otherwise the palette stays as it was and the
  // split entry is spared by the following swaps. The two entries whose merging costs least
  // (n_a n_b / (n_a + n_b) times their squared distance) become one at their mean, and the freed
  // entry splits the entry of the largest error in two: starting one standard deviation to either
  // side along its channel of the largest spread, a few two-entry Lloyd steps on its colours.
  // Without `exact` the move is judged on the colours of the three entries alone (a pass over them,
  // no mapping anew) and the mapping follows the move, no longer the nearest one, which an
  // iteration afterwards can only improve; with it (the mapping before being the nearest one) by
  // the nearest mapping after the move, made anew only where the three entries can change it.
  bool Swap(std::vector<bool>& spared, bool exact) {
    if (count_ < 3) return false;
    const uint64_t before = Error();  // maps the colours when the totals are not known
    TTotals& t = totals_;
    const TPairs::TPair pair = pairs_.Cheapest(palette_, t, count_);
    const int a = pair.a, b = pair.b;
    const double cheapest = pair.cost;
    int worst = -1;
    uint64_t largest = 0;
    for (int i = 0; i < count_; ++i) {
      if (i == a || i == b || spared[size_t(i)]) continue;
      const uint64_t e = t.EntryError(palette_, i);
      if (worst < 0 || e > largest) worst = i, largest = e;
    }
    if (worst < 0 || double(largest) <= cheapest) return false;
    ListMembers();
    const RGBQUAD keptWorst = palette_[worst], keptFreed = palette_[b];
    // The merged entry at the rounded mean of both.
    TTotals merged;
    merged.count[0] = t.count[a] + t.count[b];
    merged.sumSq[0] = t.sumSq[a] + t.sumSq[b];
    for (int c = 0; c < 3; ++c) merged.sum[0][c] = t.sum[a][c] + t.sum[b][c];
    RGBQUAD joined[1] = {palette_[a]};
    if (merged.count[0] > 0) joined[0] = MeanOf(merged, 0);
    const int64_t joinCost = int64_t(merged.EntryError(joined, 0)) - int64_t(t.EntryError(palette_, a)) -
                             int64_t(t.EntryError(palette_, b));
    SplitEntry(worst, b);
    TTotals halves;
    for (int step = 0; step < kSplitSteps; ++step) {
      halves = SplitTotals(worst, b);
      for (const int k : {worst, b})
        if (halves.count[k] > 0) palette_[k] = MeanOf(halves, k);
    }
    halves = SplitTotals(worst, b);
    const int64_t splitGain = int64_t(halves.EntryError(palette_, worst)) + int64_t(halves.EntryError(palette_, b)) -
                              int64_t(largest);
    if (halves.count[worst] == 0 || halves.count[b] == 0 || (!exact && joinCost + splitGain >= 0)) {
      palette_[worst] = keptWorst;
      palette_[b] = keptFreed;
      spared[size_t(worst)] = true;
      return false;
    }
    if (exact) {
      // The nearest mapping after the move (made anew only where the three moved entries can
      // change it) judges it; the one before is kept to come back to without mapping again.
      const RGBQUAD keptJoined = palette_[a];
      keptEntries_.assign(entries_.begin(), entries_.end());
      const TTotals keptTotals = totals_;
      palette_[a] = joined[0];
      known_ = false;
      if (Error() < before) return true;
      palette_[a] = keptJoined;
      palette_[worst] = keptWorst;
      palette_[b] = keptFreed;
      entries_.swap(keptEntries_);
      totals_ = mapping_ = keptTotals;
      std::memcpy(mappedPalette_, palette_, sizeof(RGBQUAD) * size_t(count_));
      known_ = exact_ = true;
      membersListed_ = false;
      spared[size_t(worst)] = true;
      return false;
    }
    palette_[a] = joined[0];
    exact_ = false;  // the mapping follows the move, no longer the nearest one
    for (const uint32_t k : members_[size_t(b)]) entries_[k] = uint8_t(a);
    members_[size_t(a)].insert(members_[size_t(a)].end(), members_[size_t(b)].begin(), members_[size_t(b)].end());
    members_[size_t(b)].clear();
    std::vector<uint32_t> split;
    split.swap(members_[size_t(worst)]);
    for (const uint32_t k : split) {
      const TColour& c = colours_[k];
      const int to = DistanceSq(c, palette_[b]) < DistanceSq(c, palette_[worst]) ? b : worst;
      entries_[k] = uint8_t(to);
      members_[size_t(to)].push_back(k);
    }
    for (const int k : {a, b, worst}) t.Clear(k);
    t.Take(merged, 0, a);
    t.Take(halves, worst, worst);
    t.Take(halves, b, b);
    return true;
  }

 private:
  static constexpr int kSplitSteps = 3;
  // Up to this many moved entries a mapping tries only them for the colours of the others (even
  // among 16 entries, three moved ones are fewer tries than a search).
  static constexpr int kFewMoved = 6;

  static uint8_t Mean(uint64_t sum, uint64_t n) { return uint8_t((2 * sum + n) / (2 * n)); }
  static RGBQUAD MeanOf(const TTotals& t, int i) {
    const uint64_t n = t.count[i];
    return RGBQUAD{Mean(t.sum[i][2], n), Mean(t.sum[i][1], n), Mean(t.sum[i][0], n), 0};
  }

  // The totals of the colours last mapped to entry k, each counted for whichever of entries k and
  // `other` is nearer (k on ties), in the slots of k and other.
  TTotals SplitTotals(int k, int other) const {
    TTotals t;
    for (const uint32_t i : members_[size_t(k)]) {
      const TColour& c = colours_[i];
      t.Add(DistanceSq(c, palette_[other]) < DistanceSq(c, palette_[k]) ? other : k, c);
    }
    return t;
  }
  // p moved 9/5 of the way to the mean sum / n: (9 sum − 4 p n) / 5n, rounded, within 0..255.
  static uint8_t Relaxed(int p, uint64_t sum, uint64_t n) {
    const int64_t num = 9 * int64_t(sum) - 4 * int64_t(p) * int64_t(n), den = 5 * int64_t(n);
    const int64_t twice = 2 * num + den;  // the quotient of twice by 2 den, rounded down
    const int64_t v = twice >= 0 ? twice / (2 * den) : -((-twice + 2 * den - 1) / (2 * den));
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
  }

  // Entry k's pixels (as last mapped) split along their channel of the largest variance: k moves one
  // standard deviation below their mean on it and `freed` one above.
  void SplitEntry(int k, int freed) {
    uint64_t n = 0, sum[3] = {0, 0, 0}, sumSq[3] = {0, 0, 0};
    for (const uint32_t i : members_[size_t(k)]) {
      const TColour& c = colours_[i];
      const uint64_t v[3] = {c.r, c.g, c.b};
      n += c.count;
      for (int ch = 0; ch < 3; ++ch) {
        sum[ch] += v[ch] * c.count;
        sumSq[ch] += v[ch] * v[ch] * c.count;
      }
    }
    if (n == 0) return;
    double mean[3], spread = -1;
    int axis = 0;
    for (int ch = 0; ch < 3; ++ch) {
      mean[ch] = double(sum[ch]) / double(n);
      const double variance = double(sumSq[ch]) / double(n) - mean[ch] * mean[ch];
      if (variance > spread) spread = variance, axis = ch;
    }
    const double deviation = std::sqrt(std::max(spread, 0.0));
    auto at = [&](double offset) {
      uint8_t v[3];
      for (int ch = 0; ch < 3; ++ch)
        v[ch] = uint8_t(std::clamp(std::lround(mean[ch] + (ch == axis ? offset : 0.0)), 0L, 255L));
      return RGBQUAD{v[2], v[1], v[0], 0};
    };
    palette_[k] = at(-deviation);
    palette_[freed] = at(deviation);
  }

  // The colours of every entry as last mapped, listed again after a mapping.
  void ListMembers() {
    if (membersListed_) return;
    for (std::vector<uint32_t>& list : members_) list.clear();
    for (size_t k = 0; k < n_; ++k) members_[entries_[k]].push_back(uint32_t(k));
    membersListed_ = true;
  }

  // Maps colours begin..end-1 into t, or with kChanges (after an exact mapping) adds to t only
  // what the colours that change entries change; returns the searches' extra work.
  template <bool kKept, bool kChanges>
  uint64_t MapPart(size_t begin, size_t end, bool known, TTotals& t) {
    uint64_t extra = 0;
    int previous = 0;
    for (size_t k = begin; k < end; ++k) {
      const TColour& c = colours_[k];
      const int was = entries_[k];
      const int i = search_->Nearest<kKept>(c, known ? was : previous, extra);
      previous = i;
      if constexpr (kChanges) {
        if (i == was) continue;
        t.Remove(was, c);
      }
      entries_[k] = uint8_t(i);
      t.Add(i, c);
    }
    return extra;
  }

  // Adds to t what the colours begin..end-1 that change entries change where only the entries in
  // change[0..changes-1] moved since the last mapping, which was exact: a colour whose entry
  // stayed can only move to one of those, a colour of a moved entry is compared with every entry.
  void MapMoved(size_t begin, size_t end, const bool* moved, const int* change, int changes, TTotals& t) {
    for (size_t k = begin; k < end; ++k) {
      const TColour& c = colours_[k];
      int i = entries_[k];
      int32_t d = DistanceSq(c, palette_[i]);
      auto offer = [&](int j) {
        const int32_t dj = DistanceSq(c, palette_[j]);
        if (dj < d || (dj == d && j < i)) i = j, d = dj;
      };
      if (moved[i]) {
        for (int j = 0; j < count_; ++j) offer(j);
      } else {
        for (int m = 0; m < changes; ++m) offer(change[m]);
      }
      if (i == entries_[k]) continue;
      t.Remove(entries_[k], c);
      t.Add(i, c);
      entries_[k] = uint8_t(i);
    }
  }

  // Maps every colour to its nearest entry. Where the last mapping was exact and no entry moved
  // since, it stands; where a few moved, only they are tried; after an exact mapping the totals
  // change only by the colours that change entries.
  TTotals Assign() {
    bool moved[256] = {};
    int change[256], changes = 0;  // the moved entries in index order
    for (int i = 0; i < count_ && exact_; ++i)
      if (std::memcmp(&palette_[i], &mappedPalette_[i], sizeof(RGBQUAD)) != 0) moved[i] = true, change[changes++] = i;
    if (exact_ && changes == 0) return mapping_;
    membersListed_ = false;
    const bool few = exact_ && changes <= kFewMoved;
    if (!few) search_->Prepare(work_);
    const bool known = mapped_;
    std::vector<TTotals> parts(parts_);
    std::vector<uint64_t> work(parts_);
    const bool kept = search_->Kept();
    ForParts(n_, parts_, [&](size_t part, size_t begin, size_t end) {
      if (few)
        MapMoved(begin, end, moved, change, changes, parts[part]);
      else if (exact_)
        work[part] = kept ? MapPart<true, true>(begin, end, known, parts[part])
                          : MapPart<false, true>(begin, end, known, parts[part]);
      else
        work[part] = kept ? MapPart<true, false>(begin, end, known, parts[part])
                          : MapPart<false, false>(begin, end, known, parts[part]);
    });
    if (!few) {
      work_ = 0;
      for (const uint64_t w : work) work_ += w;
    }
    if (!exact_) mapping_ = TTotals{};
    for (const TTotals& t : parts) mapping_.Add(t);
    mapped_ = true;
    std::memcpy(mappedPalette_, palette_, sizeof(RGBQUAD) * size_t(count_));
    exact_ = true;
    return mapping_;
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
  std::vector<uint8_t> keptEntries_;  // the mapping before a judged swap
  bool stretch_ = true;  // the stretched step is tried until it first fails
  size_t n_;
  RGBQUAD* palette_;
  int count_;
  size_t parts_;
  bool mapped_ = false;
  bool known_ = false;  // totals_ are those of the present palette
  std::vector<std::vector<uint32_t>> members_ = std::vector<std::vector<uint32_t>>(256);
  bool membersListed_ = false;  // members_ follow entries_
  TTotals totals_;
  TPairs pairs_;
  std::unique_ptr<TNeighbourSearch> search_ = std::make_unique<TNeighbourSearch>(palette_, count_, n_);
  uint64_t work_ = 0;  // what the searches of the last mapping counted
  // entries_ hold the nearest entries of the palette mappedPalette_, whose totals are mapping_.
  bool exact_ = false;
  RGBQUAD mappedPalette_[256];
  TTotals mapping_;
};

// A cell of 2^kCoarseShift values per channel: the pixel count and sums of its colours.
struct TCell {
  uint64_t count = 0, sum[3] = {0, 0, 0};
  void Add(const TColour& c) {
    count += c.count;
    sum[0] += uint64_t(c.r) * c.count;
    sum[1] += uint64_t(c.g) * c.count;
    sum[2] += uint64_t(c.b) * c.count;
  }
  // The cell as one colour at the rounded mean of its pixels. A cell's count stays within 32 bits:
  // larger ones are capped, which only weighs them less.
  TColour Colour() const {
    auto mean = [&](int c) { return uint8_t((2 * sum[c] + count) / (2 * count)); };
    return TColour{mean(2), mean(1), mean(0), 0, uint32_t(std::min<uint64_t>(count, UINT32_MAX))};
  }
};

// A cell's place in the colour set's order: the low bits of every channel are the key's lowest.
inline uint32_t CellKey(const TColour& c) { return ColourSetKey(c.r, c.g, c.b) >> (3 * kCoarseShift); }

// The cells of colours listed in the colour set's order, where the colours of a cell follow each
// other and the cells come in the order of their keys, one run at a time; false (with the list
// unfinished) where the colours are in another order.
bool MergeRuns(const TColour* colours, size_t n, std::vector<TColour>& coarse) {
  TCell cell;
  uint32_t key = 0;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t next = CellKey(colours[k]);
    if (k > 0 && next != key) {
      if (next < key) return false;
      coarse.push_back(cell.Colour());
      cell = TCell{};
    }
    key = next;
    cell.Add(colours[k]);
  }
  if (n > 0) coarse.push_back(cell.Colour());
  return true;
}

// The colours merged into cells of 2^kCoarseShift values per channel, each at the rounded mean of its pixels:
// a photograph's colours fall into several times fewer cells, which the refinement works on.
// The swaps do not depend on the order of the cells.
std::vector<TColour> CoarseColours(const TColour* colours, size_t n) {
  std::vector<TColour> coarse;
  if (MergeRuns(colours, n, coarse)) return coarse;
  coarse.clear();
  constexpr int kBits = 8 - kCoarseShift;
  std::vector<TCell> cells(size_t(1) << (3 * kBits));
  for (size_t k = 0; k < n; ++k) {
    const TColour& c = colours[k];
    cells[size_t(c.r >> kCoarseShift) << (2 * kBits) | size_t(c.g >> kCoarseShift) << kBits |
          size_t(c.b >> kCoarseShift)]
        .Add(c);
  }
  for (const TCell& cell : cells)
    if (cell.count > 0) coarse.push_back(cell.Colour());
  return coarse;
}

// After the best grey palette: every grey colour's nearest entry (the lowest index on ties) into
// entries (null: nowhere); reports the refinement done and returns false when cancelled.
bool GreyEntries(const TColour* colours, size_t n, const RGBQUAD* palette, int count, uint8_t* entries,
                 int iProgressIndex, TProgressCallback callback) {
  if (entries) {
    uint8_t nearest[256];
    for (int v = 0; v < 256; ++v) {
      int best = 0;
      for (int i = 1; i < count; ++i)
        if (std::abs(v - palette[i].rgbRed) < std::abs(v - palette[best].rgbRed)) best = i;
      nearest[v] = uint8_t(best);
    }
    for (size_t k = 0; k < n; ++k) entries[k] = nearest[colours[k].r];
  }
  bool cancel = false;
  if (callback) callback(iProgressIndex, 100, kRefinePhase, cancel);
  return !cancel;
}

}  // namespace

bool RefinePalette(const TWeightedColour* colours, size_t n, RGBQUAD* palette, int count, int iterations,
                   int iProgressIndex, TProgressCallback callback, unsigned threads, uint8_t* entries) {
  if (count < 1 || count > 256 || iterations < 1) return true;
  if (BestGreyPalette(colours, n, palette, count))
    return GreyEntries(colours, n, palette, count, entries, iProgressIndex, callback);
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  auto partsFor = [threads](size_t listed) { return std::clamp<size_t>(listed / kColoursPerThread, 1, threads); };
  // Few colours are refined as they are, many on their coarse cells and settled on themselves last.
  const bool merged = n > kExactColours;
  const std::vector<TColour> coarse = merged ? CoarseColours(colours, n) : std::vector<TColour>{};
  const TColour* work = merged ? coarse.data() : colours;
  const size_t workCount = merged ? coarse.size() : n;
  TRefiner refiner(work, workCount, palette, count, partsFor(workCount));
  bool cancel = false;
  // The iterations before the swaps report up to half the way, those after them the rest.
  auto iterate = [&](int first, int most) {
    for (int it = 0; it < most; ++it) {
      // A palette that an iteration left unchanged is final: the remaining ones are done at once.
      const bool changed = refiner.Iterate();
      if (callback)
        callback(iProgressIndex, first + (changed ? (it + 1) * 50 / most : 50), kRefinePhase, cancel);
      if (cancel || !changed) return;
    }
  };
  auto settle = [&] {
    if (!merged) {
      if (entries) refiner.Entries(entries);
      return;
    }
    TRefiner(colours, n, palette, count, partsFor(n)).SettleOnMapping(entries);
  };
  const bool swaps = count >= 3 && workCount >= kSwapColoursPerEntry * size_t(count);
  // Before the swaps one iteration is enough: the swaps and the iterations after them move further.
  iterate(0, swaps ? 1 : iterations);
  if (cancel) return false;
  if (!swaps) {
    settle();
    return true;
  }
  const uint64_t before = refiner.Error();
  RGBQUAD kept[256];
  std::memcpy(kept, palette, sizeof(RGBQUAD) * size_t(count));
  // The swaps' passes are short and many: one thread makes them without waiting for others. Where
  // the refiner works on one thread anyway it makes them itself, so that the iterations after them
  // start from its mapping and neighbour lists of the swapped palette.
  std::unique_ptr<TRefiner> own;
  if (partsFor(workCount) > 1) own = std::make_unique<TRefiner>(work, workCount, palette, count, 1);
  TRefiner& swapper = own ? *own : refiner;
  const bool exact = workCount * size_t(count) <= kThoroughSwapWork;
  std::vector<bool> spared(256);
  for (int round = 0; round < kSwapRounds; ++round) {
    int made = 0;
    for (int k = 0, failed = 0; k < kSwapsPerRound && failed < kSwapFailures; ++k) {
      const bool moved = swapper.Swap(spared, exact);
      failed = moved ? 0 : failed + 1;
      made += moved;
    }
    if (made == 0) break;
    for (int it = 0; it < kSettleIterations && swapper.Iterate();) ++it;
    std::fill(spared.begin(), spared.end(), false);
  }
  if (own) refiner.Forget();
  iterate(50, iterations);
  if (cancel) return false;
  if (refiner.Error() >= before) {
    std::memcpy(palette, kept, sizeof(RGBQUAD) * size_t(count));
    refiner.Forget();
  }
  settle();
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
