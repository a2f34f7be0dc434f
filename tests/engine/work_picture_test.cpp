/*
 * Checks how MakeWorkPicture turns a loaded picture into a working picture of the requested size.
 * Loaded builds a source whose first two channels encode column and row, so expected values can be
 * worked out by hand. One test covers sizes, reduction and enlargement; the other demands
 * identical pixel bytes when the size stays the same.
 */
#include "engine/work_picture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TrecPicture Loaded(int w, int h, TPoint origin) {
  TrecPicture rec;
  RecPictureCreate(rec, origin, w, h, 24, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels are addressed in the picture's own coordinates, so the origin is added: with {3, 5}
      // the first pixel lies at (3, 5).
      uint8_t* p = RecPicturePixelAddress(rec, origin.X + x, origin.Y + y);
      p[0] = uint8_t(10 * x), p[1] = uint8_t(10 * y), p[2] = 7;
    }
  return rec;
}

TEST(MakeWorkPicture, ResamplesTheWholePictureToTheSettingsSize) {
  TrecPicture loaded = Loaded(6, 4, {3, 5}), work;
  TPictureGuard gl(loaded), gw(work);
  struct Case { TSizeSetting size; int w, h; };
  for (const Case& c : {Case{{}, 6, 4}, Case{{5000, 5000, 0, 1, 2}, 3, 2}, Case{{2500, 10000, 0, 1, 2}, 2, 4},
                        Case{{1, 1, 0, 1, 2}, 1, 1}, Case{{12, 8, 1, 1, 2}, 12, 8}}) {
    MakeWorkPicture(work, loaded, c.size);
    EXPECT_EQ(RecPictureWidth(work), c.w);
    EXPECT_EQ(RecPictureHeight(work), c.h);
    EXPECT_EQ(work.ptOrigin, (TPoint{0, 0}));
    EXPECT_NE(work.hBitmap, nullptr);
  }
  // 6 × 4 → 3 × 2 high: 2 × 2 block means; low: the blocks' top-left pixels.
  MakeWorkPicture(work, loaded, {5000, 5000, 0, 1, 2});
  // Pixel (2, 1) stands for source columns 4 and 5 and rows 2 and 3: (40 + 50) / 2 = 45 and (20 +
  // 30) / 2 = 25.
  const uint8_t* p = RecPicturePixelAddress(work, 2, 1);
  EXPECT_EQ(p[0], 45);
  EXPECT_EQ(p[1], 25);
  EXPECT_EQ(p[2], 7);
  MakeWorkPicture(work, loaded, {5000, 5000, 0, 0, 2});
  p = RecPicturePixelAddress(work, 2, 1);
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[1], 20);
  // Corner-aligned enlargement by pixels: the last column is the source's last.
  MakeWorkPicture(work, loaded, {11, 4, 1, 1, 0});
  // Ten steps span five source columns, so column 1 falls at 0.5 and takes column 0 unblended.
  EXPECT_EQ(RecPicturePixelAddress(work, 10, 0)[0], 50);
  EXPECT_EQ(RecPicturePixelAddress(work, 1, 0)[0], 0);
}

// At its own size the loaded picture serves as the working picture: resampling must then be the
// identity for every pair of qualities.
TEST(MakeWorkPicture, AtItsOwnSizeEveryQualityIsTheIdentity) {
  TrecPicture loaded = Loaded(7, 5, {0, 0}), work;
  TPictureGuard gl(loaded), gw(work);
  for (uint8_t reduce : {uint8_t{0}, uint8_t{1}})
    for (uint8_t expand : {uint8_t{0}, uint8_t{1}, uint8_t{2}})
      for (const TSizeSetting& size : {TSizeSetting{10000, 10000, 0, reduce, expand}, TSizeSetting{7, 5, 1, reduce, expand}}) {
        ASSERT_TRUE(KeepsOwnSize(loaded, size));
        MakeWorkPicture(work, loaded, size);
        // 7 pixels of 3 bytes make 21; row padding is not compared.
        for (int y = 0; y < 5; ++y)
          EXPECT_EQ(0, std::memcmp(RecPicturePixelAddress(work, 0, y), RecPicturePixelAddress(loaded, 0, y), 21))
              << int(reduce) << int(expand) << " row " << y;
      }
  EXPECT_FALSE(KeepsOwnSize(loaded, TSizeSetting{9000, 10000, 0, 1, 2}));
}

}  // namespace
