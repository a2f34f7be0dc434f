// Reduction of a 24-bit picture to at most 256 colours: the palette (the picture's own colour
// list when it fits, otherwise the box-split palette and tree), the mapping of every pixel through
// the tree or to the nearest palette colour, optional error diffusion, and transparency.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/progress.h"
#include "picture/reduction_quality.h"
#include "platform/bitmap_types.h"

// Makes a new 8-bit picture (a 1064-byte header block and a pixel block) in pBInfoDst/pBitsDst,
// which must be null on entry ("BmpConv24toNHigh: Parameter Error"). nColors 2..256 (others are a
// parameter error); cpType kCutVariance or kCutRange; bNearest maps to the nearest palette colour
// instead of walking the tree. With bTrans, pMask must be given: it is the mask byte of the
// top-left pixel, the byte of pixel (x, y) at pMask − y · iMaskStride + x, non-zero = transparent;
// transparent pixels get index 0, which holds colTrans (0x00BBGGRR), and biClrUsed counts that
// entry. pFixedColors (sorted 0x00BBGGRR values, nFixedColors of them, or null) is the palette when
// it has no more entries than nColors (nColors − 1 with bTrans). Reports "パレット作成中" and
// "画像生成中" through OnProgress with iProgressIndex ("パレット調整中" too when refining); a cancel
// leaves both outputs null. Any error leaves them null too and propagates. The default quality is the
// plain reduction; a picture whose own colours make the palette is never refined. With `splits`,
// the box-split palette comes from the cache's levels of this source, mask and criterion, shared
// with the other reductions of the same picture (the result is the same as without).
class TPaletteSplitCache;
void BmpConv24toNHigh(BITMAPINFOHEADER*& pBInfoDst, uint8_t*& pBitsDst, const BITMAPINFOHEADER* pBInfoSrc,
                      const uint8_t* pBitsSrc, int nColors, uint8_t cpType, bool bDither, bool bNearest, bool bTrans,
                      const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, const TColorRef* pFixedColors,
                      int nFixedColors, int iProgressIndex, TProgressCallback OnProgress,
                      const TReductionQuality& quality = {}, TPaletteSplitCache* splits = nullptr);

// The smallest depth d with 2^d >= nColors.
int PaletteDepth(int nColors);
