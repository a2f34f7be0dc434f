// pikra-cli smallest on a photograph, judged by the formats' own decoders: the file it writes
// decodes (dwebp, avifdec, djpeg, pngtopnm, giftopnm) to a picture whose PSNR against the source
// reaches the floor, its size is the one printed, it is no larger than cjpeg -optimize at the
// lowest quality reaching the floor, and a floor nothing reaches writes nothing and names the best.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/cli_run.h"
#include "common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kPhoto = std::string(PIKRA_TESTDATA_DIR) + "/photos/chelsea-crop.png";

// The standard output of a shell command; nullopt when it fails.
std::optional<std::string> Shell(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out = ReadAll(pipe);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// The samples of a binary PPM (P6, maxval 255).
std::optional<std::vector<uint8_t>> PpmSamples(const std::string& ppm) {
  std::istringstream in(ppm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return std::nullopt;
  std::vector<uint8_t> samples(size_t(3) * w * h);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  return samples;
}

// The file as its format's own decoder shows it, as PPM.
std::optional<std::string> Decode(const std::string& file) {
  const std::string ext = fs::path(file).extension().string(), q = ShellQuote(file);
  if (ext == ".webp") return Shell("dwebp -quiet " + q + " -ppm -o -");
  if (ext == ".avif") return Shell("avifdec " + q + " " + q + ".png >/dev/null && pngtopnm " + q + ".png | ppmtoppm");
  if (ext == ".jpg") return Shell("djpeg " + q + " | ppmtoppm");
  if (ext == ".gif") return Shell("giftopnm " + q + " | ppmtoppm");
  return Shell("pngtopnm " + q + " | ppmtoppm");
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

class CliSmallest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"dwebp", "avifdec", "djpeg", "cjpeg", "pngtopnm", "giftopnm", "ppmtoppm"})
      if (!Shell(std::string("command -v ") + tool)) GTEST_SKIP() << tool << " missing";
    source_ = *PpmSamples(*Shell("pngtopnm " + ShellQuote(kPhoto) + " | ppmtoppm"));
  }
  TCliResult Run(const std::vector<std::string>& args) { return RunCli(args, config_.Path()); }
  TTempFolder out_, config_;
  std::vector<uint8_t> source_;
};

TEST_F(CliSmallest, WritesAFileReachingTheFloorInTheFormatsAllowed) {
  struct TCase {
    const char* formats;
    double floor;
    std::vector<std::string> extensions;  // those it may choose
  } cases[] = {
      {"png,gif,jpg,webp,avif", 36, {".png", ".gif", ".jpg", ".webp", ".avif"}},
      {"jpg", 36, {".jpg"}},
      {"gif", 30, {".gif"}},
      {"png", 33, {".png"}},
      {"webp", 40, {".webp"}},
      {"avif", 36, {".avif"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.formats);
    fs::remove_all(out_.Path() + "/x");
    fs::create_directory(out_.Path() + "/x");
    const TCliResult r = Run({"smallest", kPhoto, out_.Path() + "/x", "--min-psnr", std::to_string(c.floor), "--formats", c.formats});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<fs::path> written;
    for (const auto& e : fs::directory_iterator(out_.Path() + "/x")) written.push_back(e.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].stem(), "chelsea-crop");
    EXPECT_NE(std::find(c.extensions.begin(), c.extensions.end(), written[0].extension()), c.extensions.end());
    EXPECT_NE(r.out.find("size=" + std::to_string(fs::file_size(written[0])) + " "), std::string::npos) << r.out;
    auto decoded = Decode(written[0].string());
    ASSERT_TRUE(decoded);
    EXPECT_GE(Psnr(source_, *PpmSamples(*decoded)), c.floor - 0.001) << r.out;
  }
}

TEST_F(CliSmallest, NoLargerThanCjpegOptimizedAtTheLowestQualityReachingTheFloor) {
  const double floor = 35;
  const std::string ppm = ShellQuote(out_.Path() + "/source.ppm");
  ASSERT_TRUE(Shell("pngtopnm " + ShellQuote(kPhoto) + " > " + ppm));
  auto reaches = [&](int q) {
    auto jpg = Shell("cjpeg -optimize -quality " + std::to_string(q) + " " + ppm + " | djpeg");
    return jpg && Psnr(source_, *PpmSamples(*jpg)) >= floor;
  };
  int lo = 1, hi = 100;
  ASSERT_TRUE(reaches(hi));
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (reaches(mid)) hi = mid; else lo = mid + 1;
  }
  const size_t theirs = Shell("cjpeg -optimize -quality " + std::to_string(hi) + " " + ppm)->size();
  fs::create_directory(out_.Path() + "/x");
  const TCliResult r = Run({"smallest", kPhoto, out_.Path() + "/x", "--min-psnr", "35", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t at = r.out.find("\"size\":");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_LE(std::stoul(r.out.substr(at + 7)), theirs) << r.out << " cjpeg quality " << hi;
}

TEST_F(CliSmallest, AFloorNothingReachesWritesNothingAndNamesTheBest) {
  const TCliResult r = Run({"smallest", kPhoto, out_.Path(), "--min-psnr", "90", "--formats", "jpg,avif"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no file reaches 90.00 dB; the best is "), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(out_.Path()));
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"smallest", kPhoto, out_.Path()},
        {"smallest", kPhoto, out_.Path(), "--min-psnr", "x"},
        {"smallest", kPhoto, out_.Path(), "--min-psnr", "30", "--formats", "png,bmp"}})
    EXPECT_EQ(Run(wrong).code, 2) << wrong.back();
}

}  // namespace
