// The peak signal-to-noise ratio of a variant against the 24-bit picture it was made from, over the
// red, green and blue samples of the opaque pixels: 10 · log10(255² / mean squared error) dB. The
// variant is a 24-bit picture or an 8-bit palette picture of the same size; the squared errors are
// summed exactly in integers, so the figure does not depend on the order of the pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/quality_figure.h"
#include "platform/bitmap_types.h"

// Both headers are global blocks (an 8-bit variant's colour table is read as far as its block holds it).
// Compares every pixel of `variant` with the pixel of `source` at the same place. pMask is null (all
// opaque) or the mask byte paired with the top-left pixel, the byte of pixel (x, y) (y = 0 the top
// row) at pMask − y · iMaskStride + x; pixels whose byte is not 0 are left out. A source that is not
// 24 bits, a variant that is neither 8 nor 24 bits, or a size mismatch raises
// "PicturePsnr: Invalid Picture".
TPsnr PicturePsnr(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const BITMAPINFOHEADER* variant,
                  const uint8_t* variantBits, const uint8_t* pMask, ptrdiff_t iMaskStride);

// The same figure summed row by row as a 24-bit variant's rows arrive (from a decoder, without a
// whole picture), against a source and mask as PicturePsnr takes them; each row counted once, in
// any order. A source that is not 24 bits raises "PicturePsnr: Invalid Picture".
class TPsnrRows {
 public:
  TPsnrRows(const BITMAPINFOHEADER* source, const uint8_t* sourceBits, const uint8_t* pMask, ptrdiff_t iMaskStride);
  // Row y (0 the top) of the variant: `width` pixels of blue, green, red samples. A row of another
  // width than the source's, or outside it, raises "PicturePsnr: Invalid Picture".
  void AddRow(int y, const uint8_t* bgr, int width);
  const TPsnr& Result() const { return result_; }

 private:
  const BITMAPINFOHEADER* source_;
  const uint8_t* sourceBits_;
  const uint8_t* mask_;
  ptrdiff_t maskStride_;
  TPsnr result_;
};
