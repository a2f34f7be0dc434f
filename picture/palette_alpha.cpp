#include "picture/palette_alpha.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/thread_parts.h"
#include "platform/user_error.h"

namespace {

const std::string kPalettePhase = "パレット作成中";
const std::string kMappingPhase = "画像生成中";
constexpr int kMaxIterations = 16;
// The distance evaluations all iterations together may take, so that a large picture of many
// colours gets fewer iterations instead of an unbounded wait.
constexpr double kIterationBudget = 4e8;
constexpr int kDimensions = 6;
// The colours one task of the iterations and the mapping takes; the tasks do not depend on the
// number of cores, so neither does the result.
constexpr size_t kChunk = 4096;
constexpr float kCarried = 0.75f;

// A pixel's key: its bytes blue, green, red, opacity read as one number; every fully transparent
// pixel has the key 0.
inline uint32_t KeyOf(const uint8_t* pixel) {
  if (pixel[3] == 0) return 0;
  return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
}
inline int OpacityOfKey(uint32_t key) { return int(key >> 24); }

// A colour as it shows: over black each channel is colour · opacity / 255 (p), over white that plus
// 255 − opacity. The squared distance is the sum of both pictures' squared differences.
struct TShown {
  float p[3];
  float a;
};

inline TShown ShownOf(int b, int g, int r, int a) {
  const float scale = float(a) / 255.0f;
  return {{float(b) * scale, float(g) * scale, float(r) * scale}, float(a)};
}
inline TShown ShownOfKey(uint32_t key) {
  return ShownOf(int(key & 0xFF), int((key >> 8) & 0xFF), int((key >> 16) & 0xFF), OpacityOfKey(key));
}

// The squared distance of x and y, or any value not below `bound` as soon as the sum reaches it
// (the rest is not added).
inline float DistanceBelow(const TShown& x, const TShown& y, float bound) {
  const float da = x.a - y.a;
  float d = 0;
  for (int c = 0; c < 3; ++c) {
    const float dp = x.p[c] - y.p[c];
    const float dw = dp - da;
    d += dp * dp + dw * dw;
    if (d >= bound) return d;
  }
  return d;
}
inline float Distance(const TShown& x, const TShown& y) {
  return DistanceBelow(x, y, std::numeric_limits<float>::infinity());
}

// One coordinate of the six the splitting works in: the three channels over black, then over white
// (without the constant 255).
inline float Coordinate(const TShown& s, int dim) { return dim < 3 ? s.p[dim] : s.p[dim - 3] - s.a; }

struct TColourPoint {
  uint32_t key;
  uint32_t count;
  TShown shown;
  bool opaque;
};

// A run of points forming one palette entry while the palette is split.
struct TBox {
  size_t begin, end;
  double error = 0;  // the weighted squared error around the mean, all dimensions
  int axis = 0;      // the dimension of the largest error
};

void Measure(TBox& box, const std::vector<TColourPoint>& points) {
  double w = 0, sum[kDimensions] = {}, squares[kDimensions] = {};
  for (size_t i = box.begin; i < box.end; ++i) {
    const double n = points[i].count;
    w += n;
    for (int d = 0; d < kDimensions; ++d) {
      const double x = Coordinate(points[i].shown, d);
      sum[d] += n * x;
      squares[d] += n * x * x;
    }
  }
  box.error = 0;
  double largest = -1;
  for (int d = 0; d < kDimensions; ++d) {
    const double e = std::max(0.0, squares[d] - sum[d] * sum[d] / w);
    box.error += e;
    if (e > largest) {
      largest = e;
      box.axis = d;
    }
  }
  if (box.end - box.begin < 2) box.error = 0;
}

// Orders the box's points along its axis and gives the cut (an index) that leaves the least
// squared error in the two halves, all dimensions counted.
size_t BestCut(std::vector<TColourPoint>& points, const TBox& box) {
  const auto first = points.begin() + ptrdiff_t(box.begin), last = points.begin() + ptrdiff_t(box.end);
  std::stable_sort(first, last, [&](const TColourPoint& x, const TColourPoint& y) {
    return Coordinate(x.shown, box.axis) < Coordinate(y.shown, box.axis);
  });
  double total[kDimensions + 1] = {};  // weight, then the weighted sums
  for (auto p = first; p != last; ++p) {
    total[0] += p->count;
    for (int d = 0; d < kDimensions; ++d) total[1 + d] += p->count * double(Coordinate(p->shown, d));
  }
  // The error of a part is Σ w·x² − (Σ w·x)² / Σ w; Σ w·x² is the same for any cut, so the best cut
  // has the largest Σ over both parts of (Σ w·x)² / Σ w.
  double low[kDimensions + 1] = {}, best = -1;
  size_t cut = box.begin;
  for (auto p = first; p + 1 != last; ++p) {
    low[0] += p->count;
    for (int d = 0; d < kDimensions; ++d) low[1 + d] += p->count * double(Coordinate(p->shown, d));
    if (Coordinate(p->shown, box.axis) == Coordinate((p + 1)->shown, box.axis)) continue;
    const double high = total[0] - low[0];
    double score = 0;
    for (int d = 1; d <= kDimensions; ++d)
      score += low[d] * low[d] / low[0] + (total[d] - low[d]) * (total[d] - low[d]) / high;
    if (score > best) {
      best = score;
      cut = box.begin + size_t(p - first) + 1;
    }
  }
  return cut;
}

// Splits the boxes of largest error until there are `count` of them or none can be split.
std::vector<TBox> SplitBoxes(std::vector<TColourPoint>& points, std::vector<TBox> boxes, size_t count) {
  for (TBox& box : boxes) Measure(box, points);
  while (boxes.size() < count) {
    auto largest = std::max_element(boxes.begin(), boxes.end(),
                                    [](const TBox& x, const TBox& y) { return x.error < y.error; });
    if (largest->error <= 0) break;
    TBox box = *largest;
    const size_t cut = BestCut(points, box);
    if (cut == box.begin || cut == box.end) {  // rounding put everything on one side
      largest->error = 0;
      continue;
    }
    TBox low{box.begin, cut}, high{cut, box.end};
    Measure(low, points);
    Measure(high, points);
    *largest = low;
    boxes.push_back(high);
  }
  return boxes;
}

struct TCentre {
  TShown shown;
  bool opaque;
};

TCentre MeanOf(const std::vector<TColourPoint>& points, size_t begin, size_t end) {
  double w = 0, p[3] = {}, a = 0;
  bool opaque = false;
  for (size_t i = begin; i < end; ++i) {
    const double n = points[i].count;
    w += n;
    for (int c = 0; c < 3; ++c) p[c] += n * points[i].shown.p[c];
    a += n * points[i].shown.a;
    opaque = opaque || points[i].opaque;
  }
  TCentre centre{{{float(p[0] / w), float(p[1] / w), float(p[2] / w)}, float(a / w)}, opaque};
  if (opaque) centre.shown.a = 255;  // an entry holding an opaque colour stays opaque
  return centre;
}

// The nearest centre of the point's kind (opaque points only opaque centres, translucent points
// translucent ones while there are any).
size_t NearestCentre(const TShown& s, bool opaque, bool translucentCentres, const std::vector<TCentre>& centres) {
  size_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t k = 0; k < centres.size(); ++k) {
    if (centres[k].opaque != opaque && (opaque || translucentCentres)) continue;
    const float d = Distance(s, centres[k].shown);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

// Runs work(chunk, begin, end) over the chunks of kChunk items of `count` on every core.
template <class Work>
void ForChunks(size_t count, Work work) {
  const size_t chunks = (count + kChunk - 1) / kChunk;
  const size_t threads = PartsForCores(chunks);
  std::atomic<size_t> next{0};
  RunParts(threads, [&](size_t) {
    for (size_t c = next++; c < chunks; c = next++) work(c, c * kChunk, std::min(count, (c + 1) * kChunk));
  });
}

// Lloyd iterations: every point to its nearest centre, every centre to the mean of its points
// (the chunks' sums added in their order). false when cancelled.
bool Iterate(const std::vector<TColourPoint>& points, std::vector<TCentre>& centres, int index,
             TProgressCallback progress) {
  const double work = double(points.size()) * double(centres.size());
  const int iterations = int(std::clamp(kIterationBudget / std::max(work, 1.0), 1.0, double(kMaxIterations)));
  const bool translucentCentres =
      std::any_of(centres.begin(), centres.end(), [](const TCentre& c) { return !c.opaque; });
  const size_t chunks = (points.size() + kChunk - 1) / kChunk, stride = centres.size() * 5;
  std::vector<size_t> assigned(points.size(), SIZE_MAX);
  std::vector<double> chunkSums(chunks * stride);  // per centre: weight, three channels, opacity
  std::vector<uint8_t> chunkChanged(chunks);
  for (int it = 0; it < iterations; ++it) {
    std::fill(chunkSums.begin(), chunkSums.end(), 0.0);
    ForChunks(points.size(), [&](size_t chunk, size_t begin, size_t end) {
      double* sums = chunkSums.data() + chunk * stride;
      bool changed = false;
      for (size_t i = begin; i < end; ++i) {
        const size_t k = NearestCentre(points[i].shown, points[i].opaque, translucentCentres, centres);
        changed = changed || k != assigned[i];
        assigned[i] = k;
        const double n = points[i].count;
        double* s = sums + 5 * k;
        s[0] += n;
        for (int c = 0; c < 3; ++c) s[1 + c] += n * points[i].shown.p[c];
        s[4] += n * points[i].shown.a;
      }
      chunkChanged[chunk] = changed;
    });
    const bool changed = std::any_of(chunkChanged.begin(), chunkChanged.end(), [](uint8_t c) { return c != 0; });
    for (size_t k = 0; k < centres.size(); ++k) {
      double s[5] = {};
      for (size_t chunk = 0; chunk < chunks; ++chunk)
        for (int j = 0; j < 5; ++j) s[j] += chunkSums[chunk * stride + 5 * k + size_t(j)];
      if (s[0] <= 0) continue;  // an entry that lost its colours keeps its place
      for (int c = 0; c < 3; ++c) centres[k].shown.p[c] = float(s[1 + c] / s[0]);
      if (!centres[k].opaque) centres[k].shown.a = float(s[4] / s[0]);
    }
    if (progress) {
      bool cancel = false;
      progress(index, (it + 1) * 100 / iterations, kPalettePhase, cancel);
      if (cancel) return false;
    }
    if (!changed) break;
  }
  return true;
}

// A palette entry: its bytes and how it shows.
struct TEntry {
  RGBQUAD quad;
  TShown shown;
};

TEntry EntryOf(int b, int g, int r, int a, TColorRef transColour) {
  if (a == 0) {
    b = int((transColour >> 16) & 0xFF);
    g = int((transColour >> 8) & 0xFF);
    r = int(transColour & 0xFF);
  }
  return {{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}, ShownOf(b, g, r, a)};
}

// The entry closest to a centre: its opacity rounded, the colour it covers with it recovered.
TEntry EntryOfCentre(const TCentre& centre, TColorRef transColour) {
  const int a = std::clamp(int(std::lround(centre.shown.a)), 0, 255);
  int channel[3] = {};
  if (a > 0)
    for (int c = 0; c < 3; ++c)
      channel[c] = std::clamp(int(std::lround(centre.shown.p[c] * 255.0f / float(a))), 0, 255);
  return EntryOf(channel[0], channel[1], channel[2], a, transColour);
}

// The distinct colours of the source with their pixel counts, in key order.
std::vector<TColourPoint> DistinctColours(const TrecPicture& source) {
  const int w = RecPictureWidth(source), h = RecPictureHeight(source);
  const size_t stride = RecPictureStride(source);
  std::vector<uint32_t> keys;
  keys.reserve(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = source.pBits + size_t(y) * stride;
    for (int x = 0; x < w; ++x) keys.push_back(KeyOf(row + 4 * x));
  }
  std::sort(keys.begin(), keys.end());
  std::vector<TColourPoint> points;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    points.push_back({keys[i], uint32_t(j - i), ShownOfKey(keys[i]), OpacityOfKey(keys[i]) == 255});
    i = j;
  }
  return points;
}

// The palette's entries before sorting; false when cancelled.
bool BuildEntries(std::vector<TColourPoint> points, int colours, TColorRef transColour, int index,
                  TProgressCallback progress, std::vector<TEntry>& entries) {
  const bool transparent = !points.empty() && points.front().key == 0;
  if (transparent) {
    entries.push_back(EntryOf(0, 0, 0, 0, transColour));
    points.erase(points.begin());
  }
  if (points.empty()) return true;
  const size_t budget = size_t(colours) - entries.size();
  if (points.size() <= budget) {
    for (const TColourPoint& p : points)
      entries.push_back(EntryOf(int(p.key & 0xFF), int((p.key >> 8) & 0xFF), int((p.key >> 16) & 0xFF),
                                OpacityOfKey(p.key), transColour));
    return true;
  }
  // Opaque and translucent colours start in boxes of their own, so that no entry mixes them.
  const auto firstTranslucent = std::stable_partition(points.begin(), points.end(),
                                                      [](const TColourPoint& p) { return p.opaque; });
  const size_t cut = size_t(firstTranslucent - points.begin());
  std::vector<TBox> roots;
  if (cut == 0 || cut == points.size() || budget < 2) {
    roots.push_back({0, points.size()});
  } else {
    roots.push_back({0, cut});
    roots.push_back({cut, points.size()});
  }
  const std::vector<TBox> boxes = SplitBoxes(points, roots, budget);
  std::vector<TCentre> centres;
  for (const TBox& box : boxes) centres.push_back(MeanOf(points, box.begin, box.end));
  if (!Iterate(points, centres, index, progress)) return false;
  for (const TCentre& centre : centres) entries.push_back(EntryOfCentre(centre, transColour));
  return true;
}

// Entries of opacity below 255 first, lowest opacity first; ties in the order of their bytes.
void SortEntries(std::vector<TEntry>& entries) {
  auto rank = [](const TEntry& e) {
    const RGBQUAD& q = e.quad;
    return uint32_t(q.rgbReserved) << 24 | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& x, const TEntry& y) { return rank(x) < rank(y); });
}

// Which entries a pixel may take: opaque pixels the opaque entries, fully transparent ones the
// first entry of opacity 0, others any.
class TEntryChooser {
 public:
  explicit TEntryChooser(const std::vector<TEntry>& entries) : entries_(entries) {
    for (size_t k = 0; k < entries.size(); ++k) {
      if (entries[k].quad.rgbReserved == 255) opaque_.push_back(k);
      if (entries[k].quad.rgbReserved == 0 && transparent_ == SIZE_MAX) transparent_ = k;
    }
    for (size_t k = 0; k < entries.size(); ++k) all_.push_back(k);
    if (opaque_.empty()) opaque_ = all_;
  }
  // The nearest allowed entry; the lowest index on ties.
  size_t Choose(const TShown& s, int opacity) const {
    if (opacity == 0 && transparent_ != SIZE_MAX) return transparent_;
    const std::vector<size_t>& allowed = opacity == 255 ? opaque_ : all_;
    size_t best = allowed.front();
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t k : allowed) {
      const float d = DistanceBelow(s, entries_[k].shown, bestDistance);
      if (d < bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    return best;
  }
  const TShown& Shown(size_t k) const { return entries_[k].shown; }

 private:
  const std::vector<TEntry>& entries_;
  std::vector<size_t> opaque_, all_;
  size_t transparent_ = SIZE_MAX;
};

bool ReportRow(int index, int y, int height, TProgressCallback progress) {
  if (!progress) return true;
  bool cancel = false;
  progress(index, (y + 1) * 100 / height, kMappingPhase, cancel);
  return !cancel;
}

// Every pixel to the entry of its own colour (looked up among the distinct colours).
bool MapPlain(const TrecPicture& source, const std::vector<TColourPoint>& points, const TEntryChooser& chooser,
              TrecPicture& result, int index, TProgressCallback progress) {
  std::vector<uint8_t> entryOfPoint(points.size());
  ForChunks(points.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      entryOfPoint[i] = uint8_t(chooser.Choose(points[i].shown, OpacityOfKey(points[i].key)));
  });
  const int w = RecPictureWidth(source), h = RecPictureHeight(source);
  const size_t inStride = RecPictureStride(source), outStride = RecPictureStride(result);
  for (int y = 0; y < h; ++y) {
    const size_t row = size_t(h - 1 - y);  // top row first, as the reports count
    const uint8_t* in = source.pBits + row * inStride;
    uint8_t* out = result.pBits + row * outStride;
    for (int x = 0; x < w; ++x) {
      const uint32_t key = KeyOf(in + 4 * x);
      const auto at = std::lower_bound(points.begin(), points.end(), key,
                                       [](const TColourPoint& p, uint32_t k) { return p.key < k; });
      out[x] = entryOfPoint[size_t(at - points.begin())];
    }
    if (!ReportRow(index, y, h, progress)) return false;
  }
  return true;
}

// Error diffusion from the top row down, left to right: right 7/16, below left 3/16, below 5/16,
// below right 1/16 of the error of the three channels over black and of the opacity. Opaque pixels
// take no opacity error and pass none on; fully transparent pixels take and pass on none.
bool MapDiffused(const TrecPicture& source, const TEntryChooser& chooser, TrecPicture& result, int index,
                 TProgressCallback progress) {
  const int w = RecPictureWidth(source), h = RecPictureHeight(source);
  const size_t inStride = RecPictureStride(source), outStride = RecPictureStride(result);
  // Entries 0 … w + 1 hold columns −1 … w, so the kernel needs no edge cases.
  std::vector<float> current(size_t(w + 2) * 4), next(size_t(w + 2) * 4);
  for (int y = 0; y < h; ++y) {
    std::swap(current, next);
    std::fill(next.begin(), next.end(), 0.0f);
    const size_t row = size_t(h - 1 - y);
    const uint8_t* in = source.pBits + row * inStride;
    uint8_t* out = result.pBits + row * outStride;
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = in + 4 * x;
      const int opacity = px[3];
      float* e = &current[size_t(x + 1) * 4];
      if (opacity == 0) {
        out[x] = uint8_t(chooser.Choose(ShownOf(0, 0, 0, 0), 0));
        continue;
      }
      TShown target = ShownOf(px[0], px[1], px[2], opacity);
      if (opacity < 255) target.a = std::clamp(target.a + e[3], 0.0f, 255.0f);
      for (int c = 0; c < 3; ++c) target.p[c] = std::clamp(target.p[c] + e[c], 0.0f, target.a);
      const size_t k = chooser.Choose(target, opacity);
      out[x] = uint8_t(k);
      const TShown& chosen = chooser.Shown(k);
      float error[4] = {target.p[0] - chosen.p[0], target.p[1] - chosen.p[1], target.p[2] - chosen.p[2],
                        opacity < 255 ? target.a - chosen.a : 0.0f};
      float* right = &current[size_t(x + 2) * 4];
      float* below = &next[size_t(x + 1) * 4];
      for (int c = 0; c < 4; ++c) {
        right[c] += error[c] * (7.0f / 16) * kCarried;
        below[c - 4] += error[c] * (3.0f / 16) * kCarried;
        below[c] += error[c] * (5.0f / 16) * kCarried;
        below[c + 4] += error[c] * (1.0f / 16) * kCarried;
      }
    }
    if (!ReportRow(index, y, h, progress)) return false;
  }
  return true;
}

}  // namespace

TrecPicture ReduceColoursWithAlpha(const TrecPicture& source, int colours, bool dither, TColorRef transColour,
                                   int index, TProgressCallback progress) {
  if (!source.pBIHeader || !source.pBits || colours < 2 || colours > 256)
    throw EUserError("ReduceColoursWithAlpha: Parameter Error");
  if (RecPictureBitCount(source) != 32) throw EUserError("ReduceColoursWithAlpha: biBitCount <> 32");
  const std::vector<TColourPoint> points = DistinctColours(source);
  std::vector<TEntry> entries;
  if (!BuildEntries(points, colours, transColour, index, progress, entries)) return TrecPicture{};
  SortEntries(entries);

  TrecPicture result{};
  TPictureGuard guard(result);
  RecPictureCreate(result, source.ptOrigin, RecPictureWidth(source), RecPictureHeight(source), 8, false);
  std::memset(result.pBits, 0, RecPictureImageSize(result));
  RGBQUAD* table = BmpColorTable(result.pBIHeader);
  for (size_t k = 0; k < entries.size(); ++k) table[k] = entries[k].quad;
  result.pBIHeader->biClrUsed = uint32_t(entries.size());
  result.pBIHeader->biClrImportant = 0;
  const TEntryChooser chooser(entries);
  const bool mapped = dither ? MapDiffused(source, chooser, result, index, progress)
                             : MapPlain(source, points, chooser, result, index, progress);
  if (!mapped) return TrecPicture{};
  guard.Release();
  return result;
}

int TranslucentEntryCount(const BITMAPINFOHEADER* header) {
  if (!header || header->biBitCount > 8) return 0;
  const uint32_t entries = std::min<uint32_t>(header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount, 256);
  const RGBQUAD* table = BmpColorTable(header);
  int length = 0;
  for (uint32_t k = 0; k < entries; ++k)
    if (table[k].rgbReserved != 255) length = int(k) + 1;
  return length;
}
