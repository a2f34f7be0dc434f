// A test picture file: a w × h 24-bit gradient (varied by seed) written as a BMP file below a
// temporary folder; returns its full path.
#pragma once
#include <cstring>
#include <string>

#include "common/temp_folder.h"
#include "formats/bmp_file.h"
#include "picture/rec_picture.h"

inline std::string PutGradientBmp(const TTempFolder& dir, const std::string& relative, int w, int h, int seed = 0) {
  std::string path = dir.Put(relative);
  TrecPicture p{};
  TPictureGuard guard(p);
  RecPictureCreate(p, TPoint{}, w, h, 24, false);
  std::memset(p.pBits, 0, RecPictureImageSize(p));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = BmpPixelAddress(p.pBIHeader, p.pBits, x, y);
      px[0] = static_cast<uint8_t>(x * 9 + seed);
      px[1] = static_cast<uint8_t>(y * 7 + seed);
      px[2] = static_cast<uint8_t>(x * y + seed * 3);
    }
  SaveBmpFile(path, p.pBIHeader, p.pBits, false);
  return path;
}
