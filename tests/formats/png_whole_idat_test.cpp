// The PNG reader's whole-buffer decoding of the image data: pixels and opacity as an independent
// decoder gives them, for every 8-bit grey and truecolour kind, every filter, image data in one or
// several chunks; files it must not take (damaged, cut, interrupted image data) get libpng's own
// answer.
#include "formats/png_whole_idat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "formats/png_file.h"
#include "formats/png_idat.h"
#include "test_util.h"

using namespace testutil;

namespace {

constexpr int kChannels[] = {1, 0, 3, 0, 2, 0, 4};

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutBig32(out, uint32_t(data.size()));
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(type[i]));
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, uint32_t(crc32(0, out.data() + out.size() - data.size() - 4, uInt(data.size() + 4))));
  return out;
}

// The filtered rows of a picture of `colourType` with 8-bit samples: row y uses filter y mod 5 (so
// every filter meets every other above it), the samples a gradient with noise.
std::vector<uint8_t> FilteredRows(int colourType, int width, int height, uint32_t seed) {
  const int bpp = kChannels[colourType];
  const size_t n = size_t(width) * size_t(bpp);
  std::mt19937 rng(seed);
  std::vector<uint8_t> out, prev(n), cur(n), filtered(n + 1);
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(int(i) * 5 + y * 3 + int(rng() % 24));
    FilterRow(y % 5, y ? prev.data() : nullptr, cur.data(), n, bpp, filtered.data());
    out.insert(out.end(), filtered.begin(), filtered.end());
    std::swap(prev, cur);
  }
  return out;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// A PNG of the zlib stream `idat` cut into `parts` IDAT chunks; `between` (if not empty) is put
// after the first of them, a tEXt chunk after the last.
std::vector<uint8_t> Png(int colourType, int width, int height, const std::vector<uint8_t>& idat, int parts,
                         const std::vector<uint8_t>& between = {}) {
  std::vector<uint8_t> png = {137, 'P', 'N', 'G', 13, 10, 26, 10}, ihdr;
  PutBig32(ihdr, uint32_t(width));
  PutBig32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, uint8_t(colourType), 0, 0, 0});
  const auto add = [&png](const std::vector<uint8_t>& c) { png.insert(png.end(), c.begin(), c.end()); };
  add(Chunk("IHDR", ihdr));
  for (int p = 0; p < parts; ++p) {
    const size_t from = idat.size() * size_t(p) / size_t(parts), to = idat.size() * size_t(p + 1) / size_t(parts);
    add(Chunk("IDAT", std::vector<uint8_t>(idat.begin() + ptrdiff_t(from), idat.begin() + ptrdiff_t(to))));
    if (p == 0 && !between.empty()) add(between);
  }
  add(Chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}));
  add(Chunk("IEND", {}));
  return png;
}

struct TRead {
  TBlocks blocks;
  TPictureExtras extras;
  std::string error;
};

void Read(const std::vector<uint8_t>& png, TRead& r) {
  TMemoryStream s(png);
  bool cancel = false;
  try {
    PNGLoadFromStream(s, r.blocks.header, r.blocks.bits, cancel, &r.extras);
  } catch (const EPikraException& e) {
    r.error = e.what();
  }
}

}  // namespace

// Every kind, filter and chunking against pngtopnm: the colours, and with alpha the opacity plane
// (bottom row first, as the picture's rows).
TEST(PngWholeIdat, PixelsAndOpacityMatchAnIndependentDecoder) {
  if (!HaveTool("pngtopnm")) GTEST_SKIP() << "pngtopnm missing";
  struct TCase {
    int colourType, width, height, parts;
  };
  const TCase cases[] = {{0, 33, 11, 1}, {2, 37, 13, 3}, {4, 1, 9, 1}, {6, 29, 12, 4}, {2, 1, 1, 1}, {6, 2, 7, 2}};
  uint32_t seed = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.colourType) + ", " + std::to_string(c.width) + "x" +
                 std::to_string(c.height) + " in " + std::to_string(c.parts));
    const std::vector<uint8_t> png =
        Png(c.colourType, c.width, c.height, Deflated(FilteredRows(c.colourType, c.width, c.height, seed++)), c.parts);
    TWholeIdat idat;
    ASSERT_TRUE(DecodeWholeIdat(png, idat));  // the fast way is the one under test
    TRead r;
    Read(png, r);
    ASSERT_EQ(r.error, "");
    const std::string file = TempFile("whole.png");
    WriteFileBytes(file, png);
    const auto colours = ParsePnm(*RunTool({"pngtopnm", file}));
    ASSERT_TRUE(colours);
    EXPECT_EQ(FirstDifference(PictureColours(r.blocks.header, r.blocks.bits), *colours), "");
    if (c.colourType & 4) {
      const auto alpha = ParsePnm(*RunTool({"pngtopnm", "-alpha", file}));
      ASSERT_TRUE(alpha);
      ASSERT_EQ(r.extras.Alpha.size(), size_t(c.width) * size_t(c.height));
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          ASSERT_EQ(r.extras.Alpha[size_t(c.height - 1 - y) * size_t(c.width) + size_t(x)],
                    alpha->pixels[size_t(y) * size_t(c.width) + size_t(x)] & 0xFF)
              << x << "," << y;
    }
  }
}

// Image data the whole-buffer decoding does not take goes to libpng, whose answer stands: a CRC
// error, a stream cut short, image data interrupted by another chunk; data after the zlib stream's
// end is only warned about, so the picture is read.
TEST(PngWholeIdat, FilesNotTakenGetLibpngsAnswer) {
  const std::vector<uint8_t> rows = FilteredRows(2, 20, 10, 9), stream = Deflated(rows);
  struct TCase {
    const char* name;
    std::vector<uint8_t> png;
    std::string error;  // "" when the picture is read
  };
  std::vector<uint8_t> badCrc = Png(2, 20, 10, stream, 1);
  badCrc[33 + 8 + stream.size() + 3] ^= 0x20;  // the only IDAT chunk's CRC
  std::vector<uint8_t> extra = stream;
  extra.insert(extra.end(), {1, 2, 3});
  const TCase cases[] = {
      {"CRC error", badCrc, "IDAT: CRC error\r\nlongjmp が実行されました。"},
      {"stream cut short", Png(2, 20, 10, std::vector<uint8_t>(stream.begin(), stream.end() - 9), 1),
       "Not enough image data\r\nlongjmp が実行されました。"},
      {"interrupted", Png(2, 20, 10, stream, 2, Chunk("tEXt", {'a', 0, 'b'})),
       "Not enough image data\r\nlongjmp が実行されました。"},
      {"data after the stream", Png(2, 20, 10, extra, 1), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWholeIdat idat;
    EXPECT_FALSE(DecodeWholeIdat(c.png, idat));
    TRead r;
    Read(c.png, r);
    EXPECT_EQ(r.error, c.error);
    if (c.error.empty()) {
      ASSERT_NE(r.blocks.header, nullptr);
      TRead plain;
      Read(Png(2, 20, 10, stream, 1), plain);
      EXPECT_EQ(std::memcmp(r.blocks.bits, plain.blocks.bits, r.blocks.header->biSizeImage), 0);
    } else {
      EXPECT_EQ(r.blocks.header, nullptr);
    }
  }
}
