#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/fast_reduce.h"
#include "platform/global_memory.h"

TEnginePicture::TEnginePicture(const TRefPicture& pic) {
  RecPictureCreate(picture, {}, pic.width, pic.height, 24, false);
  RecPictureCreate(mask, {}, pic.width, pic.height, 8, false);
  for (int y = 0; y < pic.height; ++y) {
    std::memcpy(BmpPixelAddress(picture.pBIHeader, picture.pBits, 0, y), &pic.bgr[3 * size_t(y) * pic.width],
                3 * size_t(pic.width));
    uint8_t* m = BmpPixelAddress(mask.pBIHeader, mask.pBits, 0, y);
    // Without a mask each pixel is written as 0, that is opaque, so the mask picture can be handed
    // over either way.
    for (int x = 0; x < pic.width; ++x) m[x] = pic.mask.empty() ? 0 : pic.mask[size_t(y) * pic.width + x];
  }
}

TEnginePicture::~TEnginePicture() {
  RecPictureFree(picture);
  RecPictureFree(mask);
}

// The top row is the last one stored, so the address of row y is this pointer minus y times the
// positive MaskStride().
const uint8_t* TEnginePicture::MaskTopLeft() const { return BmpPixelAddress(mask.pBIHeader, mask.pBits, 0, 0); }
ptrdiff_t TEnginePicture::MaskStride() const { return ptrdiff_t(RecPictureStride(mask)); }

bool EngineReduce(const TRefPicture& pic, const TRefOptions& opt, TRefResult& out, TProgressCallback progress,
                  const TReductionQuality& quality) {
  TEnginePicture e(pic);
  return EngineReduce(e, pic, opt, out, progress, quality);
}

bool EngineReduce(const TEnginePicture& e, const TRefPicture& pic, const TRefOptions& opt, TRefResult& out,
                  TProgressCallback progress, const TReductionQuality& quality, TPaletteSplitCache* splits) {
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* bits = nullptr;
  BmpConv24toNHigh(h, bits, e.picture.pBIHeader, e.picture.pBits, opt.nColors, uint8_t(opt.cpType), opt.dither,
                   opt.nearest, opt.trans, opt.trans ? e.MaskTopLeft() : nullptr, e.MaskStride(), opt.colTrans,
                   opt.fixed ? opt.fixed->data() : nullptr, opt.fixed ? int(opt.fixed->size()) : 0, 7, progress, quality,
                   splits);
  // When no picture was produced, out is left as it was.
  if (!h) return false;
  // All 256 entries are taken, not just the used ones, so a comparison of results also sees what
  // the reduction left in the rest of the table.
  out.palette.assign(BmpColorTable(h), BmpColorTable(h) + 256);
  out.clrUsed = int(h->biClrUsed);
  out.indices.resize(size_t(pic.width) * pic.height);
  size_t stride = BmpRowStride(pic.width, 8);
  // Picture row y is stored row height - 1 - y: with 20 rows, y = 0 is read from stored row 19.
  for (int y = 0; y < pic.height; ++y)
    std::memcpy(&out.indices[size_t(y) * pic.width], bits + size_t(pic.height - 1 - y) * stride, size_t(pic.width));
  // The new header and bits belong to the caller of the reduction.
  GlobalFreeV(h);
  GlobalFreeV(bits);
  return true;
}

TRefResult EngineFastReduce(const TRefPicture& pic, int depth, std::vector<uint8_t>* packedRows) {
  TEnginePicture e(pic);
  if (depth == 8)
    BmpConv24to8C(e.picture.pBIHeader, e.picture.pBits);
  else
    BmpConv24to4B(e.picture.pBIHeader, e.picture.pBits);
  const BITMAPINFOHEADER* h = e.picture.pBIHeader;
  // The size is 40 + 256 · 4 at both depths: a 4-bit result still carries a full table of 256
  // entries.
  EXPECT_EQ(GlobalSizeV(h), 1064u);
  EXPECT_EQ(h->biBitCount, depth == 8 ? 8 : 4);
  EXPECT_EQ(h->biCompression, BI_RGB);
  EXPECT_EQ(h->biSizeImage, BmpRowStride(pic.width, h->biBitCount) * size_t(pic.height));
  EXPECT_EQ(GlobalSizeV(e.picture.pBits), h->biSizeImage);
  TRefResult r;
  r.palette.assign(BmpColorTable(h), BmpColorTable(h) + 256);
  r.clrUsed = int(h->biClrUsed);
  for (int y = 0; y < pic.height; ++y) {
    const uint8_t* row = BmpPixelAddress(h, e.picture.pBits, 0, y);
    for (int x = 0; x < pic.width; ++x)
      r.indices.push_back(depth == 8 ? row[x] : ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4));
    // Rows are appended top row first with their padding, so stray padding bytes show up in a
    // comparison too.
    if (packedRows) packedRows->insert(packedRows->end(), row, row + BmpRowStride(pic.width, h->biBitCount));
  }
  return r;
}

TRefPicture RandomPicture(std::mt19937& rng, int width, int height, int colours) {
  TRefPicture p;
  p.width = width;
  p.height = height;
  // At least one entry, even for colours = 0, where the set is not used. The entries are drawn
  // independently, so two may coincide and the picture then has fewer colours.
  std::vector<uint32_t> set(size_t(std::max(colours, 1)));
  for (auto& c : set) c = rng() & 0xFFFFFF;
  p.bgr.resize(size_t(width) * height * 3);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    uint32_t c = colours ? set[rng() % set.size()] : (rng() & 0xFFFFFF);
    p.bgr[3 * i] = uint8_t(c);
    p.bgr[3 * i + 1] = uint8_t(c >> 8);
    p.bgr[3 * i + 2] = uint8_t(c >> 16);
  }
  return p;
}

TRefPicture PhotoLikePicture(int width, int height, uint32_t seed) {
  // Smooth gradients and soft blobs with a little noise: many close colours, as in a photograph.
  std::mt19937 rng(seed);
  TRefPicture p;
  p.width = width;
  p.height = height;
  p.bgr.resize(size_t(width) * height * 3);
  double cx[6], cy[6], rad[6], col[6][3];
  for (int k = 0; k < 6; ++k) {
    cx[k] = static_cast<double>(rng() % 1000) / 1000.0;
    cy[k] = static_cast<double>(rng() % 1000) / 1000.0;
    rad[k] = 0.05 + static_cast<double>(rng() % 300) / 1000.0;
    for (int c = 0; c < 3; ++c) col[k][c] = static_cast<double>(rng() % 256);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double u = double(x) / width, v = double(y) / height;
      double c[3] = {40 + 150 * u, 60 + 120 * v, 180 - 100 * u * v};
      for (int k = 0; k < 6; ++k) {
        double d = ((u - cx[k]) * (u - cx[k]) + (v - cy[k]) * (v - cy[k])) / (rad[k] * rad[k]);
        double wgt = std::exp(-d);
        for (int ch = 0; ch < 3; ++ch) c[ch] = c[ch] * (1 - wgt) + col[k][ch] * wgt;
      }
      uint8_t* px = &p.bgr[3 * (size_t(y) * width + x)];
      for (int ch = 0; ch < 3; ++ch) {
        int n = int(rng() % 7) - 3;
        px[2 - ch] = uint8_t(std::clamp(int(c[ch]) + n, 0, 255));
      }
    }
  return p;
}

void RandomMask(std::mt19937& rng, TRefPicture& pic, int percentTransparent) {
  pic.mask.resize(size_t(pic.width) * pic.height);
  // Any value from 1 to 255 marks a pixel, so code that tests for 255 alone is caught. The
  // percentage is a chance per pixel, not an exact share.
  for (auto& m : pic.mask) m = (int(rng() % 100) < percentTransparent) ? uint8_t(1 + rng() % 255) : 0;
}
