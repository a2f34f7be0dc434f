// The DIB-section stand-in: a small object owning the pixel memory of a picture that may be drawn
// into and drawn from through a device context (TMemoryDC over its rows).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmap_types.h"

struct TDibSection {
  uint8_t* bits = nullptr;  // a global memory block of the header's image size
  size_t size = 0;
};

// Creates a section for the header's size and depth; raises kOutOfMemoryText on failure.
TDibSection* CreateDIBSectionV(const BITMAPINFOHEADER& header, size_t imageSize);
// Releases the section and its pixels; false for null.
bool DeleteObjectV(TDibSection* section);
