/*
 * Turns a picture or an opacity plane into the model's 8-bit mask, 255 for transparent and 0 for
 * opaque, and brings the rest of the model in line with it. Both paths keep the same order: the
 * mask is filled, HasTrans is set to match it, and View is composed from the finished mask. Input
 * that does not fit is turned away before the model is touched.
 */
#include "range/mask_picture.h"

#include <algorithm>
#include <cstring>

#include "range/range_rect.h"

void MaskFromPicture(const TrecPicture& picture, TrecPicture& mask) {
  const int w = RecPictureWidth(picture), h = RecPictureHeight(picture);
  TrecPicture made{};
  TPictureGuard guard(made);
  RecPictureCreate(made, {0, 0}, w, h, 8, false);
  std::memset(made.pBits, 0, RecPictureImageSize(made));
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = BmpPixelAddress(picture.pBIHeader, picture.pBits, 0, y);
    uint8_t* m = BmpPixelAddress(made.pBIHeader, made.pBits, 0, y);
    // Comparing the sum with 384 avoids a rounded division: 128, 128, 127 gives 383 and stays
    // opaque, while 255, 129, 0 gives 384 and becomes transparent.
    for (int x = 0; x < w; ++x, p += 3) m[x] = p[0] + p[1] + p[2] >= 3 * 128 ? 255 : 0;
  }
  // The guard must let go before mask takes over the record, or both would own the same memory.
  guard.Release();
  RecPictureFree(mask);
  mask = made;
}

bool MaskHasTransparency(const TrecPicture& mask) {
  const int w = RecPictureWidth(mask), h = RecPictureHeight(mask);
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = BmpPixelAddress(mask.pBIHeader, mask.pBits, 0, y);
    if (std::any_of(m, m + w, [](uint8_t b) { return b != 0; })) return true;
  }
  return false;
}

TMaskPictureFit MaskPictureFit(const TRangeModel& model, const TrecPicture* maskPicture, const TRect& range) {
  const int w = RecPictureWidth(model.WorkPicture), h = RecPictureHeight(model.WorkPicture);
  // The size is tested first, so MaskSize is the answer when the range is wrong as well.
  if (maskPicture && (RecPictureWidth(*maskPicture) != w || RecPictureHeight(*maskPicture) != h))
    return TMaskPictureFit::MaskSize;
  if (!RangeLiesWithin(range, w, h)) return TMaskPictureFit::RangeOutside;
  return TMaskPictureFit::Fits;
}

TMaskPictureFit ApplyMaskPicture(TRangeModel& model, const TrecPicture* maskPicture, TColorRef transColor,
                                 const TRect& range) {
  const TMaskPictureFit fit = MaskPictureFit(model, maskPicture, range);
  if (fit != TMaskPictureFit::Fits) return fit;
  if (maskPicture)
    MaskFromPicture(*maskPicture, model.Mask);
  else
    ClearMask(model);
  model.HasTrans = maskPicture && MaskHasTransparency(model.Mask);
  model.TransColor = transColor;
  ComposeView(model);
  return fit;
}

void ApplyOpacityPlane(TRangeModel& model, const std::vector<uint8_t>& plane, int planeWidth, int planeHeight) {
  const int w = RecPictureWidth(model.Mask), h = RecPictureHeight(model.Mask);
  if (w <= 0 || h <= 0 || planeWidth <= 0 || planeHeight <= 0 ||
      plane.size() != size_t(planeWidth) * size_t(planeHeight))
    return;
  // Rows are counted from the bottom in both, so the nearest source row of row y is the same
  // fraction of the height either way.
  for (int y = 0; y < h; ++y) {
    // The product is taken in 64 bits, and the division keeps sy below planeHeight: with 6 plane
    // rows and h = 3, rows 0, 1, 2 read 0, 2, 4.
    const int sy = static_cast<int>(int64_t(y) * planeHeight / h);
    const uint8_t* source = plane.data() + size_t(sy) * size_t(planeWidth);
    uint8_t* m = model.Mask.pBits + size_t(y) * RecPictureStride(model.Mask);
    for (int x = 0; x < w; ++x) m[x] = source[int64_t(x) * planeWidth / w] < 128 ? 255 : 0;
  }
  model.HasTrans = MaskHasTransparency(model.Mask);
  ComposeView(model);
}
