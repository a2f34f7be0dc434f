// The in-memory picture record and its memory rules: creation, release, copying, pixel addressing.
// Drawing and colour fill are in rec_picture_draw.h, the packed-DIB exchange with the clipboard in
// rec_picture_clipboard.h, BMP files in bmp_file.h. A TrecPicture is a plain record; only the
// record operations allocate, move or release its memory, and an all-zero record is the empty
// picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bitmap_types.h"
#include "platform/device_context.h"
#include "platform/dib_section.h"

struct TrecPicture {
  TDibSection* hBitmap = nullptr;      // owns the pixels when set
  BITMAPINFOHEADER* pBIHeader = nullptr;  // header + colour table or masks, a global block
  uint8_t* pBits = nullptr;            // bottom-up rows padded to 4 bytes
  TPoint ptOrigin;                     // top-left pixel in the caller's outer space
};

// Stride · height (the stride is BmpRowStride), in 64 bits so that no header from outside input
// can overflow it.
inline size_t BmpImageSize(const BITMAPINFOHEADER& h) {
  return BmpRowStride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
}
// Header block size for a depth: 40 + 4·2^depth for 1, 4, 8; 52 for 16 and 32; 40 for 24.
size_t BmpHeaderSizeForDepth(int depth);

// Address of pixel (x, y) in picture coordinates, y = 0 the top row; null outside.
uint8_t* BmpPixelAddress(const BITMAPINFOHEADER* header, uint8_t* bits, int x, int y);
// Address with (x, y) wrapped into the picture in both axes.
uint8_t* BmpWrapPixelAddress(const BITMAPINFOHEADER* header, uint8_t* bits, int x, int y);

inline int RecPictureWidth(const TrecPicture& rec) { return rec.pBIHeader ? rec.pBIHeader->biWidth : 0; }
inline int RecPictureHeight(const TrecPicture& rec) { return rec.pBIHeader ? rec.pBIHeader->biHeight : 0; }
inline int RecPictureBitCount(const TrecPicture& rec) { return rec.pBIHeader ? rec.pBIHeader->biBitCount : 0; }
inline size_t RecPictureStride(const TrecPicture& rec) {
  return BmpRowStride(RecPictureWidth(rec), RecPictureBitCount(rec));
}
inline bool RecPictureIsEmpty(const TrecPicture& rec) { return rec.pBIHeader == nullptr; }

void RecPictureCreate(TrecPicture& rec, const TPoint& origin, int iWidth, int iHeight, int iBitCount,
                      bool bSection);
// A new picture (the old one freed, no section) whose pixels are all 0 in a fresh zeroed block: a
// large one costs memory only where it is written (a mask nothing marks costs next to nothing).
void RecPictureCreateZeroed(TrecPicture& rec, const TPoint& origin, int iWidth, int iHeight, int iBitCount);
void RecPictureFree(TrecPicture& rec);
void RecPictureCopy(TrecPicture& dst, const TrecPicture& src, bool bSection);
void RecPictureMakeSection(TrecPicture& rec);
size_t RecPictureImageSize(const TrecPicture& rec);
// Pixel at outer point (X, Y), null outside the picture.
uint8_t* RecPicturePixelAddress(const TrecPicture& rec, int X, int Y);
// Pixel at the outer point wrapped into the picture; also gives the row stride.
void RecPictureWrapAddress(const TrecPicture& rec, const TPoint& point, size_t& stride, uint8_t*& address);
// Inclusive rectangle of the picture in outer coordinates.
TRect RecPictureGetRect(const TrecPicture& rec);
TRect RecPictureIntersect(const TrecPicture& a, const TrecPicture& b);

// Owns a record for the length of a scope: frees it unless released.
class TPictureGuard {
 public:
  explicit TPictureGuard(TrecPicture& rec) : rec_(&rec) {}
  ~TPictureGuard() { if (rec_) RecPictureFree(*rec_); }
  TPictureGuard(const TPictureGuard&) = delete;
  TPictureGuard& operator=(const TPictureGuard&) = delete;
  void Release() { rec_ = nullptr; }

 private:
  TrecPicture* rec_;
};
