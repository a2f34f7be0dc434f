/*
 * Takes a picture's opacity through the same two steps as its colours: resampling to the working
 * size, then cutting to the trim range. ResampleOpacity gives a packed plane, which
 * CutTrimmedAlpha joins with the model's working picture, mask and trim rectangle into one 32-bit
 * picture. HasPartialOpacity tells whether a plane holds more than a plain mask can express.
 */
#include "engine/opacity_plane.h"

#include <algorithm>
#include <cstring>

#include "engine/work_picture.h"
#include "range/range_model.h"

bool HasPartialOpacity(const std::vector<uint8_t>& plane) {
  // An empty plane gives false.
  return std::any_of(plane.begin(), plane.end(), [](uint8_t a) { return a != 0 && a != 255; });
}

std::vector<uint8_t> ResampleOpacity(const std::vector<uint8_t>& plane, const TrecPicture& loaded,
                                     const TSizeSetting& size) {
  const int w = RecPictureWidth(loaded), h = RecPictureHeight(loaded);
  if (KeepsOwnSize(loaded, size)) return plane;
  // The plane as a grey picture goes through the same resampling as the colours.
  TrecPicture grey{}, made{};
  TPictureGuard greyGuard(grey), madeGuard(made);
  RecPictureCreate(grey, loaded.ptOrigin, w, h, 24, false);
  const size_t stride = RecPictureStride(grey);
  for (int y = 0; y < h; ++y) {
    // Picture rows lie a stride apart, the plane's rows exactly w bytes, so the two offsets are
    // computed separately.
    uint8_t* row = grey.pBits + size_t(y) * stride;
    const uint8_t* a = plane.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) std::memset(row + 3 * x, a[x], 3);
  }
  MakeWorkPicture(made, grey, size);
  const int mw = RecPictureWidth(made), mh = RecPictureHeight(made);
  const size_t madeStride = RecPictureStride(made);
  std::vector<uint8_t> out(size_t(mw) * size_t(mh));
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) out[size_t(y) * size_t(mw) + size_t(x)] = made.pBits[size_t(y) * madeStride + 3 * size_t(x)];
  return out;
}

void CutTrimmedAlpha(TRangeModel& model, const std::vector<uint8_t>& workPlane, const std::vector<uint8_t>& ownPlane,
                     int ownWidth, int ownHeight) {
  // Freed before the checks, so an early return leaves no TrimmedAlpha rather than one of an older
  // range.
  RecPictureFree(model.TrimmedAlpha);
  const TrecPicture& work = model.WorkPicture;
  const int W = RecPictureWidth(work), H = RecPictureHeight(work);
  // An empty plane would match a working picture without pixels, hence the test of W.
  if (workPlane.size() != size_t(W) * size_t(H) || W <= 0 || ownPlane.size() != size_t(ownWidth) * size_t(ownHeight))
    return;
  const TrecPicture& trimmed = model.TrimmedPicture;
  const int left = trimmed.ptOrigin.X, top = trimmed.ptOrigin.Y;
  const int w = RecPictureWidth(trimmed), h = RecPictureHeight(trimmed);
  TrecPicture out{};
  TPictureGuard guard(out);
  RecPictureCreate(out, trimmed.ptOrigin, w, h, 32, false);
  const size_t workStride = RecPictureStride(work), maskStride = RecPictureStride(model.Mask),
               outStride = RecPictureStride(out);
  for (int y = 0; y < h; ++y) {
    // The trim rectangle counts from the top: with H = 10 and top = 2, y = 0 reads row 7.
    const size_t row = size_t(H - 1 - (top + y));  // rows bottom first in every plane
    const uint8_t* colour = work.pBits + row * workStride + 3 * size_t(left);
    const uint8_t* mask = model.Mask.pBits + row * maskStride + size_t(left);
    const uint8_t* opacity = workPlane.data() + row * size_t(W) + size_t(left);
    // The loaded plane's row nearest to this one, as the mask was made from it.
    const uint8_t* own = ownPlane.data() + size_t(int64_t(row) * ownHeight / H) * size_t(ownWidth);
    uint8_t* o = out.pBits + size_t(h - 1 - y) * outStride;
    for (int x = 0; x < w; ++x, o += 4) {
      const bool ownMark = own[int64_t(left + x) * ownWidth / W] < 128;
      // A marked pixel with own opacity 200 becomes 0; one with 100 keeps its resampled opacity,
      // so soft edges survive the mask.
      const uint8_t a = mask[x] && !ownMark ? 0 : opacity[x];
      if (a == 0) {
        std::memset(o, 0, 4);
        continue;
      }
      std::memcpy(o, colour + 3 * x, 3);
      o[3] = a;
    }
  }
  // The model owns the bits from here on; without the release the guard would free them.
  guard.Release();
  model.TrimmedAlpha = out;
}
