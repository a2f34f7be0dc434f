// pikra-cli --keep-alpha on a picture of partial transparency (an icon with a soft shadow): palette
// PNGs carry their entries' opacity in a tRNS chunk no longer than the translucent entries, GIFs
// make the pixels below half opacity their one transparent index, full-colour PNG and lossless
// WebP keep every pixel's opacity, and marks of a mask picture make pixels transparent on top.
// The files are read back by libpng, giflib and dwebp; opacity 255 and 0 must stay exact.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <set>

#include "cli/cli_run.h"
#include "cli/decoded_files.h"
#include "common/temp_folder.h"

namespace {

constexpr int kWidth = 12, kHeight = 6;

// The icon: a transparent background (of varied colours nobody sees), an opaque body of three
// colours with a half-covered edge, and a shadow below it fading from opacity 220 to 20.
std::vector<uint8_t> IconRgba() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t px[4] = {uint8_t(20 * x), uint8_t(40 * y), 255, 0};
      if (y < 4 && x >= 2 && x < 10) {
        const uint8_t body[3][3] = {{200, 30, 30}, {30, 160, 40}, {240, 220, 60}};
        const uint8_t* c = body[(x + y) % 3];
        px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        if (x == 2 || x == 9) px[3] = 128;  // the antialiased edge
      } else if (y >= 4 && x >= 1 && x < 11) {
        px[0] = px[1] = px[2] = 10;
        px[3] = uint8_t(220 - 20 * (x - 1) - 60 * (y - 4));  // 220 … 20
      }
      rgba.insert(rgba.end(), px, px + 4);
    }
  return rgba;
}

bool WriteRgbaPng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// A PNG's colour type, its palette's size and its tRNS entries, as libpng reads the chunks.
struct TPngChunks {
  int colourType = -1;
  int paletteSize = 0;
  std::vector<uint8_t> trns;
};

TPngChunks ReadChunks(const std::string& path) {
  TPngChunks chunks;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return chunks;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    chunks.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &chunks.paletteSize) == 0) chunks.paletteSize = 0;
    png_bytep trans = nullptr;
    int count = 0;
    if (png_get_tRNS(png, info, &trans, &count, nullptr) && trans) chunks.trns.assign(trans, trans + count);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return chunks;
}

class CliPartialAlpha : public ::testing::Test {
 protected:
  void SetUp() override {
    icon_ = IconRgba();
    in_ = dir_.Path() + "/icon.png";
    ASSERT_TRUE(WriteRgbaPng(in_, icon_, kWidth, kHeight));
  }
  TCliResult Run(std::vector<std::string> args) {
    args.push_back("--keep-alpha");
    return RunCli(args, config_.Path());
  }
  std::string File(const std::string& name) const { return dir_.Path() + "/" + name; }
  uint8_t Alpha(size_t i) const { return icon_[4 * i + 3]; }
  TTempFolder dir_, config_;
  std::vector<uint8_t> icon_;
  std::string in_;
};

TEST_F(CliPartialAlpha, PalettePngsCarryOpacityInAShortSortedTrns) {
  struct TCase {
    std::vector<std::string> options;
    bool exact;  // the icon's colours fit the palette
  } cases[] = {{{"--colors", "256"}, true}, {{"--colors", "8"}, false}, {{"--colors", "8", "--dither"}, false},
               {{"--colors", "5"}, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options[1] + (c.options.size() > 2 ? " " + c.options[2] : ""));
    const std::string out = File("out.png");
    std::vector<std::string> args = {"convert", in_, out, "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TCliResult r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const TPngChunks chunks = ReadChunks(out);
    ASSERT_EQ(chunks.colourType, PNG_COLOR_TYPE_PALETTE);
    // Only translucent entries lie within tRNS, lowest opacity first; the rest are opaque.
    ASSERT_FALSE(chunks.trns.empty());
    EXPECT_LT(chunks.trns.size(), size_t(chunks.paletteSize));
    for (size_t k = 0; k < chunks.trns.size(); ++k) {
      EXPECT_LT(chunks.trns[k], 255) << k;
      if (k > 0) {
        EXPECT_LE(chunks.trns[k - 1], chunks.trns[k]) << k;
      }
    }
    int w = 0, h = 0;
    const std::vector<uint8_t> written = PngRgba(out, w, h);
    ASSERT_EQ(written.size(), icon_.size());
    std::set<uint8_t> shadowAlphas;
    for (size_t i = 0; i < size_t(kWidth * kHeight); ++i) {
      const uint8_t a = written[4 * i + 3];
      if (Alpha(i) == 255 || Alpha(i) == 0) {
        EXPECT_EQ(a, Alpha(i)) << i;
      } else if (a > 0 && a < 255) {
        shadowAlphas.insert(a);
      }
      if (!c.exact || Alpha(i) == 0) continue;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(written[4 * i + size_t(k)], icon_[4 * i + size_t(k)]) << i << " " << k;
    }
    // The shadow stays soft: several levels of opacity, not a cut-out.
    EXPECT_GE(shadowAlphas.size(), c.exact ? 10u : 2u);
  }
}

TEST_F(CliPartialAlpha, GifMakesPixelsBelowHalfOpacityItsTransparentIndex) {
  for (const char* colours : {"256", "8"}) {
    SCOPED_TRACE(colours);
    const std::string out = File("out.gif");
    TCliResult r = Run({"convert", in_, out, "--colors", colours, "--force"});
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0, index = -2;
    const std::vector<bool> transparent = GifTransparent(out, w, h, &index);
    ASSERT_EQ(transparent.size(), size_t(kWidth * kHeight));
    EXPECT_GE(index, 0);
    for (size_t i = 0; i < transparent.size(); ++i) EXPECT_EQ(transparent[i], Alpha(i) < 128) << i;
  }
}

TEST_F(CliPartialAlpha, FullColourPngAndLosslessWebpKeepEveryPixelsOpacity) {
  ASSERT_EQ(Run({"convert", in_, File("full.png"), "--colors", "16M"}).code, 0);
  EXPECT_EQ(ReadChunks(File("full.png")).colourType, PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_EQ(Run({"convert", in_, File("lossless.webp"), "--lossless"}).code, 0);
  ASSERT_EQ(std::system(("dwebp -quiet " + ShellQuote(File("lossless.webp")) + " -o " + ShellQuote(File("webp.png")))
                            .c_str()),
            0);
  for (const char* name : {"full.png", "webp.png"}) {
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    const std::vector<uint8_t> written = PngRgba(File(name), w, h);
    ASSERT_EQ(written.size(), icon_.size());
    for (size_t i = 0; i < size_t(kWidth * kHeight); ++i) {
      EXPECT_EQ(written[4 * i + 3], Alpha(i)) << i;
      if (Alpha(i) == 0) continue;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(written[4 * i + size_t(k)], icon_[4 * i + size_t(k)]) << i << " " << k;
    }
  }
}

// A mask picture's light pixels become fully transparent whatever their own opacity: an opaque
// body pixel (3, 1) and a shadow pixel of opacity 180 (3, 4). The rest keeps its own.
TEST_F(CliPartialAlpha, MaskMarksMakePixelsTransparentOnTop) {
  std::vector<uint8_t> mask;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t v = x == 3 && (y == 1 || y == 4) ? 255 : 0;
      mask.insert(mask.end(), {v, v, v, 255});
    }
  ASSERT_TRUE(WriteRgbaPng(File("mask.png"), mask, kWidth, kHeight));
  ASSERT_EQ(Alpha(4 * kWidth + 3), 180);
  for (const char* colours : {"256", "16M"}) {
    SCOPED_TRACE(colours);
    TCliResult r = Run({"convert", in_, File("out.png"), "--colors", colours, "--mask", File("mask.png"), "--force"});
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0;
    const std::vector<uint8_t> written = PngRgba(File("out.png"), w, h);
    ASSERT_EQ(written.size(), icon_.size());
    for (size_t i = 0; i < size_t(kWidth * kHeight); ++i) {
      const bool marked = i == size_t(kWidth + 3) || i == size_t(4 * kWidth + 3);
      EXPECT_EQ(written[4 * i + 3], marked ? 0 : Alpha(i)) << i;
    }
  }
}

// BMP has no opacity: the palette's fourth bytes are written as 0.
TEST_F(CliPartialAlpha, BmpPaletteCarriesNoOpacity) {
  ASSERT_EQ(Run({"convert", in_, File("out.bmp"), "--colors", "256"}).code, 0);
  std::ifstream in(File("out.bmp"), std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 54u);
  const uint32_t used = uint32_t(bytes[46]) | uint32_t(bytes[47]) << 8;
  ASSERT_GT(used, 2u);
  for (uint32_t k = 0; k < used; ++k) EXPECT_EQ(bytes[54 + 4 * k + 3], 0) << k;
}

}  // namespace
