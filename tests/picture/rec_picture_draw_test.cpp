#include "picture/rec_picture_draw.h"

#include <gtest/gtest.h>

#include "platform/user_error.h"

namespace {

// A 24-bit picture whose pixel (x, y) has blue x, green y, red 7.
void MakeRamp(TrecPicture& rec, int w, int h, TPoint origin = {}) {
  RecPictureCreate(rec, origin, w, h, 24, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Addresses are asked for in picture coordinates, which start at the origin, while the
      // stored bytes count from 0: with origin (10, 10) the pixel at (11, 10) holds blue 1, green
      // 0.
      uint8_t* p = RecPicturePixelAddress(rec, origin.X + x, origin.Y + y);
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
    }
}

// TColorRef keeps red in its lowest byte, the reverse of the blue, green, red order in memory:
// Ramp(9, 0) is 0x090007.
TColorRef Ramp(int x, int y) { return 7 | (TColorRef(y) << 8) | (TColorRef(x) << 16); }

TEST(RecPictureStretchBlt, DestinationPixelShowsFloorOfScaledSource) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  MakeRamp(rec, 10, 10);
  TMemoryDC dc(20, 20);
  RecPictureStretchBlt(rec, dc, 0, 0, 20, 20, 0, 0, 10, 10, SRCCOPY, nullptr);
  EXPECT_EQ(dc.Pixel(0, 0), Ramp(0, 0));
  EXPECT_EQ(dc.Pixel(1, 0), Ramp(0, 0));
  EXPECT_EQ(dc.Pixel(18, 0), Ramp(9, 0));
  EXPECT_EQ(dc.Pixel(19, 19), Ramp(9, 9));
  struct Case { int wSrc, hSrc, wDst, hDst; };
  // Uneven ratios tell floor from rounding: 7 columns onto 3 give 2 · 7 / 3 = 4 for the last one,
  // where rounding would give 5.
  for (Case c : {Case{7, 3, 3, 7}, Case{3, 7, 13, 5}, Case{10, 10, 1, 1}}) {
    TMemoryDC out(c.wDst, c.hDst);
    RecPictureStretchBlt(rec, out, 0, 0, c.wDst, c.hDst, 0, 0, c.wSrc, c.hSrc, SRCCOPY, nullptr);
    for (int y = 0; y < c.hDst; ++y)
      for (int x = 0; x < c.wDst; ++x)
        EXPECT_EQ(out.Pixel(x, y), Ramp(x * c.wSrc / c.wDst, y * c.hSrc / c.hDst)) << x << "," << y;
  }
}

// A palette whose entries carry their opacity shows them over its invisible entry's colour; a
// plain palette (fourth bytes 0) shows its own colours.
TEST(RecPictureStretchBlt, PaletteWithOpacityShowsOverItsTransparentColour) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 3, 1, 8, false);
  RGBQUAD* table = BmpColorTable(rec.pBIHeader);
  rec.pBIHeader->biClrUsed = 3;
  table[0] = {0, 0, 200, 0};    // invisible, in the transparent colour (red 200)
  table[1] = {100, 0, 0, 51};   // blue 100 at opacity 51: 20 % of it
  table[2] = {10, 20, 30, 255};
  for (uint8_t x = 0; x < 3; ++x) rec.pBits[x] = x;
  TMemoryDC dc(3, 1);
  RecPictureStretchBlt(rec, dc, 0, 0, 3, 1, 0, 0, 3, 1, SRCCOPY, nullptr);
  EXPECT_EQ(dc.Pixel(0, 0), 0x0000C8u);
  EXPECT_EQ(dc.Pixel(1, 0), 0x1400A0u);  // blue 20, red 160
  EXPECT_EQ(dc.Pixel(2, 0), 0x0A141Eu);
  for (int k = 0; k < 3; ++k) table[k].rgbReserved = 0;
  RecPictureStretchBlt(rec, dc, 0, 0, 3, 1, 0, 0, 3, 1, SRCCOPY, nullptr);
  EXPECT_EQ(dc.Pixel(1, 0), 0x640000u);
}

TEST(RecPictureStretchBlt, SourceClippedToThePictureAndDrawingToTheClip) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  MakeRamp(rec, 4, 4, {10, 10});
  TMemoryDC dc(8, 8, 0xFFFFFF);
  // The source starts one pixel left of and above the picture: the width and height shrink to 4
  // and the destination keeps its place.
  RecPictureStretchBlt(rec, dc, 1, 1, 4, 4, 9, 9, 5, 5, SRCCOPY, nullptr);
  // Source columns 9 to 13 meet the picture only in 10 to 13, so 4 pixels go onto 4 and appear
  // unscaled.
  EXPECT_EQ(dc.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dc.Pixel(1, 1), Ramp(0, 0));
  EXPECT_EQ(dc.Pixel(4, 4), Ramp(3, 3));
  TMemoryDC clipped(8, 8, 0xFFFFFF);
  // Right and bottom are exclusive, so only column 2 in rows 2 and 3 may change.
  const TRect clip{2, 2, 3, 4};
  RecPictureStretchBlt(rec, clipped, 0, 0, 4, 4, 10, 10, 4, 4, SRCCOPY, &clip);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(clipped.Pixel(x, y), (x == 2 && (y == 2 || y == 3)) ? Ramp(x, y) : 0xFFFFFFu) << x << "," << y;
  TMemoryDC untouched(4, 4, 0xFFFFFF);
  RecPictureStretchBlt(rec, untouched, 0, 0, 4, 4, 20, 10, 4, 4, SRCCOPY, nullptr);
  EXPECT_EQ(untouched.Pixel(0, 0), 0xFFFFFFu);
}

TEST(RecPictureStretchBlt, PalettePicturesThroughTheirTableAndTheRasterOperation) {
  TrecPicture eight, four;
  TPictureGuard g1(eight), g2(four);
  RecPictureCreate(eight, {}, 2, 1, 8, false);
  eight.pBits[0] = 3;
  eight.pBits[1] = 200;
  // The entry's bytes are blue, green, red, which reads as 0x302010 in a TColorRef. Index 200
  // keeps the grey of a fresh 8-bit table, hence 0xC8C8C8 below.
  BmpColorTable(eight.pBIHeader)[3] = {0x30, 0x20, 0x10, 0};
  TMemoryDC dc(2, 1, 0x0000FF);
  RecPictureStretchBlt(eight, dc, 0, 0, 2, 1, 0, 0, 2, 1, SRCINVERT, nullptr);
  EXPECT_EQ(dc.Pixel(0, 0), 0x302010u ^ 0x0000FFu);
  EXPECT_EQ(dc.Pixel(1, 0), 0xC8C8C8u ^ 0x0000FFu);
  RecPictureCreate(four, {}, 3, 1, 4, false);
  // Two pixels share a byte, the left one in the high half: 0x12 and 0x30 hold the indices 1, 2,
  // 3.
  four.pBits[0] = 0x12;
  four.pBits[1] = 0x30;
  for (int i = 0; i < 4; ++i) BmpColorTable(four.pBIHeader)[i] = {uint8_t(i), 0, 0, 0};
  TMemoryDC fourDc(3, 1);
  RecPictureStretchBlt(four, fourDc, 0, 0, 3, 1, 0, 0, 3, 1, SRCCOPY, nullptr);
  EXPECT_EQ(fourDc.Pixel(0, 0), 0x010000u);
  EXPECT_EQ(fourDc.Pixel(1, 0), 0x020000u);
  EXPECT_EQ(fourDc.Pixel(2, 0), 0x030000u);
  TrecPicture wide;
  TPictureGuard g3(wide);
  RecPictureCreate(wide, {}, 1, 1, 32, false);
  try {
    RecPictureStretchBlt(wide, dc, 0, 0, 1, 1, 0, 0, 1, 1, SRCCOPY, nullptr);
    FAIL();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "RecPictureStretchBlt: biBitCount not in [4, 8, 24]");
  }
}

TEST(RecPictureFillColor, WeightsAndRounding) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 1, 1, 24, false);
  struct Case { int opacity; uint8_t before; uint8_t after; };
  // Colour bytes: blue 200, green 200, red 200.
  for (Case c : {Case{255, 100, 200}, Case{0, 100, 100}, Case{128, 100, 150}, Case{1, 0, 1}}) {
    // The expected bytes fit (200 · a + before · (255 - a) + 255) shr 8: a = 128 on 100 gives
    // 38555 shr 8 = 150, and the added 255 lifts a = 1 on 0 to 1.
    std::fill(rec.pBits, rec.pBits + 3, c.before);
    RecPictureFillColor(rec, nullptr, c.opacity, 0xC8C8C8);
    EXPECT_EQ(rec.pBits[0], c.after) << c.opacity;
  }
  // 24 bits take blue, green, red in memory order; 8 bits take the blue byte.
  RecPictureFillColor(rec, nullptr, 255, 0x112233);
  EXPECT_EQ(rec.pBits[0], 0x11);
  EXPECT_EQ(rec.pBits[2], 0x33);
  TrecPicture mask;
  TPictureGuard g2(mask);
  RecPictureCreate(mask, {}, 1, 1, 8, false);
  RecPictureFillColor(mask, nullptr, 255, 0x112233);
  EXPECT_EQ(mask.pBits[0], 0x11);
}

TEST(RecPictureFillColor, CoveragePaintsTheIntersectionAtItsWeight) {
  TrecPicture rec, coverage;
  TPictureGuard g1(rec), g2(coverage);
  RecPictureCreate(rec, {0, 0}, 3, 3, 8, false);
  std::fill(rec.pBits, rec.pBits + RecPictureImageSize(rec), 0);
  // Shifted by (1, 1), the coverage meets the 3 × 3 picture only in columns and rows 1 to 2;
  // pixels outside that square must stay 0.
  RecPictureCreate(coverage, {1, 1}, 3, 3, 8, false);
  std::fill(coverage.pBits, coverage.pBits + RecPictureImageSize(coverage), 255);
  *RecPicturePixelAddress(coverage, 2, 1) = 128;
  *RecPicturePixelAddress(coverage, 1, 2) = 0;
  RecPictureFillColor(rec, &coverage, 200, 0xFF0000);
  // Weight (200 · c + 255) shr 8: c = 255 → 200, c = 128 → 100; byte (255 · a + 255) shr 8.
  EXPECT_EQ(*RecPicturePixelAddress(rec, 0, 0), 0);
  EXPECT_EQ(*RecPicturePixelAddress(rec, 1, 1), 200);
  EXPECT_EQ(*RecPicturePixelAddress(rec, 2, 1), 100);
  EXPECT_EQ(*RecPicturePixelAddress(rec, 1, 2), 0);
  EXPECT_EQ(*RecPicturePixelAddress(rec, 2, 2), 200);
  EXPECT_EQ(*RecPicturePixelAddress(rec, 0, 2), 0);
}

}  // namespace
