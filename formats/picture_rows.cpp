/*
 * Converts between stored bottom-up rows and the top-down rows codecs use. Going out, a picture
 * that passes CodecTakesPicture is expanded by PictureToBgra into four bytes a pixel. Coming in, a
 * TDecodedPicture owns zero-filled blocks that a decoder fills top-down, until Finish flips them
 * and gives them away.
 */
#include "formats/picture_rows.h"

#include <algorithm>
#include <cstring>

#include "picture/picture_limit.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

// Palette index of pixel x of a packed row, most significant bits first.
inline unsigned IndexAt(const uint8_t* row, int x, int depth) {
  // At depth 4, pixel 3 lies in byte 1 with shift 8 - 4 * 2 = 0, the low half; pixel 2 has shift
  // 4, the high half.
  if (depth == 8) return row[x];
  const int perByte = 8 / depth;
  const int shift = 8 - depth * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1u << depth) - 1);
}

}  // namespace

bool CodecTakesPicture(const BITMAPINFOHEADER* header) {
  if (!header || header->biWidth <= 0 || header->biHeight <= 0) return false;
  const int depth = header->biBitCount;
  if (depth == 24 || depth == 32) return true;
  if (depth != 1 && depth != 4 && depth != 8) return false;
  // A 4-bit header with biClrUsed 0 means 16 entries, so its block must hold the header plus 64
  // bytes. PictureToBgra copies the table without checking the block again.
  const uint32_t entries = header->biClrUsed ? header->biClrUsed : 1u << depth;
  // The table must lie within the header's block.
  return entries <= 256 && sizeof(BITMAPINFOHEADER) + 4 * size_t(entries) <= GlobalSizeV(header);
}

bool PictureHasOpacity(const BITMAPINFOHEADER* header, const TPictureMask& mask) {
  return header->biBitCount == 32 || (header->biBitCount <= 8 && mask.paletteOpacity);
}

std::vector<uint8_t> PictureToBgra(const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask) {
  const int width = header->biWidth, height = header->biHeight, depth = header->biBitCount;
  const size_t stride = BmpRowStride(width, depth);
  std::vector<uint8_t> out(size_t(4) * width * height);
  // Zeroed so that an index past the copied entries finds a black one; with paletteOpacity its
  // opacity is 0 too.
  RGBQUAD table[256] = {};
  if (depth <= 8) {
    const uint32_t entries = std::min<uint32_t>(header->biClrUsed ? header->biClrUsed : 1u << depth, 256);
    std::memcpy(table, BmpColorTable(header), 4 * size_t(entries));
  }
  for (int y = 0; y < height; ++y) {
    // Output row 0 comes from the last stored row: with height 3, y = 0 reads row 2.
    const uint8_t* row = bits + size_t(height - 1 - y) * stride;
    const uint8_t* maskRow = mask.pMask ? mask.pMask - y * mask.iMaskStride : nullptr;
    uint8_t* o = out.data() + size_t(4) * width * y;
    for (int x = 0; x < width; ++x, o += 4) {
      uint8_t opacity = 255;
      if (depth == 24) {
        o[0] = row[3 * x];
        o[1] = row[3 * x + 1];
        o[2] = row[3 * x + 2];
      } else if (depth == 32) {
        std::memcpy(o, row + 4 * x, 4);
        opacity = o[3];
      } else {
        const RGBQUAD& c = table[IndexAt(row, x, depth)];
        o[0] = c.rgbBlue;
        o[1] = c.rgbGreen;
        o[2] = c.rgbRed;
        if (mask.paletteOpacity) opacity = c.rgbReserved;
      }
      // The mask overrides the pixel's own opacity, but the colour bytes stay as they were.
      o[3] = maskRow && maskRow[x] ? 0 : opacity;
    }
  }
  return out;
}

TDecodedPicture::TDecodedPicture(int width, int height) {
  CheckPictureSize(uint64_t(width), uint64_t(height));
  stride_ = BmpRowStride(width, 24);
  const size_t image = stride_ * size_t(height);
  // The header's image-size field is 32 bits: larger pictures cannot be described.
  if (image > UINT32_MAX) RaiseOutOfMemory();
  // Both allocations come before either release, so a failure of the second still frees the first;
  // the destructor does not run for a constructor that throws.
  TGlobalBlock headerBlock(sizeof(BITMAPINFOHEADER), GPTR);
  TGlobalBlock pixelBlock(image, GPTR);
  header_ = headerBlock.as<BITMAPINFOHEADER>();
  header_->biSize = sizeof(BITMAPINFOHEADER);
  header_->biWidth = width;
  header_->biHeight = height;
  header_->biPlanes = 1;
  header_->biBitCount = 24;
  header_->biSizeImage = static_cast<uint32_t>(image);
  bits_ = pixelBlock.as<uint8_t>();
  headerBlock.release();
  pixelBlock.release();
}

TDecodedPicture::~TDecodedPicture() {
  GlobalFreeV(header_);
  GlobalFreeV(bits_);
}

void TDecodedPicture::Finish(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  const int height = header_->biHeight;
  std::vector<uint8_t> swap(stride_);
  // Swaps in place from both ends: with height 5, rows 0 and 4, then 1 and 3, while row 2 stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = bits_ + size_t(top) * stride_;
    uint8_t* b = bits_ + size_t(bottom) * stride_;
    std::memcpy(swap.data(), a, stride_);
    std::memcpy(a, b, stride_);
    std::memcpy(b, swap.data(), stride_);
  }
  header = header_;
  bits = bits_;
  // Ownership passes to the caller, so the destructor must find null here. Call Finish once, after
  // the last row is written: Bits() is null afterwards.
  header_ = nullptr;
  bits_ = nullptr;
}
