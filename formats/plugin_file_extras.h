// What the loader reads itself from the files that plug-ins decode, since the plug-in interface
// carries pixels alone: the transparent colour index of a GIF's first image, the ICCP and EXIF
// chunks of a WebP file, and the ICC profile and orientation of a TIFF file's first directory. Only the
// structures around the pixels are read (block headers are stepped over), every length is checked
// against the file, and a damaged structure gives nothing.
#pragma once
#include <cstdint>
#include <string>

#include "formats/picture_extras.h"
#include "formats/picture_signature.h"
#include "platform/bitmap_types.h"

// Fills extras for a picture of the kind that a plug-in read: a GIF's transparent pixels (an 8-bit
// picture whose index is the transparent one) as the opacity plane, a WebP or TIFF file's profile,
// and a WebP file's EXIF or a TIFF file's orientation. Other kinds are left alone.
void ReadPluginFileExtras(const std::string& fileName, TPictureKind kind, const BITMAPINFOHEADER* header,
                          const uint8_t* bits, TPictureExtras& extras);

// The transparent index named by the graphic control extension before the first image of a GIF
// stream; −1 when there is none.
int GifTransparentIndex(const std::string& fileName);
