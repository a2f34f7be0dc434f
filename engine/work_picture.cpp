/*
 * Resamples the loaded picture into a new working picture, and tells by the same OutputSize
 * calculation when that would change nothing.
 */
#include "engine/work_picture.h"

#include "picture/stretch.h"

void MakeWorkPicture(TrecPicture& work, const TrecPicture& loaded, const TSizeSetting& size) {
  const int w = RecPictureWidth(loaded), h = RecPictureHeight(loaded);
  const TSize out = OutputSize(size, w, h);
  TrecPicture made;
  TPictureGuard guard(made);
  RecPictureCreate(made, {0, 0}, out.Width, out.Height, 24, true);
  RecPictureStretch(made, 0, 0, out.Width, out.Height, loaded, loaded.ptOrigin.X, loaded.ptOrigin.Y, w, h,
                    size.ExpandQuality, size.ReduceQuality);
  // The old picture goes only after the new one is complete, so an exception while resampling
  // leaves work as it was.
  RecPictureFree(work);
  work = made;
  guard.Release();
}

bool KeepsOwnSize(const TrecPicture& loaded, const TSizeSetting& size) {
  const int w = RecPictureWidth(loaded), h = RecPictureHeight(loaded);
  const TSize out = OutputSize(size, w, h);
  return out.Width == w && out.Height == h;
}
