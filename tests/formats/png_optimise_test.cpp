// The PNG optimiser: the pixels (and the transparent ones) an independent decoder sees are those of
// the plain file, the file is never larger than the plain one, it keeps the plain file's chunks, and
// on photographs it is no more than 0.5 % above optipng -o2 of the plain file.
#include <gtest/gtest.h>

#include "formats/bmp_file.h"
#include "formats/png_optimise.h"
#include "picture/colour_reduction.h"
#include "picture/conversion.h"
#include "platform/global_memory.h"
#include "test_util.h"

using namespace testutil;

namespace {

std::vector<uint8_t> Plain(const TrecPicture& pic, int trans, bool interlace) {
  TMemoryStream s;
  bool cancel = true;
  PNGSaveToStream(s, pic.pBIHeader, pic.pBits, trans, interlace, 0, {}, cancel);
  return s.Data();
}

std::vector<uint8_t> Optimised(const TrecPicture& pic, int trans, bool interlace) {
  TMemoryStream s;
  bool cancel = true;
  PNGSaveOptimised(s, pic.pBIHeader, pic.pBits, trans, interlace, 0, {}, cancel);
  EXPECT_FALSE(cancel);
  return s.Data();
}

std::vector<std::string> Types(const std::vector<uint8_t>& png) {
  std::vector<std::string> types;
  for (const TPngChunk& c : PngChunks(png))
    if (types.empty() || types.back() != c.type) types.push_back(c.type);
  return types;
}

std::vector<uint8_t> Chunk(const std::vector<uint8_t>& png, const std::string& type) {
  for (const TPngChunk& c : PngChunks(png))
    if (c.type == type) return c.data;
  return {};
}

// What pngtopnm makes of a file: colours, then alpha.
std::optional<std::pair<TRgbImage, TRgbImage>> Decoded(const std::vector<uint8_t>& png, const std::string& name) {
  const std::string path = TempFile(name);
  WriteFileBytes(path, png);
  auto colours = RunTool({"pngtopnm", path});
  auto alpha = RunTool({"pngtopnm", "-alpha", path});
  if (!colours || !alpha) return std::nullopt;
  return std::make_pair(*ParsePnm(*colours), *ParsePnm(*alpha));
}

// A picture with runs and repeats, so that filters and palette orders matter: entry i is used on
// the stripes of index i, and the pattern repeats every few rows.
TrecPicture Striped(int width, int height, int bitCount, int colours) {
  TrecPicture pic = MakePicture(width, height, bitCount, colours);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y);
      if (bitCount == 24) {
        p[0] = uint8_t(x / 3 + y);
        p[1] = uint8_t((x * y) / 97);
        p[2] = uint8_t(x % 64 < 32 ? 40 : 200);
      } else if (bitCount == 8) {
        *p = uint8_t(((x / 5) * 7 + (y / 3)) % colours);
      }
    }
  return pic;
}

struct TPictureCase {
  const char* name;
  int width, height, bitCount, colours, trans;
  bool interlace;
};

TEST(PngOptimise, SamePixelsAndTransparencyInNoMoreBytesWithThePlainChunks) {
  const bool haveDecoder = HaveTool("pngtopnm");
  if (!haveDecoder) std::printf("pngtopnm missing: pixels not checked by an independent decoder\n");
  const TPictureCase cases[] = {
      {"2 colours", 61, 17, 8, 2, -1, false},
      {"3 colours, entry 0 transparent", 40, 30, 8, 3, 0, false},
      {"12 colours", 33, 21, 8, 12, -1, false},
      {"200 colours, entry 0 transparent", 97, 45, 8, 200, 0, false},
      {"256 colours interlaced", 50, 37, 8, 256, 0, true},
      {"4-bit 16 colours", 30, 10, 4, 16, -1, false},
      {"1-bit", 19, 9, 1, 2, 0, false},
      {"full colour", 70, 40, 24, 0, -1, false},
      {"full colour, transparent colour", 70, 40, 24, 0, 0x00C80A28, false},
      {"full colour interlaced", 31, 29, 24, 0, 0x102030, true},
      // More filtered bytes than one band holds: several bands joined into one stream.
      {"two bands", 1200, 500, 8, 64, -1, false},
      // Above a megapixel the candidates are chosen on a sample of the rows.
      {"sampled", 1300, 800, 8, 150, 0, false},
      // Enough bands for the finalists to race: a quarter of the bands first, then the rest.
      {"sampled and raced", 1200, 1100, 24, 0, -1, false},
  };
  for (const TPictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrecPicture pic = Striped(c.width, c.height, c.bitCount, c.colours);
    TPictureGuard guard(pic);
    const std::vector<uint8_t> plain = Plain(pic, c.trans, c.interlace), optimised = Optimised(pic, c.trans, c.interlace);
    EXPECT_LE(optimised.size(), plain.size());
    EXPECT_EQ(Types(optimised), Types(plain));
    EXPECT_EQ(Chunk(optimised, "IHDR"), Chunk(plain, "IHDR"));
    EXPECT_EQ(Chunk(optimised, "tRNS"), Chunk(plain, "tRNS"));
    EXPECT_EQ(Chunk(optimised, "PLTE").size(), Chunk(plain, "PLTE").size());
    for (const TPngChunk& chunk : PngChunks(optimised))
      if (chunk.type == "IDAT") {
        EXPECT_LE(chunk.data.size(), 8192u);
      }
    if (!haveDecoder) continue;
    auto ours = Decoded(optimised, "optimised.png"), theirs = Decoded(plain, "plain.png");
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(FirstDifference(ours->first, PictureColours(pic.pBIHeader, pic.pBits)), "");
    EXPECT_EQ(FirstDifference(ours->second, theirs->second), "");
  }
}

// Photographs at 256 and 64 colours: within 0.5 % of what optipng -o2 makes of the plain file.
TEST(PngOptimise, NoMoreThanHalfAPercentAboveOptipng) {
  if (!HaveTool("optipng")) GTEST_SKIP() << "optipng missing";
  for (const char* photo : {"shira_bird8.bmp", "vgl_6548_0026a.bmp", "vgl_6434_0018a.bmp"}) {
    TBlocks source;
    ASSERT_EQ(ReadBmpFile(std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/" + photo, source.header, source.bits), 0);
    TrecPicture full{nullptr, source.header, source.bits, {}};
    TrecPicture converted;
    TPictureGuard convertedGuard(converted);
    if (source.header->biBitCount != 24) {
      RecPictureCopy(converted, full, false);
      ConvBmpTo24(converted.pBIHeader, converted.pBits);
      full = converted;
    }
    for (int colours : {256, 64}) {
      SCOPED_TRACE(std::string(photo) + " " + std::to_string(colours));
      TBlocks reduced;
      BmpConv24toNHigh(reduced.header, reduced.bits, full.pBIHeader, full.pBits, colours, 1, false, false, false,
                       nullptr, 0, 0, nullptr, 0, 0, {});
      const TrecPicture pic{nullptr, reduced.header, reduced.bits, {}};
      const std::string plain = TempFile("plain.png"), optipng = TempFile("optipng.png");
      WriteFileBytes(plain, Plain(pic, -1, false));
      std::filesystem::remove(optipng);
      ASSERT_TRUE(RunTool({"optipng", "-quiet", "-o2", "-out", optipng, plain}));
      const size_t ours = Optimised(pic, -1, false).size(), theirs = ReadFileBytes(optipng).size();
      EXPECT_LE(ours * 1000, theirs * 1005) << ours << " against " << theirs;
    }
  }
}

// A smooth picture whose palette is shuffled: in the order of luminance the indices follow the
// picture's gradients, which the filters turn into small, repeating differences.
TEST(PngOptimise, APaletteOrderThatCompressesBetterIsTakenWithTheTransparentEntryKeptFirst) {
  const int n = 120;
  TrecPicture pic = MakePicture(200, 150, 8, n);
  TPictureGuard guard(pic);
  RGBQUAD* table = BmpColorTable(pic.pBIHeader);
  auto shuffled = [&](int level) { return level == 0 ? 0 : 1 + (level - 1) * 37 % (n - 1); };
  for (int level = 0; level < n; ++level) {
    const uint8_t grey = static_cast<uint8_t>(level * 2);
    table[shuffled(level)] = {grey, grey, grey, 0};
  }
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const int level = x < 10 ? 0 : 1 + (x * x / 40 + y * y / 30 + x * y / 70) % (n - 1);
      *BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y) = static_cast<uint8_t>(shuffled(level));
    }
  // The same picture with its palette in luminance order from the start.
  TrecPicture ordered;
  RecPictureCopy(ordered, pic, false);
  TPictureGuard orderedGuard(ordered);
  for (int level = 0; level < n; ++level) BmpColorTable(ordered.pBIHeader)[level] = table[shuffled(level)];
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = BmpPixelAddress(ordered.pBIHeader, ordered.pBits, x, y);
      for (int level = 0; level < n; ++level)
        if (shuffled(level) == *p) {
          *p = static_cast<uint8_t>(level);
          break;
        }
    }
  const std::vector<uint8_t> optimised = Optimised(pic, 0, false);
  EXPECT_LE(optimised.size(), Optimised(ordered, 0, false).size());
  EXPECT_LT(optimised.size() * 10, Plain(pic, 0, false).size() * 9);
  const std::vector<uint8_t> plte = Chunk(optimised, "PLTE");
  ASSERT_EQ(plte.size(), size_t(3 * n));
  EXPECT_EQ(std::vector<uint8_t>(plte.begin(), plte.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
  if (auto ours = Decoded(optimised, "ordered.png"); ours && HaveTool("pngtopnm")) {
    EXPECT_EQ(FirstDifference(ours->first, PictureColours(pic.pBIHeader, pic.pBits)), "");
    for (int y = 0; y < 150; ++y)
      EXPECT_EQ(ours->second.pixels[size_t(y) * 200] & 0xFF, 0u) << "row " << y << ": the transparent entry";
  }
}

struct TCancelFirst {
  int reports = 0;
  void Progress(int index, int, const std::string& phase, bool& cancel) {
    EXPECT_EQ(index, 4);
    EXPECT_EQ(phase, "PNG 最適化中");
    ++reports;
    cancel = true;
  }
};

TEST(PngOptimise, ACancelLeavesTheStreamEmptyAndErrorsAreThePlainWritersOnes) {
  TrecPicture pic = Striped(300, 200, 8, 100);
  TPictureGuard guard(pic);
  TCancelFirst report;
  TMemoryStream s;
  bool cancel = false;
  PNGSaveOptimised(s, pic.pBIHeader, pic.pBits, -1, false, 4, TProgressCallback::Of<TCancelFirst, &TCancelFirst::Progress>(report),
                   cancel);
  EXPECT_TRUE(cancel);
  EXPECT_GE(report.reports, 1);
  EXPECT_TRUE(s.Data().empty());

  pic.pBIHeader->biClrUsed = 16;
  for (auto [trans, text] : {std::pair{3, "WritePngFile: Illegal iTransCol"}}) {
    try {
      PNGSaveOptimised(s, pic.pBIHeader, pic.pBits, trans, false, 0, {}, cancel);
      ADD_FAILURE() << text;
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
  try {
    PNGSaveOptimised(s, nullptr, nullptr, -1, false, 0, {}, cancel);
    ADD_FAILURE();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "PNGSaveToStream: biWidth or biHeight = 0");
  }
}

}  // namespace
