// Palette construction of the full colour reduction: the opaque pixels of a 24-bit picture are
// split recursively into boxes to a fixed depth, each split on the channel of the largest weighted
// spread at its integer mean; the boxes at the depth limit become the palette entries (their mean
// colours) and the splits form the palette tree. Entries are numbered depth first, high side first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/palette_tree.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"

// Split criterion: 0 the largest weighted variance, 1 the largest weighted range.
constexpr uint8_t kCutVariance = 0;
constexpr uint8_t kCutRange = 1;

// Builds the 256-entry palette (zeroed first) and the tree of a 24-bit picture at depth iDepth
// (2^iDepth leaves, 1..8). With bTrans and a mask (pMask: the mask byte of the top-left pixel,
// rows iMaskStride apart going up; non-zero = transparent) only the opaque pixels take part.
// nColors becomes the number of entries of picture colours. With bTrans the transparent colour
// colTrans (0x00BBGGRR) takes entry nColors; when the picture colours fill all 2^iDepth entries,
// the two entries split on the smallest spread are merged first. Reports "パレット作成中" after
// every leaf; a cancel returns early with bCancel set and the palette and tree not usable.
// Errors: "CutPixels: Invalid cpType", "GetReducedColorsHigh: Invalid Index", the memory error.
void GetReducedColorsHigh(const BITMAPINFOHEADER* header, const uint8_t* bits, int& nColors, RGBQUAD* palette,
                          TPaletteTree& tree, int iDepth, TProgressCallback callback, uint8_t cpType, bool bTrans,
                          const uint8_t* pMask, ptrdiff_t iMaskStride, TColorRef colTrans, int iProgressIndex,
                          bool& bCancel);
