#include <gtest/gtest.h>

#include <zlib.h>

#include <bit>

#include "formats/png_file.h"
#include "picture/conversion.h"
#include "picture/picture_limit.h"
#include "test_util.h"

using namespace testutil;

namespace {

struct TLoadResult {
  TBlocks blocks;
  std::string error;  // "" on success, else the class and text of the exception
};

void Load(const std::vector<uint8_t>& bytes, TLoadResult& r) {
  TMemoryStream s(bytes);
  bool cancel = true;
  try {
    PNGLoadFromStream(s, r.blocks.header, r.blocks.bits, cancel);
    EXPECT_FALSE(cancel);
  } catch (const ELongJump& e) {
    r.error = std::string("ELongJump:") + e.what();
  } catch (const EUserError& e) {
    r.error = std::string("EUserError:") + e.what();
  } catch (const EStreamError& e) {
    r.error = std::string("EStreamError:") + e.what();
  } catch (const EPictureTooLarge& e) {
    r.error = std::string("EPictureTooLarge:") + e.what();
  }
  if (!r.error.empty()) {
    EXPECT_EQ(r.blocks.header, nullptr);
    EXPECT_EQ(r.blocks.bits, nullptr);
  }
}

int PngDepth(const std::vector<uint8_t>& bytes) { return bytes.size() > 24 ? bytes[24] : 0; }

}  // namespace

// Every file of the suite: corrupt ones fail through libpng's error exit, all others give, once
// converted to 24 bits as the program works on them, the colours of an independent decoder (alpha
// and tRNS dropped; 16-bit samples scaled to 8 bits with rounding, as libpng scales them).
TEST(PngRead, SuiteMatchesIndependentDecoder) {
  bool haveDecoder = HaveTool("pngtopnm");
  if (!haveDecoder) std::printf("pngtopnm missing: pixels are not compared\n");
  int compared = 0;
  for (const auto& path : CorpusFiles("pngsuite", ".png")) {
    SCOPED_TRACE(path.filename().string());
    auto bytes = ReadFileBytes(path);
    TLoadResult r;
    Load(bytes, r);
    if (path.filename().string()[0] == 'x') {
      EXPECT_EQ(r.error.rfind("ELongJump:", 0), 0u) << r.error;
      EXPECT_NE(r.error.find("\r\nlongjmp が実行されました。"), std::string::npos) << r.error;
      continue;
    }
    ASSERT_EQ(r.error, "");
    if (!haveDecoder) continue;
    auto out = RunTool({"pngtopnm", path.string()});
    ASSERT_TRUE(out);
    auto expected = ParsePnm(*out);
    ASSERT_TRUE(expected);
    TrecPicture loaded{nullptr, r.blocks.header, r.blocks.bits, {}};
    TrecPicture rgb;
    RecPictureConvertTo24(rgb, loaded, false);  // a 24-bit picture is its own conversion
    auto actual = PictureColours(rgb.pBIHeader, rgb.pBits);
    if (rgb.pBIHeader != loaded.pBIHeader) RecPictureFree(rgb);
    // The decoder honours sBIT by writing fewer significant bits than the file's depth.
    if (PngDepth(bytes) == 8 && expected->maxval < 255) ReduceSignificantBits(actual, std::bit_width(unsigned(expected->maxval)));
    ASSERT_EQ(actual.width, expected->width);
    ASSERT_EQ(actual.height, expected->height);
    // Below 16 significant bits the decoder's samples lose the low bits the scaling rounds with.
    if (PngDepth(bytes) == 16 && expected->maxval < 65535)
      EXPECT_LE(LargestSampleDifference(actual, *expected), 1);
    else
      EXPECT_EQ(FirstDifference(actual, *expected), "");
    ++compared;
  }
  if (haveDecoder) {
    EXPECT_GT(compared, 100);
  }
}

namespace {

struct THeaderCase {
  const char* file;
  int bitCount;
  uint32_t clrUsed;
  std::vector<uint8_t> greys;  // expected grey table, empty when not grey
};

}  // namespace

// The picture each PNG kind becomes: depth, colour count and the grey tables scaled to 0 … 255.
TEST(PngRead, HeaderByKind) {
  std::vector<uint8_t> identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  const THeaderCase cases[] = {
      {"basn0g01.png", 1, 0, {0, 255}},
      {"basn0g02.png", 8, 4, {0, 85, 170, 255}},
      {"basn0g04.png", 4, 0, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
      {"basn0g08.png", 8, 0, identity},
      {"basn4a08.png", 8, 0, identity},
      {"basn3p01.png", 1, 2, {}},
      {"s05n3p02.png", 8, 3, {}},
      {"basn3p04.png", 4, 15, {}},
      {"basn3p08.png", 8, 256, {}},
      {"basn2c08.png", 24, 0, {}},
      {"basn6a08.png", 24, 0, {}},
      {"basi3p02.png", 8, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TLoadResult r;
    Load(ReadFileBytes(std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/" + c.file), r);
    ASSERT_EQ(r.error, "");
    const BITMAPINFOHEADER& h = *r.blocks.header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biClrUsed, c.clrUsed);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, BmpImageSize(h));
    for (size_t i = 0; i < c.greys.size(); ++i) {
      const RGBQUAD& q = BmpColorTable(&h)[i];
      EXPECT_EQ(q.rgbRed, c.greys[i]);
      EXPECT_EQ(q.rgbGreen, c.greys[i]);
      EXPECT_EQ(q.rgbBlue, c.greys[i]);
      EXPECT_EQ(q.rgbReserved, 0);
    }
  }
}

// A 5-pixel-wide 2-bit palette picture holds one index byte per pixel in rows of stride 8.
TEST(PngRead, TwoBitRowsExpandToBytes) {
  TLoadResult r;
  Load(ReadFileBytes(std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/s05n3p02.png"), r);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.blocks.header->biWidth, 5);
  EXPECT_EQ(BmpRowStride(5, r.blocks.header->biBitCount), 8u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_LT(r.blocks.bits[y * 8 + x], 3) << x << "," << y;
}

// Reading starts at the stream's position; a stream cut short fails with the stream's read error
// and leaves nothing allocated.
TEST(PngRead, StreamPositionAndShortStreams) {
  auto png = ReadFileBytes(std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/basn2c08.png");
  std::vector<uint8_t> prefixed = {'j', 'u', 'n', 'k'};
  prefixed.insert(prefixed.end(), png.begin(), png.end());
  {
    TMemoryStream s(prefixed);
    s.SetPosition(4);
    TBlocks b;
    bool cancel;
    PNGLoadFromStream(s, b.header, b.bits, cancel);
    EXPECT_EQ(b.header->biWidth, 32);
  }
  for (size_t cut : {size_t(0), size_t(8), size_t(40), png.size() / 2, png.size() - 12}) {
    SCOPED_TRACE(cut);
    TLoadResult r;
    Load(std::vector<uint8_t>(png.begin(), png.begin() + cut), r);
    EXPECT_EQ(r.error, "EStreamError:Stream read error");
  }
}

// An image too large for the data present is refused before its pixels are allocated.
TEST(PngRead, HugeDimensionsWithLittleDataAreRefused) {
  auto png = ReadFileBytes(std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/basn2c08.png");
  // IHDR width and height 1000000 × 1000000 with the CRC made right.
  const uint8_t size[] = {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0F, 0x42, 0x40};
  std::copy(std::begin(size), std::end(size), png.begin() + 16);
  uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  TLoadResult r;
  Load(png, r);
  EXPECT_EQ(r.error, "EPictureTooLarge:picture too large: 1000000 x 1000000 pixels, more than the limit of 400000000 pixels");
  // Within a limit that admits the size, the data that cannot fill it is refused before allocating.
  SetMaxPicturePixels(uint64_t(1000000) * 1000000);
  TLoadResult within;
  Load(png, within);
  SetMaxPicturePixels(0);
  EXPECT_EQ(within.error, "EStreamError:Stream read error");
}
