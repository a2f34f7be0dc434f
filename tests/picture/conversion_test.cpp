/*
 * Checks the conversions between bitmap pixel depths by building small pictures, writing indices
 * or raw bytes into them, converting, and reading single pixels or whole rows back. The earlier
 * tests write the 24-bit result into a second record, while the later ones convert in place and
 * look at the blocks the caller's pointers name afterwards. Header fields are often altered
 * between creation and conversion, since the results depend on colour count, compression and
 * masks. Several tests also compare the filler bytes at the row ends, and refusals are checked by
 * their message.
 */
#include "picture/conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture/bmp_palette.h"
#include "picture/row_converters.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

struct TBgr {
  uint8_t b, g, r;
  friend bool operator==(const TBgr&, const TBgr&) = default;
};

std::ostream& operator<<(std::ostream& os, const TBgr& c) {
  return os << "(b" << int(c.b) << " g" << int(c.g) << " r" << int(c.r) << ")";
}

// Sets the indices of row y (y = 0 the top) of a 1-, 2-, 4- or 8-bit picture, first pixel in the
// most significant bits.
void SetIndices(const TrecPicture& rec, int y, const std::vector<int>& indices) {
  int depth = rec.pBIHeader->biBitCount;
  uint8_t* row = BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y);
  for (size_t x = 0; x < indices.size(); ++x) {
    size_t bit = x * depth;
    // At depth 4, x = 1 gives bit 4 and shift 8 - 4 - 4 = 0, the low nibble; at depth 1, x = 9
    // gives byte 1 and shift 6.
    int shift = 8 - depth - int(bit % 8);
    // Clears the pixel's old bits before setting the new ones, so a row can be rewritten. The
    // index itself is not masked: below depth 8, one of 1 << depth or more would spill into
    // neighbouring bits.
    row[bit / 8] = uint8_t((row[bit / 8] & ~(((1 << depth) - 1) << shift)) | indices[x] << shift);
  }
}

TBgr Pixel24(const BITMAPINFOHEADER* header, uint8_t* bits, int x, int y) {
  const uint8_t* p = BmpPixelAddress(header, bits, x, y);
  return {p[0], p[1], p[2]};
}

// A picture of the depth with its pixels zeroed.
TrecPicture MakePicture(int width, int height, int depth) {
  TrecPicture rec;
  RecPictureCreate(rec, {3, 4}, width, height, depth, false);
  std::memset(rec.pBits, 0, RecPictureImageSize(rec));
  return rec;
}

std::vector<uint8_t> RowBytes(const TrecPicture& rec, int y) {
  const uint8_t* row = BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y);
  return std::vector<uint8_t>(row, row + RecPictureStride(rec));
}

// Returns the message rather than a flag, so one comparison checks both that f threw and what it
// said. Exceptions of other types pass through to the test.
template <class F>
std::string UserErrorOf(F f) {
  try {
    f();
  } catch (const EUserError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ConvertTo24, OneBitTableAndSingleEntryRule) {
  // A count of 0 stands for the full two entries of a 1-bit table, so it must give the same
  // colours as 2; with a count of 1 both indices come out white, whatever the table holds.
  for (uint32_t clrUsed : {0u, 2u, 1u}) {
    TrecPicture src = MakePicture(10, 2, 1), dst;
    TPictureGuard g1(src), g2(dst);
    BmpColorTable(src.pBIHeader)[0] = {10, 20, 30, 0};
    BmpColorTable(src.pBIHeader)[1] = {40, 50, 60, 0};
    src.pBIHeader->biClrUsed = clrUsed;
    SetIndices(src, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    RecPictureConvertTo24(dst, src, false);
    TBgr zero = clrUsed == 1 ? TBgr{255, 255, 255} : TBgr{10, 20, 30};
    TBgr one = clrUsed == 1 ? TBgr{255, 255, 255} : TBgr{40, 50, 60};
    EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 0, 0), one) << clrUsed;
    EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 8, 0), zero) << clrUsed;
    EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 9, 0), one) << clrUsed;
    EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 5, 1), zero) << clrUsed;
    std::vector<uint8_t> row = RowBytes(dst, 0);
    // 10 pixels take 30 bytes, rounded up to 32 for four-byte rows; bytes 30 and 31 are the filler
    // and must be 0.
    EXPECT_EQ(row.size(), 32u);
    EXPECT_EQ(row[30], 0);
    EXPECT_EQ(row[31], 0);
    EXPECT_EQ(dst.ptOrigin, (TPoint{3, 4}));
  }
}

TEST(ConvertTo24, IndicesBeyondTheHeldTableAreBlack) {
  // A 4-bit picture whose header block holds only three table entries.
  TrecPicture src = MakePicture(3, 1, 4), dst;
  TPictureGuard g1(src), g2(dst);
  // The block ends right after entry 2, so a lookup of index 15 would read past its end; that
  // pixel must come out black instead. GPTR zeroes the block, so entries 0 and 1 are black too.
  auto* small = static_cast<BITMAPINFOHEADER*>(GlobalAllocV(GPTR, sizeof(BITMAPINFOHEADER) + 3 * 4));
  std::memcpy(small, src.pBIHeader, sizeof(BITMAPINFOHEADER));
  small->biClrUsed = 3;
  BmpColorTable(small)[2] = {1, 2, 3, 0};
  GlobalFreeV(src.pBIHeader);
  src.pBIHeader = small;
  SetIndices(src, 0, {2, 15, 2});
  RecPictureConvertTo24(dst, src, true);
  ASSERT_NE(dst.hBitmap, nullptr);
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 0, 0), (TBgr{1, 2, 3}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 1, 0), (TBgr{0, 0, 0}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 2, 0), (TBgr{1, 2, 3}));
  auto palette = BmpCreatePalette(small);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->entries.size(), 3u);
  // The palette entry starts with red, the table entry with blue, so {1, 2, 3} turns into {3, 2,
  // 1}.
  EXPECT_EQ(palette->entries[2], (TPaletteEntry{3, 2, 1, 0}));
}

TEST(ConvertTo24, EightBitThroughTable) {
  TrecPicture src = MakePicture(5, 3, 8), dst;
  TPictureGuard g1(src), g2(dst);
  BmpColorTable(src.pBIHeader)[7] = {70, 80, 90, 0};
  SetIndices(src, 2, {200, 7, 0, 255, 7});
  RecPictureConvertTo24(dst, src, false);
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 0, 2), (TBgr{200, 200, 200}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 1, 2), (TBgr{70, 80, 90}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 3, 2), (TBgr{255, 255, 255}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 4, 2), (TBgr{70, 80, 90}));
  EXPECT_EQ(RowBytes(dst, 2)[15], 0);
}

// Every width from 1 to 13 (whole groups of four pixels and every remainder) against the
// per-pixel rule, for the table and the 32-bit converters.
TEST(ConvertTo24, EveryRowLengthMatchesPixelRule) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  };
  for (int depth : {8, 32}) {
    for (int width = 1; width <= 13; ++width) {
      TrecPicture src = MakePicture(width, 3, depth), dst;
      TPictureGuard g1(src), g2(dst);
      if (depth == 8)
        for (int i = 0; i < 256; ++i) BmpColorTable(src.pBIHeader)[i] = {next(), next(), next(), 0};
      // Fills the row ends too, so source filler copied into the result would show up as a
      // non-zero byte in the check below.
      for (size_t i = 0; i < RecPictureImageSize(src); ++i) src.pBits[i] = next();
      RecPictureConvertTo24(dst, src, false);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = BmpPixelAddress(src.pBIHeader, src.pBits, x, y);
          RGBQUAD q = depth == 8 ? BmpColorTable(src.pBIHeader)[p[0]] : RGBQUAD{p[0], p[1], p[2], 0};
          TBgr expected{q.rgbBlue, q.rgbGreen, q.rgbRed};
          ASSERT_EQ(Pixel24(dst.pBIHeader, dst.pBits, x, y), expected) << depth << " " << width << " " << x;
        }
        std::vector<uint8_t> row = RowBytes(dst, y);
        for (size_t i = 3 * size_t(width); i < row.size(); ++i) ASSERT_EQ(row[i], 0) << width;
      }
    }
  }
}

TEST(ConvertTo24, SixteenBitMasks) {
  struct Case {
    uint32_t compression;
    uint32_t masks[3];
    uint16_t pixel;
    TBgr expected;
  };
  // With BI_BITFIELDS and 5-6-5 masks, 0x07E0 is six green bits, 63 << 2 = 252. Under BI_RGB the
  // masks are ignored and the pixel reads as 5-5-5: red 1 << 3 = 8, green 31 << 3 = 248. A red
  // mask of 0 or 0x10000, with no bit in the low 16, gives that same result, while 0xFFFF00 still
  // works through its low part 0xFF00 and yields 0xAB.
  const Case cases[] = {
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 252, 0}},
      {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xF81F, {248, 0, 248}},
      {BI_RGB, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 248, 8}},
      {BI_BITFIELDS, {0, 0x07E0, 0x001F}, 0x07E0, {0, 248, 8}},
      {BI_BITFIELDS, {0x10000, 0x07E0, 0x001F}, 0x07E0, {0, 248, 8}},
      {BI_BITFIELDS, {0xF000, 0x0F00, 0x000F}, 0x1F2F, {0xF0, 0xF0, 0x10}},
      {BI_BITFIELDS, {0xFFFF00, 0x00FF, 0x0080}, 0xABCD, {0x80, 0xCD, 0xAB}},
  };
  for (const Case& c : cases) {
    TrecPicture src = MakePicture(2, 1, 16), dst;
    TPictureGuard g1(src), g2(dst);
    src.pBIHeader->biCompression = c.compression;
    std::memcpy(src.pBIHeader + 1, c.masks, sizeof c.masks);
    std::memcpy(src.pBits + 2, &c.pixel, 2);
    RecPictureConvertTo24(dst, src, false);
    EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 1, 0), c.expected) << std::hex << c.pixel << " " << c.masks[0];
  }
  TrecPicture eight = MakePicture(2, 1, 8);
  TPictureGuard guard(eight);
  uint8_t out[8];
  EXPECT_EQ(UserErrorOf([&] { BmpConv16to24(eight.pBIHeader, eight.pBits, out); }),
            "BmpConv16to24: (biBitCount <> 16)");
}

TEST(ConvertTo24, ThirtyTwoBitDropsFourthByte) {
  TrecPicture src = MakePicture(2, 2, 32), dst;
  TPictureGuard g1(src), g2(dst);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(BmpPixelAddress(src.pBIHeader, src.pBits, 0, 1), bytes, 8);
  RecPictureConvertTo24(dst, src, false);
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 0, 1), (TBgr{1, 2, 3}));
  EXPECT_EQ(Pixel24(dst.pBIHeader, dst.pBits, 1, 1), (TBgr{5, 6, 7}));
  EXPECT_EQ(RowBytes(dst, 1), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7, 0, 0}));
}

// Neither record gets a guard, because after the call both name the same blocks and one
// RecPictureFree must release them once. Repeating the call, or passing src as its own target,
// must leave those blocks alive.
TEST(RecPictureConvertTo24, TwentyFourBitSourceIsShared) {
  TrecPicture src = MakePicture(2, 2, 24), dst = MakePicture(1, 1, 8);
  RecPictureConvertTo24(dst, src, false);
  EXPECT_EQ(dst.pBIHeader, src.pBIHeader);
  EXPECT_EQ(dst.pBits, src.pBits);
  RecPictureConvertTo24(dst, src, false);
  RecPictureConvertTo24(src, src, false);
  EXPECT_EQ(src.pBits, dst.pBits);
  RecPictureFree(src);
}

TEST(RecPictureConvertTo24, RefusesOtherDepthsAndKeepsTarget) {
  TrecPicture src = MakePicture(2, 2, 2), dst = MakePicture(1, 1, 24);
  TPictureGuard g1(src), g2(dst);
  BITMAPINFOHEADER* before = dst.pBIHeader;
  EXPECT_EQ(UserErrorOf([&] { RecPictureConvertTo24(dst, src, false); }),
            "RecPictureConvertTo24: Not Supprot Format:2");
  EXPECT_EQ(dst.pBIHeader, before);
  TrecPicture empty;
  EXPECT_EQ(UserErrorOf([&] { RecPictureConvertTo24(dst, empty, false); }),
            "RecPictureConvertTo24: Not Supprot Format:0");
}

TEST(ConvBmpTo24, InPlaceForIndexDepthsOnly) {
  TrecPicture rec = MakePicture(3, 2, 8);
  TPictureGuard guard(rec);
  SetIndices(rec, 0, {9, 8, 7});
  ConvBmpTo24(rec.pBIHeader, rec.pBits);
  EXPECT_EQ(rec.pBIHeader->biBitCount, 24);
  // Three pixels are 9 bytes, 12 with filler, times 2 rows = 24. The header block keeps 1064
  // bytes, 40 for the header and 256 * 4 for a full table, even though 24-bit pixels need no
  // table.
  EXPECT_EQ(rec.pBIHeader->biSizeImage, 24u);
  EXPECT_EQ(GlobalSizeV(rec.pBits), 24u);
  EXPECT_EQ(GlobalSizeV(rec.pBIHeader), 1064u);
  EXPECT_EQ(Pixel24(rec.pBIHeader, rec.pBits, 2, 0), (TBgr{7, 7, 7}));
  // These depths pass through unchanged and without an error, so a caller must look at biBitCount
  // afterwards and not assume 24.
  for (int depth : {16, 32, 24}) {
    TrecPicture other = MakePicture(3, 2, depth);
    TPictureGuard g(other);
    uint8_t* bits = other.pBits;
    ConvBmpTo24(other.pBIHeader, other.pBits);
    EXPECT_EQ(other.pBits, bits);
    EXPECT_EQ(other.pBIHeader->biBitCount, depth);
  }
}

TEST(ConvBmpTo24, FailureLeavesOldBlock) {
  // A header whose 24-bit image would not fit the 32-bit size field: refused before any change.
  TrecPicture rec = MakePicture(4, 1, 8);
  TPictureGuard guard(rec);
  // One row of 3 * 2^30 bytes would still fit in 32 bits; the second row takes the total to
  // 6442450944, past 4294967295.
  rec.pBIHeader->biWidth = 1 << 30;
  rec.pBIHeader->biHeight = 2;
  uint8_t* bits = rec.pBits;
  EXPECT_EQ(UserErrorOf([&] { ConvBmpTo24(rec.pBIHeader, rec.pBits); }), "メモリが足りません");
  EXPECT_EQ(rec.pBits, bits);
  EXPECT_EQ(rec.pBIHeader->biBitCount, 8);
  rec.pBIHeader->biWidth = 4;
  rec.pBIHeader->biHeight = 1;
}

TEST(ConvBmpTo8, UnpacksOneAndFourBits) {
  struct Case {
    int depth;
    std::vector<int> indices;
  };
  for (const Case& c : {Case{1, {1, 0, 1, 1, 0, 0, 0, 0, 1}}, Case{4, {15, 0, 7, 3, 9}}}) {
    TrecPicture rec = MakePicture(int(c.indices.size()), 2, c.depth);
    TPictureGuard guard(rec);
    SetIndices(rec, 1, c.indices);
    ConvBmpTo8(rec.pBIHeader, rec.pBits);
    EXPECT_EQ(rec.pBIHeader->biBitCount, 8);
    // The colour count is set to the source depth's full table, 2 or 16, because with 8 bits a
    // count of 0 would mean 256.
    EXPECT_EQ(rec.pBIHeader->biClrUsed, 1u << c.depth);
    EXPECT_EQ(rec.pBIHeader->biSizeImage, GlobalSizeV(rec.pBits));
    std::vector<uint8_t> row = RowBytes(rec, 1);
    std::vector<uint8_t> expected(c.indices.begin(), c.indices.end());
    expected.resize(row.size(), 0);
    EXPECT_EQ(row, expected) << c.depth;
  }
}

TEST(ConvBmpPacking, PackedRows) {
  using B = std::vector<uint8_t>;
  struct Case {
    void (*pack)(BITMAPINFOHEADER*&, uint8_t*&);
    int depth;
    std::vector<int> indices;
    B row;
  };
  // An index too wide for the depth loses its high bits, as 17 and 31 become 1 and 15, packed as
  // 0x1F. For two bits, 1, 2, 3, 0 make 01 10 11 00 = 0x6C. Seventeen such pixels need 34 bits, so
  // 5 bytes, and the row grows to 8.
  const Case cases[] = {
      {ConvBmpTo1, 1, {0, 3, 0, 0, 0, 0, 0, 1, 7}, B{0x41, 0x80, 0, 0}},
      {ConvBmpTo2, 2, {1, 2, 3, 0, 1}, B{0x6C, 0x40, 0, 0}},
      {ConvBmpTo2, 2, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}, B{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}},
      {ConvBmpTo4, 4, {1, 2, 15, 4, 9}, B{0x12, 0xF4, 0x90, 0}},
      {ConvBmpTo4, 4, {17, 31}, B{0x1F, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TrecPicture rec = MakePicture(int(c.indices.size()), 1, 8);
    TPictureGuard guard(rec);
    rec.pBIHeader->biCompression = BI_RLE8;
    rec.pBIHeader->biClrUsed = 5;
    // Filler bytes after the last pixel do not reach the packed row.
    std::memset(rec.pBits, 0xEE, RecPictureStride(rec));
    SetIndices(rec, 0, c.indices);
    c.pack(rec.pBIHeader, rec.pBits);
    EXPECT_EQ(rec.pBIHeader->biBitCount, c.depth);
    EXPECT_EQ(rec.pBIHeader->biCompression, BI_RGB);
    EXPECT_EQ(rec.pBIHeader->biClrUsed, 5u);
    EXPECT_EQ(rec.pBIHeader->biSizeImage, c.row.size());
    EXPECT_EQ(GlobalSizeV(rec.pBIHeader), 1064u);
    EXPECT_EQ(RowBytes(rec, 0), c.row) << c.depth << " " << c.indices.size();
  }
}

TEST(ConvBmpPacking, OtherDepthsAndRefusals) {
  TrecPicture one = MakePicture(4, 1, 1), full = MakePicture(4, 1, 24);
  TPictureGuard g1(one), g2(full);
  // ConvBmpTo4 refuses a 1-bit picture with an error, whereas the calls to ConvBmpTo1 and
  // ConvBmpTo2 below return quietly and leave their picture as it was.
  EXPECT_EQ(UserErrorOf([&] { ConvBmpTo4(one.pBIHeader, one.pBits); }), "ConvBmpTo4: Illegal BitCount");
  uint8_t* bits = full.pBits;
  ConvBmpTo1(full.pBIHeader, full.pBits);
  ConvBmpTo2(full.pBIHeader, full.pBits);
  ConvBmpTo2(one.pBIHeader, one.pBits);
  EXPECT_EQ(full.pBits, bits);
  EXPECT_EQ(full.pBIHeader->biBitCount, 24);
  EXPECT_EQ(one.pBIHeader->biBitCount, 1);
}

TEST(BmpCreatePalette, CountsAndEntries) {
  struct Case {
    int depth;
    uint32_t clrUsed;
    size_t entries;
  };
  // A count of 0 means the full table for the depth, 256, 16 or 2 entries, and no palette at 24
  // bits. A non-zero count is used as it is, even at 24 bits, but 257 is more than a table can
  // hold and gives null.
  for (Case c : {Case{8, 0, 256}, Case{8, 3, 3}, Case{4, 0, 16}, Case{1, 0, 2}, Case{24, 0, 0}, Case{8, 257, 0},
                 Case{24, 2, 2}}) {
    TrecPicture rec = MakePicture(1, 1, c.depth);
    TPictureGuard guard(rec);
    rec.pBIHeader->biClrUsed = c.clrUsed;
    auto palette = BmpCreatePalette(rec.pBIHeader);
    if (c.entries == 0) {
      EXPECT_EQ(palette, nullptr) << c.depth << " " << c.clrUsed;
      continue;
    }
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->palVersion, 0x300);
    EXPECT_EQ(palette->entries.size(), c.entries);
  }
  TrecPicture grey = MakePicture(1, 1, 8);
  TPictureGuard guard(grey);
  BmpColorTable(grey.pBIHeader)[5] = {1, 2, 3, 99};
  auto palette = BmpCreatePalette(grey.pBIHeader);
  EXPECT_EQ(palette->entries[5], (TPaletteEntry{3, 2, 1, 0}));
  EXPECT_EQ(palette->entries[200], (TPaletteEntry{200, 200, 200, 0}));
}

}  // namespace
