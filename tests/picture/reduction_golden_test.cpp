// Fixed answers of the reductions on a few small photograph crops and synthetic pictures: the
// palette and the index rows (as digests) for every colour count, criterion, mapping, diffusion and
// transparency setting, so that any change of the engine that alters a result is caught.
// The answers were made once by the plain model (DISABLED_WriteGoldens) and are kept fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "reduction_fixture.h"

namespace {

const std::string kDir = std::string(PIKRA_TEST_FIXTURES) + "/reduce/";

TRefPicture ReadPpm(const std::string& name) {
  std::ifstream in(kDir + name, std::ios::binary);
  std::string magic;
  int maxval = 0;
  TRefPicture p;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  p.bgr.resize(size_t(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.bgr.data()), std::streamsize(p.bgr.size()));
  EXPECT_TRUE(in && magic == "P6" && maxval == 255) << name;
  for (size_t i = 0; i < p.bgr.size(); i += 3) std::swap(p.bgr[i], p.bgr[i + 2]);  // RGB -> BGR
  return p;
}

TRefPicture Synthetic(int kind) {
  TRefPicture p;
  p.width = kind == 0 ? 37 : 30;
  p.height = kind == 0 ? 23 : 20;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint8_t r, g, b;
      if (kind == 0) {  // smooth ramps in three directions
        r = uint8_t(x * 7);
        g = uint8_t(y * 11);
        b = uint8_t((x * y) % 256);
      } else {  // twelve flat colours in blocks
        int k = (x / 5 + (y / 5) * 6) % 12;
        r = uint8_t(k * 21);
        g = uint8_t(255 - k * 17);
        b = uint8_t((k * 97) % 256);
      }
      p.bgr.push_back(b);
      p.bgr.push_back(g);
      p.bgr.push_back(r);
    }
  return p;
}

struct TNamed {
  std::string name;
  TRefPicture pic;
};

std::vector<TNamed> Pictures() {
  std::vector<TNamed> v = {{"photo-orig-48x40", ReadPpm("photo-orig-48x40.ppm")},
                           {"photo-monkey-64x48", ReadPpm("photo-monkey-64x48.ppm")},
                           {"photo-bird-33x29", ReadPpm("photo-bird-33x29.ppm")},
                           {"ramps-37x23", Synthetic(0)},
                           {"blocks12-30x20", Synthetic(1)}};
  return v;
}

void AddMask(TRefPicture& p) {
  p.mask.assign(size_t(p.width) * p.height, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((x + 2 * y) % 7 == 0 || (x < 4 && y < 4)) p.mask[size_t(y) * p.width + x] = 255;
}

// The distinct opaque colours (0x00BBGGRR, ascending) and the count the main window keeps for them.
int OwnColours(const TRefPicture& p, std::vector<uint32_t>& list) {
  list.clear();
  bool transparent = false;
  for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
    if (!p.mask.empty() && p.mask[i]) {
      transparent = true;
      continue;
    }
    list.push_back(uint32_t(p.bgr[3 * i]) << 16 | uint32_t(p.bgr[3 * i + 1]) << 8 | p.bgr[3 * i + 2]);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list.size() >= 4096 ? 4096 : int(list.size()) + (transparent ? 1 : 0);
}

uint64_t Fnv(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ULL;
  return h;
}

std::string Line(const std::string& key, const TRefResult& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " used=%d palette=%016llx rows=%016llx", r.clrUsed,
                static_cast<unsigned long long>(Fnv(r.palette.data(), 1024)), static_cast<unsigned long long>(Fnv(r.indices.data(), r.indices.size())));
  return key + buf;
}

// Every case: a key naming the picture and the settings, and a way to get its result.
template <class Reduce, class Fast>
std::vector<std::string> AllLines(Reduce reduce, Fast fast) {
  std::vector<std::string> lines;
  for (TNamed& named : Pictures()) {
    for (int trans = 0; trans < 2; ++trans) {
      TRefPicture pic = named.pic;
      if (trans) AddMask(pic);
      std::vector<uint32_t> own;
      int count = OwnColours(pic, own);
      for (int n = 2; n <= 256; n *= 2)
        for (int cp = 0; cp < 2; ++cp)
          for (int dither = 0; dither < 2; ++dither)
            for (int nearest = 0; nearest < 2; ++nearest)
              for (int list = 0; list < 2; ++list) {
                // With the list: the main window's rule, the list only when the picture has no more colours.
                if (list && !(count > 0 && count <= n)) continue;
                TRefOptions opt;
                opt.nColors = n;
                opt.cpType = cp;
                opt.dither = dither;
                opt.nearest = nearest;
                opt.trans = trans;
                opt.colTrans = 0xFF00FF;
                opt.fixed = list ? &own : nullptr;
                std::ostringstream key;
                key << named.name << " n=" << n << " cp=" << cp << " dither=" << dither << " nearest=" << nearest
                    << " trans=" << trans << " list=" << list;
                lines.push_back(Line(key.str(), reduce(pic, opt)));
              }
    }
    for (int depth : {8, 4}) lines.push_back(Line(named.name + " fast=" + std::to_string(depth), fast(named.pic, depth)));
  }
  return lines;
}

TEST(ReductionGoldens, EngineGivesTheKeptAnswers) {
  std::ifstream in(kDir + "goldens.txt");
  ASSERT_TRUE(in) << "missing " << kDir << "goldens.txt";
  std::map<std::string, std::string> kept;
  for (std::string line; std::getline(in, line);) kept[line.substr(0, line.find(" used="))] = line;
  std::vector<std::string> lines = AllLines(
      [](const TRefPicture& p, const TRefOptions& o) {
        TRefResult r;
        EXPECT_TRUE(EngineReduce(p, o, r));
        return r;
      },
      [](const TRefPicture& p, int depth) { return EngineFastReduce(p, depth); });
  EXPECT_EQ(lines.size(), kept.size());
  for (const std::string& line : lines) {
    auto it = kept.find(line.substr(0, line.find(" used=")));
    ASSERT_NE(it, kept.end()) << line;
    EXPECT_EQ(line, it->second);
  }
}

// Makes goldens.txt from the plain model; run once, deliberately, with --gtest_also_run_disabled_tests.
TEST(ReductionGoldens, DISABLED_WriteGoldens) {
  std::ofstream out(kDir + "goldens.txt");
  for (const std::string& line : AllLines(RefReduce, RefFastReduce)) out << line << "\n";
}

}  // namespace
