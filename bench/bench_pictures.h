// Deterministic test pictures for the benchmarks. MakePhotoPicture gives a 24-bit picture with
// the statistics of a photograph: smooth gradients and soft shapes with a little sensor noise, so
// that neighbouring pixels are close but rarely equal.
#pragma once
#include <cstdint>
#include <cstring>

#include "picture/rec_picture.h"

namespace bench {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The caller owns the record (RecPictureFree or TPictureGuard). noiseLevels is the number of
// values the noise takes per channel (8 by default; more give more distinct colours).
inline TrecPicture MakePhotoPicture(int width = kPhotoWidth, int height = kPhotoHeight, uint32_t seed = 1,
                                    int noiseLevels = 8) {
  TrecPicture rec;
  RecPictureCreate(rec, {}, width, height, 24, false);
  uint32_t state = seed ? seed : 1;
  auto noise = [&state, noiseLevels] {  // xorshift32, −levels/2 … levels/2 − 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return int(state % uint32_t(noiseLevels)) - noiseLevels / 2;
  };
  const size_t stride = RecPictureStride(rec);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y);
    const int dy = y - height / 2;
    for (int x = 0; x < width; ++x, p += 3) {
      const int dx = x - width / 3;
      // A bright disc ("the subject") on a sky-to-ground gradient.
      const int disc = (dx * dx + dy * dy) < (height * height) / 16 ? 60 : 0;
      p[0] = ClampByte(200 - 150 * y / height + disc / 2 + noise());
      p[1] = ClampByte(90 + 100 * x / width + disc + noise());
      p[2] = ClampByte(40 + 120 * (x + y) / (width + height) + disc + noise());
    }
    std::memset(BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y) + 3 * size_t(width), 0, stride - 3 * size_t(width));
  }
  return rec;
}

}  // namespace bench
