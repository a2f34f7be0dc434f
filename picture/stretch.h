// Resampling: copies a rectangular region of one 8- or 24-bit picture into a rectangular region of
// another, scaling each axis on its own. RecPictureStretch takes regions in outer coordinates and
// clips them proportionally; StretchDIB checks and clips regions in picture coordinates and picks
// the scaling algorithm from the ratio and the qualities (iReduce 0 low, 1 high; iExpand 0 low,
// 1 middle, 2 high). Every channel byte is resampled on its own, and each source row is read once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/rec_picture.h"

void RecPictureStretch(TrecPicture& dst, int xDst, int yDst, int wDst, int hDst, const TrecPicture& src, int xSrc,
                       int ySrc, int wSrc, int hSrc, int iExpand, int iReduce);

void StretchDIB(const BITMAPINFOHEADER* srcHeader, uint8_t* srcBits, int xSrc, int ySrc, int wSrc, int hSrc,
                const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, int xDst, int yDst, int wDst, int hDst,
                int iExpand, int iReduce);

// One region of a picture as the scaling algorithms see it: the address of its top-left pixel, the
// address step from a row to the row below it (negative for bottom-up storage) and its extent.
struct TStretchArea {
  uint8_t* topLeft = nullptr;
  ptrdiff_t rowStep = 0;
  int width = 0;
  int height = 0;
};

// The scaling algorithms; b is the number of bytes per pixel (1 or 3).
void SubStretchDIBCopy(const TStretchArea& src, const TStretchArea& dst, int b);
// Reduction by whole factors: the top-left pixel of each block, or the truncated block mean.
void SubStretchDIBReduceN_NoIP(const TStretchArea& src, const TStretchArea& dst, int b);
void SubStretchDIBReduceN(const TStretchArea& src, const TStretchArea& dst, int b);
// Reduction by any ratio: area average with exact coverage, rounded half up.
void SubStretchDIBReduceArea(const TStretchArea& src, const TStretchArea& dst, int b);
// Corner-aligned nearest neighbour, for reduction and enlargement.
void SubStretchDIBNearest(const TStretchArea& src, const TStretchArea& dst, int b);
// Enlargement by whole factors, each source pixel repeated.
void SubStretchDIBExpandN_NoIP(const TStretchArea& src, const TStretchArea& dst, int b);
// Bilinear enlargement with weights in 1/1024, truncating.
void SubStretchDIBLinear(const TStretchArea& src, const TStretchArea& dst, int b);
// Four-point Lagrange enlargement with weights in 1/2048, clamped; source extents at least 4.
void SubStretchDIBCubic(const TStretchArea& src, const TStretchArea& dst, int b);
