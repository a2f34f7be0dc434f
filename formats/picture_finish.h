// The last step of loading a picture with options: what the reader reported beside the pixels is
// acted on. The embedded profile converts the pixels to sRGB (ColourManagement), the EXIF
// orientation turns them upright (AutoOrient), both at 24 bits; the opacity plane is kept, turned
// with the pixels, when KeepAlpha asks for it and dropped with a warning otherwise. A picture
// without profile, orientation or transparency is left exactly as the reader gave it.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/picture_extras.h"
#include "platform/bitmap_types.h"

// Header and bits are replaced when the picture changes.
void FinishPicture(const TLoadOptions& options, BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras);

// The opacity plane of a plain 32-bit picture (its fourth bytes); empty for other depths, when
// every pixel is opaque, or when every fourth byte is 0 (a picture that does not use them).
std::vector<uint8_t> OpacityOf32Bits(const BITMAPINFOHEADER* header, const uint8_t* bits);
// The picture at 32 bits with the opacity plane as its fourth bytes (blocks replaced), so that a
// loader can hand transparency on in the picture blocks alone, as plug-ins do.
void MergeOpacity(BITMAPINFOHEADER*& header, uint8_t*& bits, const std::vector<uint8_t>& opacity);
