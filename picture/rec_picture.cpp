/*
 * Allocates, frees, copies and addresses picture records, whose pixels live either in a plain
 * global block or in a section object. The internal create routine does the allocating for both
 * public create functions, and copying goes through it as well. A set section handle decides how
 * pixels are released, because pBits then only points into memory the section owns. The address
 * functions subtract the record's origin from outer coordinates before applying the bottom-up
 * layout.
 */
#include "picture/rec_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/global_memory.h"
#include "platform/user_error.h"

size_t BmpHeaderSizeForDepth(int depth) {
  switch (depth) {
    case 1: case 4: case 8: return sizeof(BITMAPINFOHEADER) + 4 * (size_t(1) << depth);
    case 16: case 32: return sizeof(BITMAPINFOHEADER) + 12;
    default: return sizeof(BITMAPINFOHEADER);
  }
}

// The top row is stored last, so y counts back from the end. In a 5 x 3 picture of 24 bits the
// stride is 16, and pixel (2, 0) lies at 2 · 16 + 6 = 38. Below 8 bits the result is the byte that
// holds the pixel, and the caller must pick the bits out of it.
uint8_t* BmpPixelAddress(const BITMAPINFOHEADER* header, uint8_t* bits, int x, int y) {
  if (x < 0 || y < 0 || x >= header->biWidth || y >= header->biHeight) return nullptr;
  size_t stride = BmpRowStride(header->biWidth, header->biBitCount);
  return bits + static_cast<size_t>(header->biHeight - y - 1) * stride +
         (static_cast<size_t>(x) * header->biBitCount) / 8;
}

// The C++ remainder keeps the sign of the dividend, so a negative one is moved up by one period: x
// = -1 at width 10 becomes 9. Width and height must not be 0.
uint8_t* BmpWrapPixelAddress(const BITMAPINFOHEADER* header, uint8_t* bits, int x, int y) {
  int w = header->biWidth, h = header->biHeight;
  x %= w;
  if (x < 0) x += w;
  y %= h;
  if (y < 0) y += h;
  return BmpPixelAddress(header, bits, x, y);
}

namespace {

void ReleasePixels(TrecPicture& rec, const char* deleteError) {
  if (rec.hBitmap) {
    // The record lets go of the section before the delete, so a raised error leaves no pointers to
    // it behind.
    TDibSection* section = rec.hBitmap;
    rec.hBitmap = nullptr;
    rec.pBits = nullptr;
    if (!DeleteObjectV(section)) throw EUserError(deleteError);
  } else {
    GlobalFreeV(rec.pBits);
  }
}

void WriteHeaderFields(BITMAPINFOHEADER& h, int width, int height, int depth) {
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(depth);
  h.biCompression = (depth == 16 || depth == 32) ? BI_BITFIELDS : BI_RGB;
  // BmpImageSize reads the width, height and depth, so they must be set by now. The cast loses
  // nothing because CreatePicture has refused larger images.
  h.biSizeImage = static_cast<uint32_t>(BmpImageSize(h));
  h.biXPelsPerMeter = 0;
  h.biYPelsPerMeter = 0;
  h.biClrUsed = 0;
  // The masks follow the header directly. Only depths 16 and 32 write them, and their blocks are
  // sized with 12 extra bytes for that.
  uint32_t* masks = reinterpret_cast<uint32_t*>(&h + 1);
  if (depth == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else if (depth == 32) {
    masks[0] = 0xFF0000; masks[1] = 0x00FF00; masks[2] = 0x0000FF;
  }
}

}  // namespace

namespace {

// RecPictureCreate with the pixel block's allocation flags.
void CreatePicture(TrecPicture& rec, const TPoint& origin, int iWidth, int iHeight, int iBitCount, bool bSection,
                   unsigned pixelFlags) {
  if (iWidth <= 0) throw EUserError("RecPictureCreate(): (iWidth  <= 0)");
  if (iHeight <= 0) throw EUserError("RecPictureCreate(): (iHeight <= 0)");
  size_t n = BmpHeaderSizeForDepth(iBitCount);
  size_t image = BmpRowStride(iWidth, iBitCount) * static_cast<size_t>(iHeight);
  // The header's image-size field is 32 bits: larger pictures cannot be described.
  if (image > UINT32_MAX) RaiseOutOfMemory();
  if (!rec.pBIHeader) {
    rec.pBIHeader = static_cast<BITMAPINFOHEADER*>(GlobalAllocV(GPTR, n));
  } else {
    const BITMAPINFOHEADER& h = *rec.pBIHeader;
    // A record that already matches in size, depth and kind keeps its blocks. Its pixels and
    // colour table stay as they were, so a caller must not expect cleared pixels or a grey table
    // here.
    if (h.biWidth == iWidth && h.biHeight == iHeight && h.biBitCount == iBitCount &&
        (rec.hBitmap != nullptr) == bSection && rec.pBits) {
      rec.ptOrigin = origin;
      return;
    }
    if (GlobalSizeV(rec.pBIHeader) < n) {
      // A fresh zeroed block: the colour tables of 1- and 4-bit pictures start defined.
      void* bigger = GlobalAllocV(GPTR, n);
      GlobalFreeV(rec.pBIHeader);
      rec.pBIHeader = static_cast<BITMAPINFOHEADER*>(bigger);
    }
  }
  if (!rec.pBIHeader) throw EUserError("RecPictureCreate(): pBIHeader = nil");
  // An 8-bit picture starts with a grey ramp in which index i shows the grey level i.
  if (iBitCount == 8) {
    RGBQUAD* table = BmpColorTable(rec.pBIHeader);
    for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  // The old pixels go before the new ones are allocated, so the two images never take up memory
  // together.
  ReleasePixels(rec, "RecPictureCreate(): DeleteObject() Failure");
  WriteHeaderFields(*rec.pBIHeader, iWidth, iHeight, iBitCount);
  if (bSection) {
    rec.hBitmap = CreateDIBSectionV(*rec.pBIHeader, image);
    rec.pBits = rec.hBitmap->bits;
  } else {
    rec.hBitmap = nullptr;
    rec.pBits = static_cast<uint8_t*>(GlobalAllocV(pixelFlags, image));
  }
  rec.ptOrigin = origin;
}

}  // namespace

void RecPictureCreate(TrecPicture& rec, const TPoint& origin, int iWidth, int iHeight, int iBitCount,
                      bool bSection) {
  CreatePicture(rec, origin, iWidth, iHeight, iBitCount, bSection, GMEM_FIXED);
}

void RecPictureCreateZeroed(TrecPicture& rec, const TPoint& origin, int iWidth, int iHeight, int iBitCount) {
  // Emptying the record first rules out the reuse path in CreatePicture, which would return the
  // old pixels uncleared.
  RecPictureFree(rec);
  CreatePicture(rec, origin, iWidth, iHeight, iBitCount, false, GPTR);
}

// A failed section delete is ignored here, unlike in ReleasePixels, since TPictureGuard calls this
// from its destructor, where raising would end the program.
void RecPictureFree(TrecPicture& rec) {
  if (rec.hBitmap) {
    DeleteObjectV(rec.hBitmap);
  } else {
    GlobalFreeV(rec.pBits);
  }
  GlobalFreeV(rec.pBIHeader);
  rec = TrecPicture{};
}

void RecPictureCopy(TrecPicture& dst, const TrecPicture& src, bool bSection) {
  const BITMAPINFOHEADER& s = *src.pBIHeader;
  RecPictureCreate(dst, src.ptOrigin, s.biWidth, s.biHeight, s.biBitCount, bSection);
  // The source block may be larger than its depth calls for, so its real size is copied. A
  // reported size of 0 falls back to the size for the depth.
  size_t headerBytes = GlobalSizeV(src.pBIHeader);
  if (headerBytes == 0) headerBytes = BmpHeaderSizeForDepth(s.biBitCount);
  if (GlobalSizeV(dst.pBIHeader) < headerBytes) {
    void* bigger = GlobalAllocV(GPTR, headerBytes);
    GlobalFreeV(dst.pBIHeader);
    dst.pBIHeader = static_cast<BITMAPINFOHEADER*>(bigger);
  }
  // This also replaces the grey ramp that creation wrote with the source's own colour table.
  std::memcpy(dst.pBIHeader, src.pBIHeader, headerBytes);
  std::memcpy(dst.pBits, src.pBits, BmpImageSize(s));
  dst.ptOrigin = src.ptOrigin;
}

void RecPictureMakeSection(TrecPicture& rec) {
  if (rec.hBitmap || !rec.pBIHeader) return;
  // The copy is completed before the original is freed, so a failure while copying leaves rec
  // untouched and the guard frees the partial copy. After the assignment both records hold the
  // same pointers, and the guard must be released or it would free the pixels rec now owns.
  TrecPicture copy;
  TPictureGuard guard(copy);
  RecPictureCopy(copy, rec, true);
  RecPictureFree(rec);
  rec = copy;
  guard.Release();
}

size_t RecPictureImageSize(const TrecPicture& rec) { return rec.pBIHeader ? BmpImageSize(*rec.pBIHeader) : 0; }

uint8_t* RecPicturePixelAddress(const TrecPicture& rec, int X, int Y) {
  if (!rec.pBIHeader) return nullptr;
  return BmpPixelAddress(rec.pBIHeader, rec.pBits, X - rec.ptOrigin.X, Y - rec.ptOrigin.Y);
}

void RecPictureWrapAddress(const TrecPicture& rec, const TPoint& point, size_t& stride, uint8_t*& address) {
  stride = RecPictureStride(rec);
  address = BmpWrapPixelAddress(rec.pBIHeader, rec.pBits, point.X - rec.ptOrigin.X, point.Y - rec.ptOrigin.Y);
}

TRect RecPictureGetRect(const TrecPicture& rec) {
  return {rec.ptOrigin.X, rec.ptOrigin.Y, rec.ptOrigin.X + RecPictureWidth(rec) - 1,
          rec.ptOrigin.Y + RecPictureHeight(rec) - 1};
}

// Pictures that don't overlap give an inverted rectangle, which callers must test for: columns
// 0..9 and 20..29 give Left 20 and Right 9.
TRect RecPictureIntersect(const TrecPicture& a, const TrecPicture& b) {
  TRect ra = RecPictureGetRect(a), rb = RecPictureGetRect(b);
  return {std::max(ra.Left, rb.Left), std::max(ra.Top, rb.Top), std::min(ra.Right, rb.Right),
          std::min(ra.Bottom, rb.Bottom)};
}
