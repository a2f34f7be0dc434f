/*
 * Pairs a pixel block with the record that owns it; should GlobalAllocV throw, the unique_ptr
 * still frees the record.
 */
#include "platform/dib_section.h"

#include <memory>

#include "platform/global_memory.h"

TDibSection* CreateDIBSectionV(const BITMAPINFOHEADER&, size_t imageSize) {
  auto section = std::make_unique<TDibSection>();
  section->bits = static_cast<uint8_t*>(GlobalAllocV(GMEM_FIXED, imageSize));
  section->size = imageSize;
  return section.release();
}

bool DeleteObjectV(TDibSection* section) {
  if (!section) return false;
  GlobalFreeV(section->bits);
  delete section;
  return true;
}
