// The shipped GIF plug-in, loaded through the host from the program folder as the program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "formats/spi_host.h"
#include "platform/global_memory.h"
#include "picture/rec_picture.h"
#include "spi_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kGifFolder = std::string(PIKRA_TESTDATA_DIR) + "/gif";

struct TPicture {
  int Result = 1;
  BITMAPINFOHEADER* Header = nullptr;
  uint8_t* Bits = nullptr;
  explicit TPicture(const std::string& file) {
    Result = LoadPictureWithPlugins(ProgramFolderPlugins(), file, Header, Bits, {});
  }
  ~TPicture() {
    GlobalFreeV(Header);
    GlobalFreeV(Bits);
  }
  // Red, green, blue of pixel (x, y) through the colour table.
  std::array<uint8_t, 3> Rgb(int x, int y) const {
    const RGBQUAD& q = BmpColorTable(Header)[*BmpPixelAddress(Header, Bits, x, y)];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
  }
};

TEST(ShippedGifPlugin, IsRegisteredFromTheProgramFolder) {
  std::vector<std::string> gif;
  for (const TSpiEntry& e : ProgramFolderPlugins()) {
    if (e.Pattern == "*.gif") gif.push_back(e.Label + " " + fs::path(e.Path).filename().string());
  }
  EXPECT_EQ(gif, std::vector<std::string>{"GIF(*.gif) gif.spi"});
}

// giflib's own check files: the screen as raw RGB, top row first, for single-image files.
TEST(ShippedGifPlugin, SingleImageFilesMatchGiflibsReference) {
  for (const char* name : {"gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced", "x-trans"}) {
    TPicture p(kGifFolder + "/giflib/" + name + ".gif");
    ASSERT_EQ(p.Result, kLoadOk) << name;
    ASSERT_EQ(p.Header->biBitCount, 8) << name;
    std::string rgb = ReadText(kGifFolder + "/giflib-rgb/" + name + ".rgb");
    int width = p.Header->biWidth, height = p.Header->biHeight;
    ASSERT_EQ(rgb.size(), size_t(3) * width * height) << name;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        auto px = p.Rgb(x, y);
        const char* ref = rgb.data() + 3 * (size_t(y) * width + x);
        wrong += px[0] != uint8_t(ref[0]) || px[1] != uint8_t(ref[1]) || px[2] != uint8_t(ref[2]);
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// The [config] and first [frame] of a test-suite description.
std::map<std::string, std::string> ReadConf(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (size_t eq = line.find(" = "); eq != std::string::npos) {
      fields[section + "." + line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  return fields;
}

// Single-frame tests whose frame is not the first image alone, or that giflib does not read.
const std::map<std::string, std::string> kNotCompared = {
    {"images-combine", "a frame of several images; the plug-in delivers the first"},
    {"images-overlap", "a frame of several images"},
    {"high-color", "a frame of several images, each with its own colour table"},
    {"max-codes", "an LZW code size giflib refuses"},
};

// Every test of the suite with a single frame: the opaque pixels of the expected frame are the
// picture's pixels.
TEST(ShippedGifPlugin, TestSuiteFirstFramesMatch) {
  std::ifstream list(kGifFolder + "/pygif-test-suite/TESTS");
  std::string name;
  int compared = 0;
  while (std::getline(list, name)) {
    auto conf = ReadConf(kGifFolder + "/pygif-test-suite/" + name + ".conf");
    TPicture p(kGifFolder + "/pygif-test-suite/" + conf["config.input"]);
    std::string pixels = conf["frame0.pixels"];
    if (conf["config.frames"] != "frame0" || pixels.empty() || kNotCompared.count(name)) continue;
    std::string rgba = ReadText(kGifFolder + "/pygif-test-suite/" + pixels);
    bool opaque = false;
    for (size_t i = 3; i < rgba.size(); i += 4) opaque = opaque || uint8_t(rgba[i]) == 255;
    if (!opaque) continue;  // nothing drawn: refusing the file is as right as loading it
    ASSERT_EQ(p.Result, kLoadOk) << name;
    int width = p.Header->biWidth, height = p.Header->biHeight;
    ASSERT_EQ(rgba.size(), size_t(4) * width * height) << name;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* ref = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * (size_t(y) * width + x);
        auto px = p.Rgb(x, y);
        wrong += ref[3] == 255 && (px[0] != ref[0] || px[1] != ref[1] || px[2] != ref[2]);
      }
    }
    EXPECT_EQ(wrong, 0) << name;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

// Every GIF of the corpora loads or is refused; none brings the host down.
TEST(ShippedGifPlugin, EveryCorpusFileLoadsOrIsRefused) {
  int loaded = 0, refused = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kGifFolder)) {
    if (entry.path().extension() != ".gif") continue;
    TPicture p(entry.path().string());
    if (p.Result == kLoadOk) {
      ++loaded;
      EXPECT_EQ(p.Header->biBitCount, 8);
      EXPECT_EQ(GlobalSizeV(p.Header), 40u + 1024);
      EXPECT_EQ(GlobalSizeV(p.Bits), BmpImageSize(*p.Header));
    } else {
      ++refused;
    }
  }
  EXPECT_GT(loaded, 100);
  RecordProperty("refused", refused);
}

}  // namespace
