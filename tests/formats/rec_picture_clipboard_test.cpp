/*
 * Builds BMP files in memory, turns them into packed-DIB blocks and checks what the clipboard load
 * makes of them and what the save writes. Most cases go from a file through a block into a
 * picture, whose header, table and raw rows are then compared byte by byte. Damaged input goes
 * through a helper that turns the thrown error into text. The last case runs the other way: it
 * saves a picture, loads the block back and inspects both.
 */
#include "formats/rec_picture_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/bmp_builder.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

// Owns a packed-DIB block for a test.
struct TBlock {
  explicit TBlock(const std::vector<uint8_t>& file) : p(MakePackedDib(file)) {}
  ~TBlock() { GlobalFreeV(p); }
  void* p;
};

// Returns the text of the EUserError the load throws, or "" when it succeeds; an exception of
// another type escapes and fails the test.
std::string LoadError(const std::vector<uint8_t>& file, unsigned format = CF_DIB) {
  TBlock block(file);
  TrecPicture rec;
  TPictureGuard guard(rec);
  try {
    RecPictureLoadFromClipboardFormat(rec, format, block.p, true);
  } catch (const EUserError& e) {
    return e.what();
  }
  return "";
}

// Copies the rows as stored, bottom row first and padding included, so expected values must list
// the padding bytes too.
std::vector<uint8_t> Rows(const TrecPicture& rec) { return {rec.pBits, rec.pBits + RecPictureImageSize(rec)}; }

TEST(RecPictureLoadFromClipboardFormat, BadParametersAreRefused) {
  const std::vector<uint8_t> file = MakeBmp(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0});
  // The block itself is well formed, so the refusal comes from the format number alone.
  EXPECT_EQ(LoadError(file, 1), "RecPictureLoadFromClipboardFormat: Invalid Param");
  TrecPicture rec;
  EXPECT_THROW(RecPictureLoadFromClipboardFormat(rec, CF_DIB, nullptr, false), EUserError);
}

// What many programs put on the clipboard: V4 and V5 headers, read into the 40-byte form.
TEST(RecPictureLoadFromClipboardFormat, V4AndV5HeadersAreReadAsTheFortyByteForm) {
  for (uint32_t headerSize : {108u, 124u}) {
    TrecPicture rec;
    TPictureGuard guard(rec);
    TBlock rgb(Widened(MakeBmp(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0}), headerSize, {}));
    RecPictureLoadFromClipboardFormat(rec, CF_DIB, rgb.p, true);
    ASSERT_FALSE(RecPictureIsEmpty(rec)) << headerSize;
    EXPECT_EQ(rec.pBIHeader->biSize, 40u);
    EXPECT_EQ(Rows(rec), (std::vector<uint8_t>{1, 2, 3, 0}));
    const std::vector<uint32_t> masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // Blue comes first in memory: 10, 20, 30, 255 is the pixel 0xFF1E140A, which these masks split
    // into red 30, green 20, blue 10 and alpha 255.
    TBlock argb(Widened(MakeBmp(1, 1, 32, BI_BITFIELDS, {}, {10, 20, 30, 255}), headerSize, masks));
    RecPictureLoadFromClipboardFormat(rec, CF_DIB, argb.p, false);
    ASSERT_FALSE(RecPictureIsEmpty(rec)) << headerSize;
    EXPECT_EQ(rec.pBIHeader->biSize, 40u);
    EXPECT_EQ(RecPictureWidth(rec), 1);
  }
}

TEST(RecPictureLoadFromClipboardFormat, FullTableAndMasksWithAndWithoutSection) {
  std::vector<uint32_t> grey(256);
  for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101;
  const std::vector<uint8_t> eight = MakeBmp(2, 1, 8, BI_RGB, grey, {200, 7, 0, 0});
  // The masks are 5-6-5, and the bytes E0 07 form 0x07E0, a full green pixel.
  const std::vector<uint8_t> sixteen = MakeBmp(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0});
  for (bool section : {false, true}) {
    TrecPicture rec;
    TPictureGuard guard(rec);
    TBlock a(eight);
    RecPictureLoadFromClipboardFormat(rec, CF_DIB, a.p, section);
    EXPECT_EQ(rec.hBitmap != nullptr, section);
    EXPECT_EQ(BmpColorTable(rec.pBIHeader)[200].rgbGreen, 200);
    EXPECT_EQ(Rows(rec), (std::vector<uint8_t>{200, 7, 0, 0}));
    TBlock b(sixteen);
    RecPictureLoadFromClipboardFormat(rec, CF_BITMAP, b.p, section);
    EXPECT_EQ(RecPictureBitCount(rec), 16);
    // The three masks follow the 40-byte header where a colour table would be, so index 1 is the
    // green one.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(rec.pBIHeader + 1)[1], 0x07E0u);
    EXPECT_EQ(rec.ptOrigin, (TPoint{0, 0}));
  }
}

TEST(RecPictureLoadFromClipboardFormat, TopDownAndRunLengthBlocksAreConverted) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  // A negative height means the top row is stored first; the loaded picture has height 2 and the
  // rows swapped.
  TBlock topDown(MakeBmp(1, -2, 24, BI_RGB, {}, {1, 1, 1, 0, 2, 2, 2, 0}));
  RecPictureLoadFromClipboardFormat(rec, CF_DIB, topDown.p, true);
  EXPECT_EQ(RecPictureHeight(rec), 2);
  EXPECT_EQ(Rows(rec), (std::vector<uint8_t>{2, 2, 2, 0, 1, 1, 1, 0}));
  // The pair 2, 5 is a run of two pixels of index 5, and 0, 1 ends the bitmap. The third pixel is
  // never written and must come out as 0; the fourth byte is padding.
  TBlock rle(MakeBmp(3, 1, 8, BI_RLE8, std::vector<uint32_t>(256), {2, 5, 0, 1}));
  RecPictureLoadFromClipboardFormat(rec, CF_DIB, rle.p, false);
  EXPECT_EQ(rec.pBIHeader->biCompression, BI_RGB);
  EXPECT_EQ(Rows(rec), (std::vector<uint8_t>{5, 5, 0, 0}));
}

TEST(RecPictureLoadFromClipboardFormat, ShortBlocksAreRefused) {
  // Rows of 4 pixels take 12 bytes, so 48 are needed and 20 are given.
  std::vector<uint8_t> pixelsCut = MakeBmp(4, 4, 24, BI_RGB, {}, std::vector<uint8_t>(20));
  EXPECT_EQ(LoadError(pixelsCut), "RecPictureLoadFromClipboardFormat: pixel data truncated");
  std::vector<uint8_t> tableCut = MakeBmp(1, 1, 8, BI_RGB, std::vector<uint32_t>(10), {}, 0);
  EXPECT_EQ(LoadError(tableCut), "RecPictureLoadFromClipboardFormat: BMP header incomplete");
  // These 40 bytes hold the 14-byte file header and only 26 bytes of the info header.
  EXPECT_EQ(LoadError(std::vector<uint8_t>(pixelsCut.begin(), pixelsCut.begin() + 40)),
            "RecPictureLoadFromClipboardFormat: BMP header incomplete");
}

TEST(RecPictureSaveToClipboardFormat, HeaderUsedTableAndCleanRows) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {3, 4}, 3, 2, 8, false);
  rec.pBIHeader->biClrUsed = 2;
  BmpColorTable(rec.pBIHeader)[1] = {9, 8, 7, 128};  // an opacity, which a DIB's table does not carry
  std::memset(rec.pBits, 1, RecPictureImageSize(rec));  // padding bytes included
  unsigned format = 0;
  void* block = nullptr;
  RecPictureSaveToClipboardFormat(rec, format, block);
  TrecPicture back;
  TPictureGuard g2(back);
  RecPictureLoadFromClipboardFormat(back, format, block, false);
  EXPECT_EQ(format, CF_DIB);
  // 40 bytes of header, two table entries of 4 bytes and two rows of 3 pixels padded to 4.
  ASSERT_EQ(GlobalSizeV(block), 40u + 8 + 8);
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  // Entry 1 starts at 40 + 4; its fourth byte, 128 in the picture, must be saved as 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 44, bytes + 48), (std::vector<uint8_t>{9, 8, 7, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes + 48, bytes + 56), (std::vector<uint8_t>{1, 1, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(back.pBIHeader->biClrUsed, 2u);
  EXPECT_EQ(BmpColorTable(back.pBIHeader)[1].rgbRed, 7);
  // The block is still the caller's after both the save and the load, so it is freed here, once
  // its bytes have been compared.
  GlobalFreeV(block);
}

}  // namespace
