// Palettes with opacity: colours weighed by how they show, so that invisible and faint pixels cost
// (almost) nothing while opaque ones keep their own entries; a cancel gives no picture; only
// 32-bit sources are taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/palette_alpha.h"
#include "picture/rec_picture.h"
#include "platform/user_error.h"

namespace {

struct TPixel {
  uint8_t b, g, r, a;
};

// A one-row 32-bit picture of the pixels.
TrecPicture Row(const std::vector<TPixel>& pixels) {
  TrecPicture p{};
  RecPictureCreate(p, {}, int(pixels.size()), 1, 32, false);
  for (size_t x = 0; x < pixels.size(); ++x) {
    const TPixel& px = pixels[x];
    uint8_t* at = p.pBits + 4 * x;
    at[0] = px.b, at[1] = px.g, at[2] = px.r, at[3] = px.a;
  }
  return p;
}

TEST(PaletteAlpha, InvisibleAndFaintPixelsLeaveTheOpaqueColoursTheirOwnEntries) {
  // Three opaque colours, 40 invisible pixels and 40 faint ones (opacity 2) of all colours.
  std::vector<TPixel> pixels;
  const TPixel opaque[3] = {{10, 200, 30, 255}, {250, 20, 90, 255}, {128, 128, 0, 255}};
  for (int i = 0; i < 24; ++i) pixels.push_back(opaque[i % 3]);
  for (int i = 0; i < 40; ++i) pixels.push_back({uint8_t(6 * i), uint8_t(255 - 6 * i), uint8_t(37 * i), 0});
  for (int i = 0; i < 40; ++i) pixels.push_back({uint8_t(255 - 6 * i), uint8_t(53 * i), uint8_t(6 * i), 2});
  TrecPicture source = Row(pixels);
  TPictureGuard sourceGuard(source);
  TrecPicture made = ReduceColoursWithAlpha(source, 5, false, 0x00FF00FF, 0, {});
  TPictureGuard madeGuard(made);
  ASSERT_EQ(RecPictureBitCount(made), 8);
  const BITMAPINFOHEADER& h = *made.pBIHeader;
  ASSERT_EQ(h.biClrUsed, 5u);
  const RGBQUAD* table = BmpColorTable(&h);
  // Entry 0: the transparent one in the transparent colour; then the faint one; then the opaque.
  EXPECT_EQ(table[0].rgbReserved, 0);
  EXPECT_EQ(table[0].rgbRed, 0xFF);
  EXPECT_EQ(table[0].rgbBlue, 0xFF);
  EXPECT_EQ(table[1].rgbReserved, 2);
  EXPECT_EQ(TranslucentEntryCount(&h), 2);
  for (size_t x = 0; x < pixels.size(); ++x) {
    const RGBQUAD& q = table[made.pBits[x]];
    const TPixel& p = pixels[x];
    if (p.a == 255) {
      EXPECT_EQ(q.rgbBlue, p.b) << x;
      EXPECT_EQ(q.rgbGreen, p.g) << x;
      EXPECT_EQ(q.rgbRed, p.r) << x;
      EXPECT_EQ(q.rgbReserved, 255) << x;
    } else {
      EXPECT_LE(q.rgbReserved, p.a) << x;  // faint, or invisible where that is nearest
    }
  }
}

// With diffusion the opacity's error travels too, but opaque and invisible pixels stay as they are.
TEST(PaletteAlpha, DiffusionKeepsOpaqueAndInvisiblePixelsExact) {
  std::vector<TPixel> pixels;
  for (int i = 0; i < 64; ++i) {
    const uint8_t a = i % 4 == 0 ? 255 : i % 4 == 1 ? 0 : uint8_t(4 * i);
    pixels.push_back({uint8_t(4 * i), uint8_t(200 - 3 * i), 90, a});
  }
  TrecPicture source = Row(pixels);
  TPictureGuard sourceGuard(source);
  TrecPicture made = ReduceColoursWithAlpha(source, 6, true, 0, 0, {});
  TPictureGuard madeGuard(made);
  ASSERT_TRUE(made.pBits);
  const RGBQUAD* table = BmpColorTable(made.pBIHeader);
  for (size_t x = 0; x < pixels.size(); ++x) {
    if (pixels[x].a == 0 || pixels[x].a == 255) {
      EXPECT_EQ(table[made.pBits[x]].rgbReserved, pixels[x].a) << x;
    }
  }
}

TEST(PaletteAlpha, ACancelGivesNoPictureAndOtherDepthsAreRefused) {
  std::vector<TPixel> pixels;
  for (int i = 0; i < 50; ++i) pixels.push_back({uint8_t(5 * i), uint8_t(i), 7, uint8_t(3 * i)});
  TrecPicture source = Row(pixels);
  TPictureGuard sourceGuard(source);
  struct TStop {
    int calls = 0;
    void Report(int, int, const std::string&, bool& cancel) { cancel = ++calls >= 1; }
  } stop;
  TrecPicture made =
      ReduceColoursWithAlpha(source, 4, false, 0, 0, TProgressCallback::Of<TStop, &TStop::Report>(stop));
  EXPECT_EQ(made.pBits, nullptr);
  EXPECT_EQ(made.pBIHeader, nullptr);
  EXPECT_GE(stop.calls, 1);

  TrecPicture rgb{};
  RecPictureCreate(rgb, {}, 4, 1, 24, false);
  TPictureGuard rgbGuard(rgb);
  try {
    ReduceColoursWithAlpha(rgb, 4, false, 0, 0, {});
    ADD_FAILURE() << "a 24-bit source was taken";
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "ReduceColoursWithAlpha: biBitCount <> 32");
  }
}

}  // namespace
