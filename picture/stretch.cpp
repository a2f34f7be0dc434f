#include "picture/stretch.h"

#include "platform/user_error.h"

namespace {

// One axis of a pair of regions during clipping: origins and extents of source and destination.
struct TAxis {
  int64_t srcPos, srcLen, dstPos, dstLen;
};

bool Positive(const TAxis& a) { return a.srcLen > 0 && a.dstLen > 0; }

// One side of an axis (the region being cut against its picture) and the other side (the region
// shrinking with it).
struct TSide {
  int64_t& pos;
  int64_t& len;
  int64_t& otherPos;
  int64_t& otherLen;
};
TSide SourceSide(TAxis& a) { return {a.srcPos, a.srcLen, a.dstPos, a.dstLen}; }
TSide DestinationSide(TAxis& a) { return {a.dstPos, a.dstLen, a.srcPos, a.srcLen}; }

// Outer-coordinate clipping of one side against an extent: the other side loses the proportional
// amount, computed from the extents before the cut. false when nothing is left to draw.
bool ClipOuterSide(TAxis& a, TSide s, int64_t extent) {
  if (!Positive(a)) return false;
  if (s.pos < 0) {
    const int64_t k = s.otherLen * (-s.pos) / s.len;
    s.otherPos += k;
    s.otherLen -= k;
    s.len += s.pos;
    s.pos = 0;
    if (!Positive(a)) return false;
  }
  if (s.pos + s.len > extent) {
    s.otherLen -= s.otherLen * (s.pos + s.len - extent) / s.len;
    s.len = extent - s.pos;
    if (!Positive(a)) return false;
  }
  return true;
}

// Picture-coordinate clipping of StretchDIB, one step of one side at a time, dividing by the
// extent after the cut; false on a division by zero.
bool ClipBelowZero(TSide s) {
  if (s.pos >= 0) return true;
  s.len += s.pos;
  if (s.len == 0) return false;
  const int64_t k = (-s.pos) * s.otherLen / s.len;
  s.otherLen -= k;
  s.otherPos += k;
  s.pos = 0;
  return true;
}

bool ClipPast(TSide s, int64_t extent) {
  const int64_t e = s.pos + s.len - extent;
  if (e <= 0) return true;
  s.len -= e;
  if (s.len == 0) return false;
  s.otherLen -= e * s.otherLen / s.len;
  return true;
}

// Both regions lie inside their pictures; negative extents given by a caller can otherwise leave
// the clipped regions outside them.
bool Inside(const TAxis& a, int64_t srcExtent, int64_t dstExtent) {
  return Positive(a) && a.srcPos >= 0 && a.dstPos >= 0 && a.srcPos + a.srcLen <= srcExtent &&
         a.dstPos + a.dstLen <= dstExtent;
}

bool ClipPictureAxes(TAxis& x, TAxis& y, const BITMAPINFOHEADER& src, const BITMAPINFOHEADER& dst) {
  return ClipBelowZero(SourceSide(x)) && ClipBelowZero(SourceSide(y)) && ClipBelowZero(DestinationSide(x)) &&
         ClipBelowZero(DestinationSide(y)) && ClipPast(SourceSide(x), src.biWidth) &&
         ClipPast(SourceSide(y), src.biHeight) && ClipPast(DestinationSide(x), dst.biWidth) &&
         ClipPast(DestinationSide(y), dst.biHeight) && Inside(x, src.biWidth, dst.biWidth) &&
         Inside(y, src.biHeight, dst.biHeight);
}

TStretchArea AreaOf(const BITMAPINFOHEADER& h, uint8_t* topLeft, int width, int height) {
  return {topLeft, -static_cast<ptrdiff_t>(BmpRowStride(h.biWidth, h.biBitCount)), width, height};
}

bool Whole(int larger, int smaller) { return larger % smaller == 0; }

using TAlgorithm = void (*)(const TStretchArea&, const TStretchArea&, int);

TAlgorithm ChooseReduction(int wSrc, int hSrc, int wDst, int hDst, int iReduce) {
  bool whole = Whole(wSrc, wDst) && Whole(hSrc, hDst);
  bool high = iReduce == 1;
  if (whole) return high ? SubStretchDIBReduceN : SubStretchDIBReduceN_NoIP;
  return high ? SubStretchDIBReduceArea : SubStretchDIBNearest;
}

TAlgorithm ChooseEnlargement(int wSrc, int hSrc, int wDst, int hDst, int iExpand) {
  if (iExpand == 0)
    return Whole(wDst, wSrc) && Whole(hDst, hSrc) ? SubStretchDIBExpandN_NoIP : SubStretchDIBNearest;
  if (iExpand == 1 || wSrc < 4 || hSrc < 4) return SubStretchDIBLinear;
  return SubStretchDIBCubic;
}

// One axis reduced and the other enlarged: scale vertically into a temporary picture of the
// source's full width, then horizontally into the destination.
void StretchTwoPass(const BITMAPINFOHEADER* srcHeader, uint8_t* srcBits, int xSrc, int ySrc, int wSrc, int hSrc,
                    const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, int xDst, int yDst, int wDst, int hDst,
                    int iExpand, int iReduce) {
  BITMAPINFOHEADER temp = *srcHeader;
  temp.biHeight = hDst;
  temp.biSizeImage = static_cast<uint32_t>(BmpImageSize(temp));
  TDibSection* section = nullptr;
  if (BmpImageSize(temp) <= UINT32_MAX) {
    try {
      section = CreateDIBSectionV(temp, BmpImageSize(temp));
    } catch (const EUserError&) {
      section = nullptr;  // reported below, outside the handler, without the handled text
    }
  }
  if (!section) throw EUserError("StretchDIB: CreateDIBSection Failed.");
  struct TRelease {
    TDibSection* s;
    ~TRelease() { DeleteObjectV(s); }
  } release{section};
  StretchDIB(srcHeader, srcBits, xSrc, ySrc, wSrc, hSrc, &temp, section->bits, 0, 0, wSrc, hDst, iExpand, iReduce);
  StretchDIB(&temp, section->bits, 0, 0, wSrc, hDst, dstHeader, dstBits, xDst, yDst, wDst, hDst, iExpand, iReduce);
}

}  // namespace

void StretchDIB(const BITMAPINFOHEADER* srcHeader, uint8_t* srcBits, int xSrc, int ySrc, int wSrc, int hSrc,
                const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, int xDst, int yDst, int wDst, int hDst,
                int iExpand, int iReduce) {
  int depth = srcHeader->biBitCount;
  if (depth != dstHeader->biBitCount || (depth != 8 && depth != 24))
    throw EUserError("StretchDIB: Illegal biBitCount");
  if (wDst == 0 || hDst == 0) return;
  if (wSrc == 0 || hSrc == 0) throw EUserError("StretchDIB: Illegal (iWSrc, iHSrc)");
  TAxis x{xSrc, wSrc, xDst, wDst}, y{ySrc, hSrc, yDst, hDst};
  if (!ClipPictureAxes(x, y, *srcHeader, *dstHeader)) return;
  xSrc = int(x.srcPos), wSrc = int(x.srcLen), xDst = int(x.dstPos), wDst = int(x.dstLen);
  ySrc = int(y.srcPos), hSrc = int(y.srcLen), yDst = int(y.dstPos), hDst = int(y.dstLen);
  uint8_t* srcTopLeft = srcBits ? BmpPixelAddress(srcHeader, srcBits, xSrc, ySrc) : nullptr;
  uint8_t* dstTopLeft = dstBits ? BmpPixelAddress(dstHeader, dstBits, xDst, yDst) : nullptr;
  if (!srcTopLeft || !dstTopLeft) throw EUserError("StretchDIB: Illegal (pbTopLeftSrc or pbTopLeftDst)");

  TAlgorithm algorithm;
  if (wDst == wSrc && hDst == hSrc) {
    algorithm = SubStretchDIBCopy;
  } else if (wDst <= wSrc && hDst <= hSrc) {
    algorithm = ChooseReduction(wSrc, hSrc, wDst, hDst, iReduce);
  } else if (wDst >= wSrc && hDst >= hSrc) {
    algorithm = ChooseEnlargement(wSrc, hSrc, wDst, hDst, iExpand);
  } else {
    StretchTwoPass(srcHeader, srcBits, xSrc, ySrc, wSrc, hSrc, dstHeader, dstBits, xDst, yDst, wDst, hDst, iExpand,
                   iReduce);
    return;
  }
  algorithm(AreaOf(*srcHeader, srcTopLeft, wSrc, hSrc), AreaOf(*dstHeader, dstTopLeft, wDst, hDst), depth / 8);
}

void RecPictureStretch(TrecPicture& dst, int xDst, int yDst, int wDst, int hDst, const TrecPicture& src, int xSrc,
                       int ySrc, int wSrc, int hSrc, int iExpand, int iReduce) {
  TAxis x{int64_t(xSrc) - src.ptOrigin.X, wSrc, int64_t(xDst) - dst.ptOrigin.X, wDst};
  TAxis y{int64_t(ySrc) - src.ptOrigin.Y, hSrc, int64_t(yDst) - dst.ptOrigin.Y, hDst};
  // The destination against its picture on both axes first, then the source.
  if (!ClipOuterSide(x, DestinationSide(x), RecPictureWidth(dst)) ||
      !ClipOuterSide(y, DestinationSide(y), RecPictureHeight(dst)) ||
      !ClipOuterSide(x, SourceSide(x), RecPictureWidth(src)) || !ClipOuterSide(y, SourceSide(y), RecPictureHeight(src)))
    return;
  if (x.dstPos >= RecPictureWidth(dst) || y.dstPos >= RecPictureHeight(dst) || x.srcPos >= RecPictureWidth(src) ||
      y.srcPos >= RecPictureHeight(src))
    return;
  StretchDIB(src.pBIHeader, src.pBits, int(x.srcPos), int(y.srcPos), int(x.srcLen), int(y.srcLen), dst.pBIHeader,
             dst.pBits, int(x.dstPos), int(y.dstPos), int(x.dstLen), int(y.dstLen), iExpand, iReduce);
}
