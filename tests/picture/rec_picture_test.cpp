#include "picture/rec_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

TEST(RecPictureCreate, FreshHeadersByDepth) {
  struct Case { int depth; size_t headerSize; uint32_t compression; };
  // The header is 40 bytes plus what follows it: a table of 2, 16 or 256 four-byte entries (48,
  // 104, 1064) or, at 16 and 32 bits, three four-byte masks (52).
  for (Case c : {Case{1, 48, BI_RGB}, Case{4, 104, BI_RGB}, Case{8, 1064, BI_RGB}, Case{16, 52, BI_BITFIELDS},
                 Case{24, 40, BI_RGB}, Case{32, 52, BI_BITFIELDS}}) {
    TrecPicture rec;
    TPictureGuard guard(rec);
    RecPictureCreate(rec, {5, 6}, 3, 2, c.depth, c.depth == 24);
    EXPECT_EQ(GlobalSizeV(rec.pBIHeader), c.headerSize) << c.depth;
    EXPECT_EQ(rec.pBIHeader->biCompression, c.compression) << c.depth;
    EXPECT_EQ(rec.pBIHeader->biSizeImage, BmpRowStride(3, c.depth) * 2) << c.depth;
    EXPECT_EQ(rec.ptOrigin, (TPoint{5, 6}));
  }
}

TEST(RecPictureCreate, EightBitGreyRampAndSixteenBitMasks) {
  TrecPicture grey, high;
  TPictureGuard g1(grey), g2(high);
  RecPictureCreate(grey, {}, 2, 2, 8, false);
  const RGBQUAD* table = BmpColorTable(grey.pBIHeader);
  EXPECT_EQ(table[200].rgbRed, 200);
  EXPECT_EQ(table[200].rgbBlue, 200);
  RecPictureCreate(high, {}, 2, 2, 16, false);
  const uint32_t* masks = reinterpret_cast<const uint32_t*>(high.pBIHeader + 1);
  EXPECT_EQ(masks[0], 0x7C00u);
  EXPECT_EQ(masks[1], 0x03E0u);
  EXPECT_EQ(masks[2], 0x001Fu);
}

TEST(RecPictureCreate, SameShapeKeepsPixelsAndMovesOrigin) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 4, 4, 24, false);
  rec.pBits[0] = 77;
  uint8_t* bits = rec.pBits;
  // With the same size and depth the buffer is kept along with its old pixels, so a caller that
  // needs a cleared picture must clear it.
  RecPictureCreate(rec, {9, 9}, 4, 4, 24, false);
  EXPECT_EQ(rec.pBits, bits);
  EXPECT_EQ(rec.pBits[0], 77);
  EXPECT_EQ(rec.ptOrigin, (TPoint{9, 9}));
}

// A zeroed picture is all 0 whatever the old picture of the record held, small or large (a large
// block is mapped from the system): written, copied, replaced and freed like any other block.
TEST(RecPictureCreate, ZeroedPicturesStartAtZeroAtEverySize) {
  for (int width : {5, 3000}) {
    SCOPED_TRACE(width);
    TrecPicture rec;
    TPictureGuard guard(rec);
    RecPictureCreate(rec, {}, width, 400, 8, false);
    std::memset(rec.pBits, 0xAB, RecPictureImageSize(rec));
    RecPictureCreateZeroed(rec, {2, 3}, width, 400, 8);
    EXPECT_EQ(rec.ptOrigin, (TPoint{2, 3}));
    EXPECT_EQ(rec.pBIHeader->biBitCount, 8);
    const size_t size = RecPictureImageSize(rec);
    EXPECT_EQ(GlobalSizeV(rec.pBits), size);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(rec.pBits[i], 0) << i;
    rec.pBits[size - 1] = 9;
    uint8_t* copy = SubCopyHandle(rec.pBits);
    EXPECT_EQ(copy[size - 1], 9);
    GlobalFreeV(copy);
    uint8_t* bits = rec.pBits;
    GlobalReAllocV(rec.pBits, size - 1);
    EXPECT_EQ(rec.pBits, bits);
    GlobalReAllocV(rec.pBits, size + 1);
    EXPECT_EQ(GlobalSizeV(rec.pBits), size + 1);
  }
}

TEST(RecPictureCreate, RejectsBadSizes) {
  TrecPicture rec;
  try {
    RecPictureCreate(rec, {}, 0, 1, 24, false);
    FAIL();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "RecPictureCreate(): (iWidth  <= 0)");
  }
  try {
    RecPictureCreate(rec, {}, 1, -1, 24, false);
    FAIL();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "RecPictureCreate(): (iHeight <= 0)");
  }
  EXPECT_TRUE(RecPictureIsEmpty(rec));
}

TEST(RecPictureAddress, TopRowStoredLastAndWrapping) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {10, 20}, 3, 2, 24, false);
  // Rows are stored bottom up and padded to 4 bytes: 9 bytes of pixels take 12, and the top row
  // comes after the bottom one.
  EXPECT_EQ(RecPicturePixelAddress(rec, 10, 20) - rec.pBits, 12);
  EXPECT_EQ(RecPicturePixelAddress(rec, 13, 20), nullptr);
  size_t stride = 0;
  uint8_t* address = nullptr;
  // A point one left of and above the picture wraps to the last column and row: (9 - 10) mod 3 = 2
  // gives x = 12, (19 - 20) mod 2 = 1 gives y = 21.
  RecPictureWrapAddress(rec, {9, 19}, stride, address);
  EXPECT_EQ(stride, 12u);
  EXPECT_EQ(address, RecPicturePixelAddress(rec, 12, 21));
}

TEST(RecPictureCopy, IndependentCopyWithSection) {
  TrecPicture src, dst;
  TPictureGuard g1(src), g2(dst);
  RecPictureCreate(src, {1, 2}, 5, 3, 8, false);
  // This fills the row padding too (5 pixels in 8 bytes), so the comparison below covers whole
  // stored rows.
  for (size_t i = 0; i < RecPictureImageSize(src); ++i) src.pBits[i] = uint8_t(i);
  BmpColorTable(src.pBIHeader)[3] = {1, 2, 3, 0};
  RecPictureCopy(dst, src, true);
  ASSERT_NE(dst.hBitmap, nullptr);
  EXPECT_NE(dst.pBits, src.pBits);
  EXPECT_EQ(0, memcmp(dst.pBits, src.pBits, RecPictureImageSize(src)));
  EXPECT_EQ(BmpColorTable(dst.pBIHeader)[3].rgbRed, 3);
  EXPECT_EQ(dst.ptOrigin, src.ptOrigin);
  RecPictureMakeSection(src);
  EXPECT_NE(src.hBitmap, nullptr);
  EXPECT_EQ(src.pBits[7], 7);
}

TEST(EUserError, PrefixesTheHandledException) {
  try {
    try {
      throw EUserError("a");
    } catch (...) {
      throw EUserError("b");
    }
  } catch (const EUserError& e) {
    // The handled exception's message comes first, then a colon, eight characters, a line break
    // and the new message: 13 characters here.
    std::string m = e.what();
    ASSERT_EQ(m.size(), 2 + 8 + 2 + 1);
    EXPECT_EQ(m.substr(0, 2), "a:");
    EXPECT_EQ(m.substr(10), "\r\nb");
    EXPECT_NE(m.substr(2, 8), "00000000");
  }
  try {
    try {
      throw std::runtime_error("x");
    } catch (...) {
      throw EUserError("y");
    }
  } catch (const EUserError& e) {
    // A handled exception of another type gets eight zeros in that place.
    EXPECT_STREQ(e.what(), "x:00000000\r\ny");
  }
}

}  // namespace
