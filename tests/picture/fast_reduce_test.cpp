/*
 * Checks the fast 24-bit reductions to 8 and 4 bits per pixel, first against the plain model on
 * random pictures and then on tiny pictures whose results can be worked out by hand. Most tests go
 * through the fixture's EngineFastReduce, which gives back palette, indices and colour count. The
 * last two call the converters directly, to check the error for a wrong source depth and the route
 * through ConvBmpTo8 and ConvBmpTo4.
 */
#include "picture/fast_reduce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "picture/conversion.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"
#include "reduction_fixture.h"

namespace {

TEST(FastReduce, MatchesThePlainModel) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    int w = 1 + int(rng() % 41), h = 1 + int(rng() % 23);
    TRefPicture pic = round % 4 == 3 ? PhotoLikePicture(w, h, static_cast<uint32_t>(rng())) : RandomPicture(rng, w, h, int(rng() % 400));
    for (int depth : {8, 4}) {
      TRefResult want = RefFastReduce(pic, depth), got = EngineFastReduce(pic, depth);
      ASSERT_EQ(want.clrUsed, got.clrUsed) << round;
      // 1024 bytes are all 256 entries of 4 bytes, so at depth 4 too the entries beyond clrUsed
      // must match the model.
      ASSERT_EQ(std::memcmp(want.palette.data(), got.palette.data(), 1024), 0) << round << " " << depth;
      ASSERT_EQ(want.indices, got.indices) << round << " " << depth;
    }
  }
}

// Three colours in three cells stay exactly themselves.
TEST(FastReduce, ThreeCellsKeepTheirColours) {
  TRefPicture pic;
  pic.width = 3;
  pic.height = 2;
  // Bytes run blue, green, red: 0, 0, 255 is red, and 200, 100, 50 becomes 0x3264C8 in the list
  // below. Both rows are the same.
  pic.bgr = {0, 0, 255, 0, 255, 0, 200, 100, 50, 0, 0, 255, 0, 255, 0, 200, 100, 50};
  for (int depth : {8, 4}) {
    TRefResult r = EngineFastReduce(pic, depth);
    ASSERT_EQ(r.clrUsed, 3);
    std::vector<uint32_t> got;
    for (int i = 0; i < 3; ++i)
      got.push_back(uint32_t(r.palette[i].rgbRed) << 16 | uint32_t(r.palette[i].rgbGreen) << 8 | r.palette[i].rgbBlue);
    // Sorted because the test does not fix the order of the palette entries.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{0x00FF00, 0x3264C8, 0xFF0000})) << depth;
    for (size_t i = 0; i < 6; ++i) {
      const RGBQUAD& q = r.palette[r.indices[i]];
      // Blue and red are enough to tell these three colours apart, so green is not compared.
      EXPECT_EQ(q.rgbBlue, pic.bgr[3 * i]);
      EXPECT_EQ(q.rgbRed, pic.bgr[3 * i + 2]);
    }
  }
}

// A 3-pixel row packs into 2 bytes: the third pixel in the high nibble of the second, 0 below it.
TEST(FastReduce, SixteenColoursPackThreePixelRows) {
  TRefPicture pic;
  pic.width = 3;
  pic.height = 1;
  pic.bgr = {0, 0, 0, 255, 255, 255, 0, 0, 255};
  std::vector<uint8_t> row;
  TRefResult r = EngineFastReduce(pic, 4, &row);
  // Three 4-bit pixels need 12 bits, so 2 bytes, and rows are padded to a multiple of 4.
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], uint8_t(r.indices[0] << 4 | r.indices[1]));
  EXPECT_EQ(row[1], uint8_t(r.indices[2] << 4));
  EXPECT_EQ(row[2], 0);
  EXPECT_EQ(row[3], 0);
  EXPECT_NE(r.indices[0], r.indices[1]);
  EXPECT_NE(r.indices[1], r.indices[2]);
}

TEST(FastReduce, RefusesOtherDepths) {
  for (int depth : {8, 4}) {
    TrecPicture rec;
    TPictureGuard guard(rec);
    // An 8-bit source must be refused by both converters, even by the one that produces 8 bits.
    RecPictureCreate(rec, {}, 2, 2, 8, false);
    try {
      if (depth == 8)
        BmpConv24to8C(rec.pBIHeader, rec.pBits);
      else
        BmpConv24to4B(rec.pBIHeader, rec.pBits);
      ADD_FAILURE();
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), depth == 8 ? "BmpConv24to8C/ConvertTo8BitRGB: pBInfo^.biBitCount <> 24"
                                        : "BmpConv24to4B/ConvertTo8BitRGB: pBInfo^.biBitCount <> 24");
    }
  }
}

}  // namespace

namespace {

// The in-place depth conversions reduce 24-bit pictures through the fast reductions.
TEST(FastReduce, ConversionsOfTwentyFourBitPictures) {
  TRefPicture pic = PhotoLikePicture(21, 13, 9);
  for (int depth : {8, 4}) {
    TRefResult want = EngineFastReduce(pic, depth);
    TEnginePicture e(pic);
    if (depth == 8)
      ConvBmpTo8(e.picture.pBIHeader, e.picture.pBits);
    else
      ConvBmpTo4(e.picture.pBIHeader, e.picture.pBits);
    EXPECT_EQ(e.picture.pBIHeader->biBitCount, depth);
    EXPECT_EQ(int(e.picture.pBIHeader->biClrUsed), want.clrUsed);
    EXPECT_EQ(std::memcmp(BmpColorTable(e.picture.pBIHeader), want.palette.data(), 1024), 0);
    const uint8_t* row = BmpPixelAddress(e.picture.pBIHeader, e.picture.pBits, 0, 0);
    // The second pixel is the second byte at 8 bits, but the low nibble of the first byte at 4
    // bits.
    EXPECT_EQ(depth == 8 ? row[1] : (row[0] & 15), want.indices[1]);
  }
}

}  // namespace
