/*
 * Turns a true-colour picture into a palette and one index per pixel, in two ways. RefReduce takes
 * a given colour list or lets Cut split the pixels into boxes at channel means, then maps pixels
 * by walking the split tree or through RefNearest. RefFastReduce gathers the pixels in 5-6-5
 * cells, splits the occupied cells and keeps a palette number for each cell. PassOn spreads the
 * error of a choice in units of 1/256 colour step, in RefReduce only when dither is set; one row
 * buffer is read while the other is filled.
 */
#include "reduction_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Keeps the low 32 bits as a signed value, so 2147483648 becomes -2147483648. Callers add in 64
// bits first, so the sums themselves cannot overflow.
int32_t W32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// divide is the channel tested (0 red, 1 green, 2 blue), or 3 for a leaf; only in a leaf does
// index name a palette entry.
struct Node {
  int divide = 0, threshold = 0, index = 0, low = 0, high = 0;
};

struct Cut {
  std::vector<uint8_t> items;  // b, g, r
  RGBQUAD* palette;
  int nColors = 0;
  // Node 0 is the root, so count starts at 1. Eight levels of splits need at most 511 nodes.
  std::vector<Node> nodes = std::vector<Node>(512);
  int count = 1;
  int cpType;
  // For each palette entry, the weighted spread of the box whose split produced it; RefReduce uses
  // it to pick the pair to merge.
  double keys[256];
  int maxDepth;

  int val(size_t i, int c) const { return items[3 * i + (2 - c)]; }

  void run(size_t start, size_t end, int depth, int node, double key) {
    if (start == end) {
      // An empty box adds no palette entry and fills no node, so the palette can end up with fewer
      // than 1 << maxDepth entries.
      if (depth < maxDepth) {
        run(start, end, depth + 1, 0, 0);
        run(start, end, depth + 1, 0, 0);
      }
      return;
    }
    double n = double(end - start);
    double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = start; i < end; ++i)
      for (int c = 0; c < 3; ++c) {
        int v = val(i, c);
        sum[c] += v;
        sq[c] += double(v) * v;
        lo[c] = std::min(lo[c], v);
        hi[c] = std::max(hi[c], v);
      }
    if (depth == maxDepth) {
      RGBQUAD& e = palette[nColors];
      e.rgbRed = uint8_t(int64_t(sum[0]) / int64_t(end - start));
      e.rgbGreen = uint8_t(int64_t(sum[1]) / int64_t(end - start));
      e.rgbBlue = uint8_t(int64_t(sum[2]) / int64_t(end - start));
      keys[nColors] = key;
      nodes[node] = Node{3, 0, nColors, 0, 0};
      ++nColors;
      return;
    }
    // Spread is the variance for cpType 0, otherwise the range, weighted 3:4:2. Ties prefer red,
    // then green: ranges 80, 60 and 100 give 240, 240 and 200, so red is split.
    double sp[3];
    for (int c = 0; c < 3; ++c)
      sp[c] = cpType == 0 ? sq[c] / n - (sum[c] / n) * (sum[c] / n) : double(hi[c] - lo[c]);
    double wr = sp[0] * 3, wg = sp[1] * 4, wb = sp[2] * 2;
    int c;
    double k;
    if (wr >= wg && wr >= wb) { c = 0; k = wr; }
    else if (wg >= wr && wg >= wb) { c = 1; k = wg; }
    else { c = 2; k = wb; }
    // The mean is truncated and values equal to it go to the low part: 10, 20 and 60 give t = 30
    // and split into 10, 20 and 60.
    int t = int(int64_t(sum[c]) / int64_t(end - start));
    size_t i = start, j = end;
    do {
      while (i < j && val(i, c) <= t) ++i;
      while (i < j && val(j - 1, c) > t) --j;
      if (i != j)
        for (int b = 0; b < 3; ++b) std::swap(items[3 * i + b], items[3 * (j - 1) + b]);
    } while (i < j);
    size_t s = i;
    // If nothing lies above the mean, 256 makes the walk always go low. A box holding only 90
    // would otherwise send a looked-up 91 to the high node, which is never filled.
    if (s == end) t = 256;
    if (s == start) t = -1;
    nodes[node].divide = c;
    nodes[node].threshold = t;
    nodes[node].index = 0;
    nodes[node].high = count++;
    // The high part goes first, which fixes the numbering of the palette: entry 0 comes from the
    // high side of the splits.
    run(s, end, depth + 1, nodes[node].high, k);
    nodes[node].low = count++;
    run(start, s, depth + 1, nodes[node].low, k);
  }
};

// Takes 0x00BBGGRR: 0x102030 becomes blue 16, green 32, red 48.
RGBQUAD Entry(uint32_t c) { return RGBQUAD{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0}; }

// The error of column j (1-based) of a row of width w against the chosen entry: 1/8 below, 1/4
// below-left and 1/8 below-right (onto the own column at the edges), 1/2 to the right.
void PassOn(const RGBQUAD& q, int32_t acc[3], int32_t* wr, int j, int w) {
  const int pc[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
  for (int c = 0; c < 3; ++c) {
    // Pixel 200 mapped to 180 with no earlier error gives e = 5120: 640, 1280 and 640 go to the
    // next row and 2560, ten colour steps, stays in acc for the next pixel. Each division
    // truncates towards zero.
    int32_t e = W32(int64_t(acc[c]) - 256 * pc[c]);
    wr[3 * j + c] = W32(int64_t(wr[3 * j + c]) + e / 8);
    int left = j == 1 ? j : j - 1;
    wr[3 * left + c] = W32(int64_t(wr[3 * left + c]) + e / 4);
    int right = j == w ? j : j + 1;
    wr[3 * right + c] = W32(int64_t(wr[3 * right + c]) + e / 8);
    acc[c] = e / 2;
  }
}

}  // namespace

// The strict comparison keeps the first of equal distances; with count 0 the result is 0.
int RefNearest(const RGBQUAD* palette, int count, int r, int g, int b) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < count; ++i) {
    long dr = r - palette[i].rgbRed, dg = g - palette[i].rgbGreen, db = b - palette[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) { bestD = d; best = i; }
  }
  return best;
}

TRefResult RefReduce(const TRefPicture& pic, const TRefOptions& opt) {
  TRefResult res;
  res.palette.assign(256, RGBQUAD{0, 0, 0, 0});
  // Rounds up to a power of two: 16 colours give depth 4, 20 give depth 5.
  int depth = 0;
  while ((1 << depth) < opt.nColors) ++depth;
  bool nearest = opt.nearest;
  int nColors;
  Cut cut;
  cut.palette = res.palette.data();
  // Transparency takes one entry, so with 16 colours a list of up to 15 is used as it stands; a
  // longer one is ignored and the pixels are split instead. A list has no tree, hence the forced
  // nearest search.
  int allowance = opt.trans ? opt.nColors - 1 : opt.nColors;
  if (opt.fixed && int(opt.fixed->size()) <= allowance) {
    nColors = int(opt.fixed->size());
    for (int i = 0; i < nColors; ++i) res.palette[i] = Entry((*opt.fixed)[i]);
    if (opt.trans) res.palette[nColors] = Entry(opt.colTrans);
    nearest = true;
  } else {
    if (opt.trans && !pic.mask.empty()) {
      for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
          if (pic.mask[y * pic.width + x] == 0)
            for (int b = 0; b < 3; ++b) cut.items.push_back(pic.bgr[3 * (y * pic.width + x) + b]);
    } else {
      for (int y = pic.height - 1; y >= 0; --y)
        for (int x = 0; x < pic.width * 3; ++x) cut.items.push_back(pic.bgr[3 * y * pic.width + x]);
    }
    cut.cpType = opt.cpType;
    cut.maxDepth = depth;
    cut.run(0, cut.items.size() / 3, 0, 0, 0.0);
    nColors = cut.nColors;
    if (opt.trans) {
      int m = 1 << depth;
      if (nColors < m) {
        res.palette[nColors] = Entry(opt.colTrans);
      } else {
        // The table is full, so entries 2p and 2p + 1 are siblings with equal keys. Taking the
        // last minimum through <= makes g odd, and g - 1 is its sibling. Keys 5, 5, 9, 9 give g =
        // 1: entries 0 and 1 merge into 0, entry 3 moves to 1, and 3 becomes the transparent one.
        double mn = 1.7e308;
        int g = 0;
        for (int i = 0; i < nColors; ++i)
          if (cut.keys[i] <= mn) { mn = cut.keys[i]; g = i; }
        RGBQUAD& a = res.palette[g - 1];
        const RGBQUAD& b = res.palette[g];
        a = RGBQUAD{uint8_t((a.rgbBlue + b.rgbBlue) >> 1), uint8_t((a.rgbGreen + b.rgbGreen) >> 1),
                    uint8_t((a.rgbRed + b.rgbRed) >> 1), 0};
        res.palette[g] = res.palette[m - 1];
        res.palette[m - 1] = Entry(opt.colTrans);
        // The leaves must follow the moved entries. The g test comes first, because g can itself
        // be m - 1 and must then lead to the merged entry.
        for (int i = 0; i < cut.count; ++i) {
          if (cut.nodes[i].index == g) cut.nodes[i].index = g - 1;
          else if (cut.nodes[i].index == m - 1) cut.nodes[i].index = g;
        }
        nColors = m - 1;
      }
    }
  }
  auto choose = [&](int x, int y, int r, int g, int b) {
    if (opt.trans && pic.mask[y * pic.width + x]) return nColors;
    if (nearest) return RefNearest(res.palette.data(), nColors, r, g, b);
    int node = 0;
    const int v[3] = {r, g, b};
    while (cut.nodes[node].divide != 3)
      node = cut.nodes[node].threshold < v[cut.nodes[node].divide] ? cut.nodes[node].high : cut.nodes[node].low;
    return cut.nodes[node].index;
  };
  // Exchanges numbers 0 and nColors to match the palette swap at the end, so transparent pixels
  // are written as 0. Until then choose and PassOn work with the unswapped numbers.
  auto written = [&](int k) {
    if (!opt.trans) return k;
    return k == 0 ? nColors : (k == nColors ? 0 : k);
  };
  const int w = pic.width;
  res.indices.assign(size_t(w) * pic.height, 0);
  // Two rows of errors, used in turn by row parity. Pixels occupy columns 1 to w, as in PassOn.
  std::vector<int32_t> buf(size_t(w + 2) * 2 * 3, 0);
  for (int y = 0; y < pic.height; ++y) {
    int r = y + 1;
    int32_t* wr = &buf[size_t((r & 1)) * (w + 2) * 3];
    const int32_t* rd = &buf[size_t(((r + 1) & 1)) * (w + 2) * 3];
    for (int i = 0; i < (w + 2) * 3; ++i) wr[i] = 0;
    int32_t acc[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &pic.bgr[3 * (size_t(y) * w + x)];
      const int pix[3] = {p[2], p[1], p[0]};
      if (!opt.dither) {
        int k = (opt.trans && pic.mask[y * w + x]) ? 0 : written(choose(x, y, pix[0], pix[1], pix[2]));
        res.indices[size_t(y) * w + x] = uint8_t(k);
        continue;
      }
      int j = x + 1;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        // Only the looked-up colour is clamped; acc keeps the overshoot, so PassOn hands it on in
        // full.
        acc[c] = W32(int64_t(acc[c]) + rd[3 * j + c] + 256 * pix[c]);
        v[c] = std::clamp(acc[c] / 256, 0, 255);
      }
      int k = choose(x, y, v[0], v[1], v[2]);
      PassOn(res.palette[k], acc, wr, j, w);
      res.indices[size_t(y) * w + x] = uint8_t(written(k));
    }
  }
  res.clrUsed = nColors;
  if (opt.trans) {
    res.clrUsed = nColors + 1;
    std::swap(res.palette[0], res.palette[nColors]);
  }
  return res;
}

TRefResult RefFastReduce(const TRefPicture& pic, int depth) {
  const int N = 32 * 64 * 32;
  std::vector<long> rs(N), gs(N), bs(N), cnt(N);
  for (int y = pic.height - 1; y >= 0; --y)
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t* p = &pic.bgr[3 * (size_t(y) * pic.width + x)];
      // Only the low bits are summed, and the cell's base is added back after averaging: reds 83
      // and 86 share cell value 10, their low bits 3 and 6 average to 4, and the result is 84.
      int cell = (p[2] >> 3) * 2048 + (p[1] >> 2) * 32 + (p[0] >> 3);
      rs[cell] += p[2] & 7;
      gs[cell] += p[1] & 3;
      bs[cell] += p[0] & 7;
      cnt[cell] += 1;
    }
  std::vector<int> cr(N), cg(N), cb(N);
  std::vector<long> idx(N);
  std::vector<int> list;
  for (int cell = 0; cell < N; ++cell) {
    int r5 = cell / 2048, g6 = cell / 32 % 64, b5 = cell % 32;
    if (cnt[cell]) {
      cr[cell] = int(rs[cell] / cnt[cell]) + r5 * 8;
      cg[cell] = int(gs[cell] / cnt[cell]) + g6 * 4;
      cb[cell] = int(bs[cell] / cnt[cell]) + b5 * 8;
      list.push_back(cell);
      // Any non-negative value marks the cell as occupied until the split stores its palette
      // number; -1 marks one still to be resolved.
      idx[cell] = cnt[cell];
    } else {
      cr[cell] = r5 * 8 + 4;
      cg[cell] = g6 * 4 + 2;
      cb[cell] = b5 * 8 + 4;
      idx[cell] = -1;
    }
  }
  TRefResult res;
  res.palette.assign(256, RGBQUAD{0, 0, 0, 0});
  int k = 0;
  std::function<void(size_t, size_t, int)> cut = [&](size_t s, size_t e, int d) {
    if (s == e) return;
    long double w = 0, mr = 0, mg = 0, mb = 0;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = s; i < e; ++i) {
      int c = list[i];
      long double n = static_cast<long double>(cnt[c]);
      w += n;
      mr += n * cr[c];
      mg += n * cg[c];
      mb += n * cb[c];
      const int v[3] = {cr[c], cg[c], cb[c]};
      for (int ch = 0; ch < 3; ++ch) {
        lo[ch] = std::min(lo[ch], v[ch]);
        hi[ch] = std::max(hi[ch], v[ch]);
      }
    }
    mr /= w;
    mg /= w;
    mb /= w;
    if (d == depth) {
      // Rounds to nearest, halves to even in the default rounding mode, where Cut truncates.
      res.palette[k] = RGBQUAD{uint8_t(std::nearbyint(mb)), uint8_t(std::nearbyint(mg)), uint8_t(std::nearbyint(mr)), 0};
      for (size_t i = s; i < e; ++i) idx[list[i]] = k;
      ++k;
      return;
    }
    int ch = (hi[0] - lo[0] >= hi[1] - lo[1] && hi[0] - lo[0] >= hi[2] - lo[2]) ? 0
             : (hi[1] - lo[1] >= hi[2] - lo[2] ? 1 : 2);
    long double t = ch == 0 ? mr : ch == 1 ? mg : mb;
    auto val = [&](size_t i) { int c = list[i]; return ch == 0 ? cr[c] : ch == 1 ? cg[c] : cb[c]; };
    size_t i = s, j = e;
    do {
      while (i < j && val(i) <= t) ++i;
      while (i < j && val(j - 1) > t) --j;
      if (i != j) std::swap(list[i], list[j - 1]);
    } while (i < j);
    // The low part goes first here, the reverse of Cut::run, so palette numbers rise from the low
    // side.
    cut(s, i, d + 1);
    cut(i, e, d + 1);
  };
  cut(0, list.size(), 0);
  res.clrUsed = k;
  const int w = pic.width;
  res.indices.assign(size_t(w) * pic.height, 0);
  std::vector<int32_t> buf(size_t(w + 2) * 6, 0);
  for (int row = 1; row <= pic.height; ++row) {
    int y = pic.height - row;  // storage order: bottom row first
    int32_t* wr = &buf[size_t(row & 1) * (w + 2) * 3];
    const int32_t* rd = &buf[size_t((row + 1) & 1) * (w + 2) * 3];
    for (int i = 0; i < (w + 2) * 3; ++i) wr[i] = 0;
    int32_t acc[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &pic.bgr[3 * (size_t(y) * w + x)];
      const int pix[3] = {p[2], p[1], p[0]};
      int j = x + 1;
      for (int c = 0; c < 3; ++c) acc[c] = W32(int64_t(acc[c]) + rd[3 * j + c] + 256 * pix[c]);
      // Dividing by 2048 removes the 256 scale and the 3 dropped bits together, by 1024 for
      // green's 2. The clamp keeps the cell in range when the errors overshoot.
      int cell = std::clamp(acc[0] / 2048, 0, 31) * 2048 + std::clamp(acc[1] / 1024, 0, 63) * 32 +
                 std::clamp(acc[2] / 2048, 0, 31);
      // Diffusion can reach cells that no pixel filled. Their centre is matched on the first visit
      // and the answer kept for later ones.
      if (idx[cell] < 0) idx[cell] = RefNearest(res.palette.data(), k, cr[cell], cg[cell], cb[cell]);
      int q = int(idx[cell]);
      PassOn(res.palette[q], acc, wr, j, w);
      res.indices[size_t(y) * w + x] = uint8_t(q);
    }
  }
  return res;
}
