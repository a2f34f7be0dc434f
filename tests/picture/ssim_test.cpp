#include "picture/ssim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

constexpr int kWidth = 23, kHeight = 17;

// A source with varied colours, a 24-bit variant of it with small changes in every channel, and a
// palette variant of six colours that has nothing to do with it.
struct TFixture {
  TPicture source{kWidth, kHeight, 24}, near{kWidth, kHeight, 24}, palette{kWidth, kHeight, 8};
  TFixture() {
    const uint8_t colours[6][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 60}, {20, 180, 90}, {90, 90, 250}, {128, 128, 0}};
    RGBQUAD* table = BmpColorTable(palette.rec.pBIHeader);
    for (int i = 0; i < 6; ++i) table[i] = RGBQUAD{colours[i][2], colours[i][1], colours[i][0], 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int r = (x * 37 + y * 11) % 256, g = (x * x + 3 * y * y) % 256, b = (x * y * 5 + 40) % 256;
        uint8_t* s = source.At(x, y);
        s[0] = uint8_t(b), s[1] = uint8_t(g), s[2] = uint8_t(r);
        uint8_t* n = near.At(x, y);
        n[0] = uint8_t(b * 3 / 4), n[1] = uint8_t(g ^ 5), n[2] = uint8_t(std::min(255, r + x * y % 9));
        palette.At(x, y)[0] = uint8_t((x + 2 * y) % 6);
      }
  }
};

double Ssim(const TPicture& source, const TPicture& variant, const uint8_t* mask = nullptr, ptrdiff_t stride = 0) {
  return PictureSsim(source.rec.pBIHeader, source.rec.pBits, variant.rec.pBIHeader, variant.rec.pBits, mask, stride);
}

// The figures of scikit-image 0.19's structural_similarity(source, variant, channel_axis=2,
// data_range=255) on the same pictures, for a 24-bit and a palette variant; with the mask, the mean
// of its similarity map (full=True) over the windows inside the picture whose centre is opaque.
TEST(PictureSsim, MatchesTheReferenceImplementation) {
  TFixture f;
  // Transparent where (x + y) mod 5 = 0; the mask rows are stored bottom-up like the pictures.
  std::vector<uint8_t> mask(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) mask[size_t(kHeight - 1 - y) * kWidth + size_t(x)] = (x + y) % 5 == 0;
  const uint8_t* topLeft = &mask[size_t(kHeight - 1) * kWidth];
  struct Case {
    const TPicture* variant;
    bool masked;
    double expected;
  };
  const Case cases[] = {{&f.near, false, 0.9729200200029448},
                        {&f.near, true, 0.9729153710924192},
                        {&f.palette, false, -0.018335629103630683},
                        {&f.palette, true, -0.017587686093624093}};
  for (const Case& c : cases)
    EXPECT_NEAR(Ssim(f.source, *c.variant, c.masked ? topLeft : nullptr, kWidth), c.expected, 1e-9)
        << (c.variant == &f.near ? "24-bit" : "palette") << (c.masked ? " masked" : "");
}

// Identical pictures give exactly 1; pictures too small for one window, or with every window's
// centre masked, give no figure; a wrong picture is refused.
TEST(PictureSsim, IdenticalSmallMaskedAndWrongPictures) {
  TFixture f;
  EXPECT_EQ(Ssim(f.source, f.source), 1.0);
  TPicture small(6, 40, 24), small2(6, 40, 24);
  EXPECT_TRUE(std::isnan(Ssim(small, small2)));
  std::vector<uint8_t> all(size_t(kWidth) * kHeight, 1);
  EXPECT_TRUE(std::isnan(Ssim(f.source, f.near, &all[size_t(kHeight - 1) * kWidth], kWidth)));
  TPicture other(kWidth + 1, kHeight, 24);
  try {
    Ssim(f.source, other);
    FAIL() << "a size mismatch was accepted";
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "PictureSsim: Invalid Picture");
  }
}

}  // namespace
