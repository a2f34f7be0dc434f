// pikra-cli writing WebP and AVIF by extension and PNG and JPEG with --optimize, judged by the
// formats' own tools: dwebp and avifdec decode the files (lossless WebP to the picture's pixels,
// the marked pixels transparent), optimised files decode to the plain files' pixels in fewer
// bytes, and the sizes that variants and --max-bytes report are those of the optimised files.
#include <gtest/gtest.h>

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

std::string Q(const std::string& s) { return ShellQuote(s); }

class CliCodecs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"dwebp", "avifdec", "djpeg", "pngtopnm", "ppmtoppm"})
      if (!Shell(std::string("command -v ") + tool)) GTEST_SKIP() << tool << " missing";
  }
  TCliResult Run(const std::vector<std::string>& args) { return RunCli(args, config_.Path()); }
  std::string File(const std::string& name) const { return dir_.Path() + "/" + name; }
  TTempFolder dir_, config_;
};

TEST_F(CliCodecs, WebpAndAvifByExtensionDecodeWithTheirOwnTools) {
  ASSERT_EQ(Run({"convert", kPhoto, File("lossless.webp"), "--lossless"}).code, 0);
  EXPECT_EQ(Shell("dwebp -quiet " + Q(File("lossless.webp")) + " -ppm -o -"), Shell("pngtopnm " + Q(kPhoto)));
  for (const char* quality : {"0", "60", "100"}) {
    SCOPED_TRACE(quality);
    ASSERT_EQ(Run({"convert", kPhoto, File("q.webp"), "--quality", quality}).code, 0);
    ASSERT_EQ(Run({"convert", kPhoto, File("q.avif"), "--quality", quality}).code, 0);
    EXPECT_TRUE(Shell("dwebp -quiet " + Q(File("q.webp")) + " -o /dev/null"));
    EXPECT_TRUE(Shell("avifdec " + Q(File("q.avif")) + " " + Q(File("q.png"))));
  }
  // A higher quality takes more bytes.
  ASSERT_EQ(Run({"convert", kPhoto, File("q90.avif"), "--quality", "90"}).code, 0);
  ASSERT_EQ(Run({"convert", kPhoto, File("q30.avif"), "--quality", "30"}).code, 0);
  EXPECT_GT(fs::file_size(File("q90.avif")), fs::file_size(File("q30.avif")));
  EXPECT_EQ(Run({"convert", kPhoto, File("x.avif"), "--lossless"}).code, 2);
  EXPECT_EQ(Run({"convert", kPhoto, File("x.jpg"), "--quality", "0"}).code, 2);
}

TEST_F(CliCodecs, TheMaskedPixelsAreTransparentInWebpAndAvif) {
  // The mask is a picture whose light pixels are transparent: a white band on the left 20 columns.
  ASSERT_TRUE(Shell("ppmmake white 20 96 > " + Q(File("white.ppm")) + " && ppmmake black 108 96 > " + Q(File("black.ppm")) +
                    " && pnmcat -lr " + Q(File("white.ppm")) + " " + Q(File("black.ppm")) + " | pnmtopng > " +
                    Q(File("mask.png"))));
  for (const char* name : {"m.webp", "m.avif"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"convert", kPhoto, File(name), "--mask", File("mask.png")}).code, 0);
    const std::string decoded = File(std::string(name) + ".png");
    if (std::string(name) == "m.webp")
      ASSERT_TRUE(Shell("dwebp -quiet " + Q(File(name)) + " -o " + Q(decoded)));
    else
      ASSERT_TRUE(Shell("avifdec " + Q(File(name)) + " " + Q(decoded)));
    auto alpha = Shell("pngtopnm -alpha " + Q(decoded) + " | pnmnoraw");
    ASSERT_TRUE(alpha);
    // The first row of the plain PGM: 20 zeros, then opaque.
    std::istringstream in(*alpha);
    std::string magic;
    int w, h, maxval, v;
    in >> magic >> w >> h >> maxval;
    for (int x = 0; x < 128; ++x) {
      in >> v;
      EXPECT_EQ(v, x < 20 ? 0 : maxval) << x;
    }
  }
}

TEST_F(CliCodecs, OptimisedFilesHaveThePlainPixelsInFewerBytesAndTheirSizesAreReported) {
  struct TCase {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {{"p256.png", {"--colors", "256"}}, {"p16.png", {"--colors", "16"}}, {"q.jpg", {"--quality", "75"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> plain = {"convert", kPhoto, File(std::string("plain-") + c.name)};
    plain.insert(plain.end(), c.options.begin(), c.options.end());
    std::vector<std::string> optimised = plain;
    optimised[2] = File(std::string("opt-") + c.name);
    optimised.push_back("--optimize");
    ASSERT_EQ(Run(plain).code, 0);
    ASSERT_EQ(Run(optimised).code, 0);
    EXPECT_LT(fs::file_size(optimised[2]), fs::file_size(plain[2]));
    const std::string decode = std::string(c.name).ends_with(".jpg") ? "djpeg " : "pngtopnm ";
    EXPECT_EQ(Shell(decode + Q(optimised[2]) + " | ppmtoppm"), Shell(decode + Q(plain[2]) + " | ppmtoppm"));
  }
  // variants measures the optimised files and --save-dir writes those very files.
  fs::create_directory(File("saved"));
  const TCliResult v = Run({"variants", kPhoto, "--tags", "4,34", "--png-size", "--optimize", "--json", "--save-dir", File("saved")});
  ASSERT_EQ(v.code, 0) << v.err;
  for (const auto& e : fs::directory_iterator(File("saved")))
    EXPECT_NE(v.out.find("\"size\":" + std::to_string(fs::file_size(e.path()))), std::string::npos)
        << e.path() << "\n" << v.out;
  // --max-bytes judges the optimised size: a limit between the two sizes of 75 % fits only optimised.
  const auto between = std::to_string((fs::file_size(File("opt-q.jpg")) + fs::file_size(File("plain-q.jpg"))) / 2);
  const TCliResult fit = Run({"convert", kPhoto, File("fit.jpg"), "--max-bytes", between, "--optimize"});
  ASSERT_EQ(fit.code, 0) << fit.err;
  const TCliResult plainFit = Run({"convert", kPhoto, File("plainfit.jpg"), "--max-bytes", between});
  ASSERT_EQ(plainFit.code, 0) << plainFit.err;
  auto quality = [](const std::string& out) { return std::stoi(out.substr(out.find("quality=") + 8)); };
  EXPECT_GE(quality(fit.out), 75) << fit.out;
  EXPECT_LT(quality(plainFit.out), 75) << plainFit.out;
  EXPECT_LE(fs::file_size(File("fit.jpg")), std::stoul(between));
}

}  // namespace
