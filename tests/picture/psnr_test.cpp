#include "picture/psnr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/user_error.h"

namespace {

struct TPicture {
  TrecPicture rec;
  TPictureGuard guard{rec};
  TPicture(int width, int height, int depth) {
    RecPictureCreate(rec, {}, width, height, depth, false);
    std::memset(rec.pBits, 0, RecPictureImageSize(rec));
  }
  uint8_t* At(int x, int y) { return BmpPixelAddress(rec.pBIHeader, rec.pBits, x, y); }
};

// A 7 × 5 picture with varied colours (odd width, so rows are padded).
void Fill(TPicture& p) {
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      uint8_t* px = p.At(x, y);
      px[0] = uint8_t(40 + 20 * x);
      px[1] = uint8_t(30 * y);
      px[2] = uint8_t(7 * x * y);
    }
}

TPsnr Psnr(const TPicture& source, const TPicture& variant, const uint8_t* mask = nullptr, ptrdiff_t stride = 0) {
  return PicturePsnr(source.rec.pBIHeader, source.rec.pBits, variant.rec.pBIHeader, variant.rec.pBits, mask, stride);
}

// One channel of every pixel moved by d: the mean squared error is d² / 3, so the figure is
// 10 · log10(3 · 255² / d²).
TEST(PicturePsnr, OneChannelChangedByAKnownAmountGivesTheClosedFormValue) {
  for (int channel = 0; channel < 3; ++channel)
    for (int d : {1, 5, 17, 100}) {
      TPicture source(7, 5, 24), variant(7, 5, 24);
      Fill(source);
      Fill(variant);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
          uint8_t& v = variant.At(x, y)[channel];
          v = uint8_t(v >= d ? v - d : v + d);
        }
      const TPsnr psnr = Psnr(source, variant);
      EXPECT_EQ(psnr.samples, 7u * 5u * 3u);
      EXPECT_EQ(psnr.squaredError, uint64_t(7 * 5 * d * d));
      EXPECT_NEAR(psnr.Decibels(), 10.0 * std::log10(3.0 * 255 * 255 / (d * d)), 1e-9) << channel << " " << d;
    }
}

TEST(PicturePsnr, AnIdenticalPictureIsInfinite) {
  TPicture source(7, 5, 24), variant(7, 5, 24);
  Fill(source);
  Fill(variant);
  const TPsnr psnr = Psnr(source, variant);
  EXPECT_TRUE(psnr.Identical());
  EXPECT_TRUE(std::isinf(psnr.Decibels()) && psnr.Decibels() > 0);
}

TEST(PicturePsnr, MarkedPixelsAreLeftOut) {
  TPicture source(7, 5, 24), variant(7, 5, 24);
  Fill(source);
  Fill(variant);
  // Every pixel of the top row differs in red, one pixel of row 2 by 10 in blue.
  for (int x = 0; x < 7; ++x) variant.At(x, 0)[2] = uint8_t(255 - source.At(x, 0)[2]);
  variant.At(3, 2)[0] = uint8_t(source.At(3, 2)[0] + 10);
  // The mask is a wider bottom-up picture; the variant starts at its column 1, row 1.
  const int maskStride = 12, maskHeight = 7;
  std::vector<uint8_t> mask(size_t(maskStride) * maskHeight, 0);
  auto maskAt = [&](int x, int y) -> uint8_t& { return mask[size_t(maskHeight - 1 - y) * maskStride + x]; };
  for (int x = 0; x < 7; ++x) maskAt(1 + x, 1 + 0) = 255;
  const TPsnr psnr = Psnr(source, variant, &maskAt(1, 1), maskStride);
  EXPECT_EQ(psnr.samples, 7u * 4u * 3u);
  EXPECT_EQ(psnr.squaredError, 100u);
  maskAt(1 + 3, 1 + 2) = 1;
  EXPECT_TRUE(Psnr(source, variant, &maskAt(1, 1), maskStride).Identical());
}

TEST(PicturePsnr, APaletteVariantIsComparedThroughItsColourTable) {
  TPicture source(3, 2, 24), variant(3, 2, 8);
  const uint8_t colours[6][3] = {{0, 0, 0}, {255, 255, 255}, {10, 20, 30}, {10, 20, 30}, {200, 0, 0}, {0, 0, 200}};
  for (int i = 0; i < 6; ++i) std::memcpy(source.At(i % 3, i / 3), colours[i], 3);
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(variant.rec.pBIHeader) + 40);
  table[0] = {0, 0, 0, 0};
  table[1] = {255, 255, 250, 0};  // red 5 off
  table[2] = {12, 20, 30, 0};     // blue 2 off
  variant.rec.pBIHeader->biClrUsed = 3;
  const uint8_t indices[6] = {0, 1, 2, 2, 0, 0};  // the last two pixels lose 200 in one channel
  for (int i = 0; i < 6; ++i) *variant.At(i % 3, i / 3) = indices[i];
  const TPsnr psnr = Psnr(source, variant);
  EXPECT_EQ(psnr.samples, 18u);
  EXPECT_EQ(psnr.squaredError, uint64_t(25 + 4 + 4 + 200 * 200 * 2));
  EXPECT_NEAR(psnr.Decibels(), 10.0 * std::log10(255.0 * 255.0 * 18 / (25 + 4 + 4 + 80000)), 1e-9);
}

// Every pixel of a palette variant one channel off its entry by d, at widths on either side of the
// 8-pixel steps of the vector code: the closed form w · h · d². The entries' fourth bytes are set
// and must not count.
TEST(PicturePsnr, APaletteVariantOfAnyWidthGivesTheClosedFormValue) {
  std::mt19937 rng(3);
  for (int width : {1, 7, 8, 9, 16, 23, 40, 67})
    for (int d : {1, 9, 100}) {
      const int height = 3, channel = (width + d) % 3;
      TPicture source(width, height, 24), variant(width, height, 8);
      RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(variant.rec.pBIHeader) + 40);
      for (int i = 0; i < 256; ++i)
        table[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(0xA0 + i % 16)};
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t index = uint8_t(rng());
          *variant.At(x, y) = index;
          uint8_t* px = source.At(x, y);
          std::memcpy(px, &table[index], 3);
          px[channel] = uint8_t(px[channel] >= d ? px[channel] - d : px[channel] + d);
        }
      const TPsnr psnr = Psnr(source, variant);
      EXPECT_EQ(psnr.samples, uint64_t(3 * width * height));
      EXPECT_EQ(psnr.squaredError, uint64_t(width * height * d * d)) << width << " " << d;
      EXPECT_NEAR(psnr.Decibels(), 10.0 * std::log10(3.0 * 255 * 255 / (d * d)), 1e-9);
    }
}

// Random full-colour and palette variants under a random mask, at widths on either side of the
// 8-pixel steps: the sum over the compared pixels, worked out pixel by pixel, also when the rows
// of a full-colour variant arrive one by one.
TEST(PicturePsnr, MarkedPixelsAreLeftOutAtAnyWidth) {
  std::mt19937 rng(8);
  for (int depth : {24, 8})
    for (int width : {8, 9, 16, 23, 67}) {
      const int height = 4;
      TPicture source(width, height, 24), variant(width, height, depth);
      RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(variant.rec.pBIHeader) + 40);
      if (depth == 8)
        for (int i = 0; i < 256; ++i) table[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      std::vector<uint8_t> mask(size_t(width) * height);  // top row first
      uint64_t want = 0, samples = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint8_t* s = source.At(x, y);
          for (int c = 0; c < 3; ++c) s[c] = uint8_t(rng());
          uint8_t* v = variant.At(x, y);
          if (depth == 8)
            *v = uint8_t(rng());
          else
            for (int c = 0; c < 3; ++c) v[c] = uint8_t(rng());
          const uint8_t* shown = depth == 8 ? &table[*v].rgbBlue : v;
          const bool left = rng() % 3 == 0;
          mask[size_t(y) * width + x] = left ? uint8_t(1 + rng() % 255) : 0;
          if (left) continue;
          samples += 3;
          for (int c = 0; c < 3; ++c) want += uint64_t((s[c] - shown[c]) * (s[c] - shown[c]));
        }
      // Rows stored top row first: the stride from one row down to the next is negative.
      const TPsnr psnr = Psnr(source, variant, mask.data(), -ptrdiff_t(width));
      EXPECT_EQ(psnr.samples, samples) << depth << " " << width;
      EXPECT_EQ(psnr.squaredError, want) << depth << " " << width;
      if (depth != 24) continue;
      // Summed row by row, the rows given bottom first: the same sum.
      TPsnrRows rows(source.rec.pBIHeader, source.rec.pBits, mask.data(), -ptrdiff_t(width));
      for (int y = height - 1; y >= 0; --y) rows.AddRow(y, variant.At(0, y), width);
      EXPECT_EQ(rows.Result().samples, samples) << width;
      EXPECT_EQ(rows.Result().squaredError, want) << width;
      EXPECT_THROW(rows.AddRow(0, variant.At(0, 0), width - 1), EUserError);
      EXPECT_THROW(rows.AddRow(height, variant.At(0, 0), width), EUserError);
    }
}

TEST(PicturePsnr, MismatchedPicturesAreRefused) {
  TPicture source(7, 5, 24), other(7, 4, 24), grey(7, 5, 4);
  for (const TPicture* variant : {&other, &grey})
    EXPECT_THROW(Psnr(source, *variant), EUserError);
  EXPECT_THROW(Psnr(grey, source), EUserError);
}

}  // namespace
