// pikra-cli smallest on a photograph, judged by the formats' own decoders: the file it writes
// decodes (dwebp, avifdec, djpeg, pngtopnm, giftopnm) to a picture whose PSNR against the source
// reaches the floor, its size is the one printed, it is no larger than cjpeg -optimize at the
// lowest quality reaching the floor, and a floor nothing reaches writes nothing and names the best.
// batch --smallest writes the same file for every file of a folder and goes on past the others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/cli_run.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kPhoto = std::string(PIKRA_TESTDATA_DIR) + "/photos/chelsea-crop.png";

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
  TCliResult Run(const std::vector<std::string>& args, const std::string& locale = "C") {
    return RunCli(args, config_.Path(), "", locale);
  }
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

// Every file of the folder gets the file smallest writes for it, under its destination name (two
// sources of one base numbered apart) with the chosen extension; a file that cannot be read is an
// error and the others go on; --update then leaves the written ones out whatever extension they got.
TEST_F(CliSmallest, BatchWritesEachFilesSmallestFile) {
  const std::string src = out_.Path() + "/src", dst = out_.Path() + "/dst";
  fs::create_directories(src + "/a");
  fs::create_directories(src + "/b");
  fs::copy_file(kPhoto, src + "/a/chelsea-crop.png");
  fs::copy_file(kPhoto, src + "/b/chelsea-crop.png");
  std::ofstream(src + "/broken.bmp") << "BM";
  const std::vector<std::string> batch = {"batch", src, "--smallest", "--min-psnr", "36", "--formats", "jpg,webp",
                                          "--dst", dst, "--yes", "--json"};
  TCliResult r = Run(batch);
  EXPECT_EQ(r.code, 1) << r.err;
  fs::create_directory(out_.Path() + "/one");
  const TCliResult one = Run({"smallest", kPhoto, out_.Path() + "/one", "--min-psnr", "36", "--formats", "jpg,webp"});
  ASSERT_EQ(one.code, 0) << one.err;
  const fs::path alone = fs::directory_iterator(out_.Path() + "/one")->path();
  for (const char* base : {"chelsea-crop", "chelsea-crop0000"}) {
    SCOPED_TRACE(base);
    const std::string written = dst + "/" + base + alone.extension().string();
    ASSERT_TRUE(fs::exists(written)) << r.out;
    auto decoded = Decode(written);
    ASSERT_TRUE(decoded);
    EXPECT_GE(Psnr(source_, *PpmSamples(*decoded)), 36 - 0.001);
    std::ifstream a(written, std::ios::binary), b(alone, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    EXPECT_NE(r.out.find("\"destination\":\"" + written + "\",\"status\":\"written\",\"bytes_before\":" +
                         std::to_string(fs::file_size(kPhoto)) + ",\"bytes_after\":" + std::to_string(fs::file_size(written)) +
                         ","),
              std::string::npos)
        << r.out;
  }
  const std::string choice = one.out.substr(0, one.out.find(' ', 12));  // "format=jpg quality=…"
  EXPECT_NE(r.out.find(",\"format\":\"" + choice.substr(7, choice.find(' ') - 7) + "\",\"parameter\":\"" +
                       choice.substr(choice.find(' ') + 1) + "\"}"),
            std::string::npos)
      << r.out << one.out;
  EXPECT_NE(r.out.find("{\"source\":\"" + src + "/broken.bmp\",\"destination\":null,\"status\":\"failed\""),
            std::string::npos)
      << r.out;

  r = Run([&] { auto again = batch; again.push_back("--update"); return again; }());
  EXPECT_EQ(r.code, 1);
  for (const char* sub : {"/a/", "/b/"})
    EXPECT_NE(r.out.find("{\"source\":\"" + src + sub + "chelsea-crop.png\",\"status\":\"up-to-date\"}"),
              std::string::npos)
        << r.out;
}

// A floor one file reaches and another does not: the one is written and listed with what was
// chosen, the other is an error naming its best figure, and the run fails.
TEST_F(CliSmallest, BatchListsTheChoicesAndTheFilesNoFormReaches) {
  const std::string src = out_.Path() + "/src", dst = out_.Path() + "/dst";
  fs::create_directories(src);
  fs::copy_file(kPhoto, src + "/photo.png");
  TTempFolder gradient;
  fs::copy_file(PutGradientBmp(gradient, "few.bmp", 8, 8), src + "/few.bmp");  // 64 colours
  const TCliResult r = Run({"batch", src, "--smallest", "--min-psnr", "60", "--formats", "gif,jpg", "--dst", dst, "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("    " + src + "/few.bmp\t-> " + dst + "/few.{gif,jpg}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("● Files written\n    " + src + "/few.bmp\t-> " + dst + "/few.gif (format=gif colors=64 size=" +
                       std::to_string(fs::file_size(dst + "/few.gif")) + " psnr=lossless)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("Errors occurred.\n" + src + "/photo.png: no file reaches PSNR 60.00 dB; the best is "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 1);
  const auto decoded = Shell("giftopnm " + ShellQuote(dst + "/few.gif"));
  const auto original = Shell("bmptopnm " + ShellQuote(src + "/few.bmp"));
  ASSERT_TRUE(decoded && original);
  EXPECT_EQ(*decoded, *original);
}

// --smallest takes the floor and the formats, and the condition and format of a plain batch do
// not go with it.
TEST_F(CliSmallest, BatchSmallestOptionsAreChecked) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--smallest"}, "--min-psnr DB is needed"},
      {{"--min-psnr", "30"}, "--min-psnr needs --smallest"},
      {{"--formats", "png"}, "--formats needs --smallest"},
      {{"--smallest", "--min-psnr", "30", "--condition", "16"}, "--condition and --smallest do not go together"},
      {{"--smallest", "--min-psnr", "30", "--format", "png"}, "--format and --smallest do not go together"},
      {{"--smallest", "--min-psnr", "30", "--formats", "png,bmp"}, "--formats takes png, gif, jpg, webp and avif"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"batch", out_.Path(), "--dry-run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TCliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
