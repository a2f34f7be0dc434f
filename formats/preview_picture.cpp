/*
 * Runs a loader and turns what it delivers into an 8- or 24-bit picture. The loaded blocks stay
 * under a guard until the conversion has succeeded and only then pass to the caller's record,
 * which was emptied at the start.
 */
#include "formats/preview_picture.h"

#include "picture/conversion.h"

namespace {

// Brings the picture to a depth the drawing takes (8 or 24 bits); false for any other depth.
bool MakeDrawable(TrecPicture& picture, bool paletteDisplay) {
  switch (RecPictureBitCount(picture)) {
    case 1:
    case 4: ConvBmpTo8(picture.pBIHeader, picture.pBits); break;
    case 16:
    case 32: {
      TrecPicture wide{};
      RecPictureConvertTo24(wide, picture, false);
      RecPictureFree(picture);
      picture = wide;
      break;
    }
    case 8:
    case 24: break;
    default: return false;
  }
  if (paletteDisplay) ConvBmpTo8(picture.pBIHeader, picture.pBits);
  return true;
}

}  // namespace

bool MakePreviewPicture(const TPreviewRequest& request, const TPreviewLoad& load, SpiProgress progress,
                        intptr_t data, TrecPicture& picture) {
  picture = {};
  TrecPicture loaded{};
  TPictureGuard guard(loaded);
  try {
    if (load(request.Path, loaded.pBIHeader, loaded.pBits, request.Quick, progress, data) != 0) return false;
    if (!loaded.pBIHeader || !loaded.pBits || !MakeDrawable(loaded, request.PaletteDisplay)) return false;
  } catch (...) {
    return false;
  }
  // The caller's record takes over the blocks here, so the guard must no longer free them.
  guard.Release();
  picture = loaded;
  return true;
}
