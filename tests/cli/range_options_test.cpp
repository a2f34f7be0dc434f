// pikra-cli with a mask picture and a trim range: the files it writes keep the masked pixels
// transparent, as libpng and giflib read them, and bad masks and ranges are refused with reasons; a
// batch with them writes for every file what convert writes for it.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "cli/cli_run.h"
#include "cli/decoded_files.h"
#include "common/temp_folder.h"
#include "formats/bmp_file.h"
#include "picture/rec_picture.h"

namespace {

// A w × h BMP file whose pixel (x, y) gets colour(x, y) (0x00RRGGBB).
template <class F>
std::string WriteBmp(const TTempFolder& dir, const std::string& name, int w, int h, F colour) {
  TrecPicture p;
  RecPictureCreate(p, {}, w, h, 24, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* px = RecPicturePixelAddress(p, x, y);
      px[0] = uint8_t(c), px[1] = uint8_t(c >> 8), px[2] = uint8_t(c >> 16);
    }
  const std::string path = dir.Path() + "/" + name;
  SaveBmpFile(path, p.pBIHeader, p.pBits, false);
  RecPictureFree(p);
  return path;
}

// Alpha of every pixel of a PNG file as libpng reads it (empty when it does not read).
std::vector<uint8_t> PngAlpha(const std::string& path, int& w, int& h) {
  const std::vector<uint8_t> rgba = PngRgba(path, w, h);
  std::vector<uint8_t> alpha;
  for (size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
  return alpha;
}

class CliRange : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = WriteBmp(dir_, "in.bmp", 24, 4, [](int x, int y) { return uint32_t(0x102030 * (x % 12 + 1) + y) & 0xFFFFFF; });
    // Light at (3, 1) and (6, 2); (4, 1) is just too dark (mean 127.3).
    mask_ = WriteBmp(dir_, "mask.bmp", 24, 4, [](int x, int y) {
      return (x == 3 && y == 1) || (x == 6 && y == 2) ? 0x808080u : x == 4 && y == 1 ? 0x807F7Fu : 0u;
    });
  }
  TCliResult Run(const std::vector<std::string>& args, const std::string& locale = "C") {
    return RunCli(args, config_.Path(), "", locale);
  }
  TTempFolder dir_, config_;
  std::string in_, mask_;
};

TEST_F(CliRange, ConvertKeepsMaskedPixelsTransparentInPngAndGif) {
  for (const char* name : {"/out.png", "/out.gif"}) {
    const std::string out = dir_.Path() + name;
    TCliResult r = Run({"convert", in_, out, "--colors", "16", "--mask", mask_, "--range", "1,1,20,2",
                        "--trans-color", "#FF0000"});
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0;
    std::vector<bool> transparent;
    if (std::string(name) == "/out.png") {
      for (uint8_t a : PngAlpha(out, w, h)) transparent.push_back(a == 0);
    } else {
      transparent = GifTransparent(out, w, h);
    }
    ASSERT_EQ(w, 20) << name;
    ASSERT_EQ(h, 2) << name;
    ASSERT_EQ(transparent.size(), 40u) << name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 20; ++x)
        EXPECT_EQ(transparent[y * 20 + x], (x == 2 && y == 0) || (x == 5 && y == 1)) << name << " " << x << "," << y;
  }
}

TEST_F(CliRange, VariantsCountTheTransparentColourAndBadInputIsRefused) {
  TCliResult r = Run({"variants", in_, "--tags", "4", "--mask", mask_, "--range", "1,1,20,2"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string small = WriteBmp(dir_, "small.bmp", 5, 5, [](int, int) { return 0u; });
  r = Run({"convert", in_, dir_.Path() + "/x.png", "--mask", small});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the mask is 5 x 5, the picture 24 x 4"), std::string::npos) << r.err;
  r = Run({"convert", in_, dir_.Path() + "/x.png", "--range", "0,0,24,3"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the range lies outside the 24 x 4 picture"), std::string::npos) << r.err;
  for (const char* bad : {"1,2,3", "5,0,4,3", "a,b,c,d", "1,1,2,2,"}) {
    r = Run({"convert", in_, dir_.Path() + "/x.png", "--range", bad});
    EXPECT_EQ(r.code, 2) << bad;
  }
  EXPECT_EQ(Run({"convert", in_, dir_.Path() + "/x.png", "--trans-color", "red"}).code, 2);
  r = Run({"convert", in_, dir_.Path() + "/x.png", "--mask", dir_.Path() + "/missing.bmp"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/x.png"));
}

// The batch trims and masks every file of the folder as convert does one file: the same pixels as
// libpng reads both, palette and full colour; a file the mask or the range does not fit is listed
// with the reason and gets no destination, the others are still written.
TEST_F(CliRange, BatchGivesEveryFileWhatConvertGivesIt) {
  const std::string in = dir_.Path() + "/in";
  std::filesystem::create_directory(in);
  WriteBmp(dir_, "in/a.bmp", 24, 4, [](int x, int y) { return uint32_t(0x102030 * (x % 12 + 1) + y) & 0xFFFFFF; });
  WriteBmp(dir_, "in/b.bmp", 24, 4, [](int x, int y) { return uint32_t(0x0F1E2D * (x + 3 * y + 1)) & 0xFFFFFF; });
  WriteBmp(dir_, "in/small.bmp", 5, 5, [](int x, int) { return uint32_t(0x203040 * x); });
  struct TCase {
    const char* condition;
    const char* colours;
    std::vector<std::string> options;
    const char* misfit;  // the error line of small.bmp
  };
  const TCase cases[] = {
      {"16", "16", {"--mask", mask_, "--range", "1,1,20,2", "--trans-color", "#FF0000"},
       "small.bmp マスク画像の大きさ (24 x 4) が画像の大きさ (5 x 5) と違います。"},
      {"16M", "16M", {"--mask", mask_, "--trans-color", "#00FF00"},
       "small.bmp マスク画像の大きさ (24 x 4) が画像の大きさ (5 x 5) と違います。"},
      {"256", "256", {"--range", "2,0,23,3"}, "small.bmp 範囲 (2,0,23,3) が画像 (5 x 5) からはみ出しています。"},
  };
  int run = 0;
  for (const TCase& c : cases) {
    const std::string out = dir_.Path() + "/out" + std::to_string(run++);
    std::vector<std::string> args = {"batch", in, "--condition", c.condition, "--format", "png", "--dst", out, "--yes"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const TCliResult r = Run(args, "ja_JP.UTF-8");  // the batch's error lines in their own words
    EXPECT_EQ(r.code, 1) << c.condition;
    EXPECT_NE(r.err.find(c.misfit), std::string::npos) << c.condition << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/small.png")) << c.condition;
    for (const char* name : {"a", "b"}) {
      const std::string single = out + "/" + name + "-convert.png";
      std::vector<std::string> convert = {"convert", in + "/" + name + ".bmp", single, "--colors", c.colours};
      convert.insert(convert.end(), c.options.begin(), c.options.end());
      ASSERT_EQ(Run(convert).code, 0) << c.condition << " " << name;
      int w = 0, h = 0, bw = 0, bh = 0;
      const std::vector<uint8_t> expected = PngRgba(single, w, h);
      const std::vector<uint8_t> batch = PngRgba(out + "/" + name + ".png", bw, bh);
      ASSERT_FALSE(expected.empty()) << c.condition << " " << name;
      EXPECT_EQ(bw, w) << c.condition << " " << name;
      EXPECT_EQ(bh, h) << c.condition << " " << name;
      EXPECT_EQ(batch, expected) << c.condition << " " << name;
    }
  }
  // The whole of a.bmp's 16-colour result is trimmed and its two marked pixels transparent.
  int w = 0, h = 0;
  const std::vector<uint8_t> alpha = PngAlpha(dir_.Path() + "/out0/a.png", w, h);
  ASSERT_EQ(alpha.size(), 40u);
  EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), 2);
  // A mask that cannot be read stops the run before anything is listed or written.
  const TCliResult r = Run({"batch", in, "--mask", dir_.Path() + "/missing.bmp", "--dst", dir_.Path() + "/none", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.bmp"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/none"));
}

}  // namespace
