// What a picture file holds beside its pixels, as the readers report it: the EXIF orientation, an
// embedded ICC colour profile and the transparency. Readers given a TPictureExtras fill it; readers
// given none behave as before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/load_options.h"

struct TPictureExtras {
  // Asked of the JPEG reader: CMYK pixels go through the embedded profile (when it is usable)
  // instead of the plain ink formula.
  bool CmykThroughProfile = false;

  // EXIF orientation 1 … 8 as stored; 0 when the file names none (or an invalid one).
  int Orientation = 0;
  // The embedded ICC profile still to be applied to the pixels (empty: none, or already applied).
  std::vector<uint8_t> IccProfile;
  // Opacity per pixel (0 transparent … 255 opaque), one byte a pixel in the rows of the pixel
  // block (bottom row first, no padding); empty when the file has no transparency.
  std::vector<uint8_t> Alpha;
  std::vector<TLoadWarning> Warnings;
  // The depth of the picture as the reader gave it, before the loader converted it.
  int StoredBits = 0;

  void Warn(TLoadWarning warning) {
    for (TLoadWarning w : Warnings)
      if (w == warning) return;
    Warnings.push_back(warning);
  }
};
