#include "picture/orientation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/global_memory.h"

namespace {

// A 3 × 2 picture whose pixel (x, y) has blue x, green y and red 9 (rows bottom first in memory),
// and the upright picture of each orientation as rows of "xy" pairs, top row first.
std::string Rows(const BITMAPINFOHEADER* h, const uint8_t* bits) {
  std::string rows;
  const size_t stride = BmpRowStride(h->biWidth, 24);
  for (int y = 0; y < h->biHeight; ++y) {
    const uint8_t* row = bits + size_t(h->biHeight - 1 - y) * stride;
    for (int x = 0; x < h->biWidth; ++x) rows += std::to_string(row[3 * x]) + std::to_string(row[3 * x + 1]) + " ";
    rows += "/";
  }
  return rows;
}

const char* const kUpright[9] = {
    "",
    "00 10 20 /01 11 21 /",  // 1 as stored
    "20 10 00 /21 11 01 /",  // 2 mirrored left to right
    "21 11 01 /20 10 00 /",  // 3 half round
    "01 11 21 /00 10 20 /",  // 4 mirrored top to bottom
    "00 01 /10 11 /20 21 /",  // 5 transposed
    "01 00 /11 10 /21 20 /",  // 6 a quarter clockwise
    "21 20 /11 10 /01 00 /",  // 7 transversed
    "20 21 /10 11 /00 01 /",  // 8 a quarter anticlockwise
};

TEST(Orientation, EachOrientationTurnsThePictureAndItsPlaneUpright) {
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    TrecPicture picture{};
    RecPictureCreate(picture, {0, 0}, 3, 2, 24, false);
    TPictureGuard guard(picture);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        uint8_t* p = RecPicturePixelAddress(picture, x, y);
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 9;
      }
    OrientPicture24(picture.pBIHeader, picture.pBits, n);
    EXPECT_EQ(Rows(picture.pBIHeader, picture.pBits), kUpright[n]);
    // The plane goes the same way: its byte (x, y) is 10 · x + y.
    std::vector<uint8_t> plane = {1, 11, 21, 0, 10, 20};  // bottom row first
    int w = 3, h = 2;
    const std::vector<uint8_t> turned = OrientPlane(plane, w, h, n);
    EXPECT_EQ(w, picture.pBIHeader->biWidth);
    std::string rows;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int v = turned[size_t(h - 1 - y) * w + x];
        rows += std::to_string(v / 10) + std::to_string(v % 10) + " ";
      }
      rows += "/";
    }
    EXPECT_EQ(rows, kUpright[n]);
  }
}

}  // namespace
