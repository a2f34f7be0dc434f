// Shared by the fuzz targets: reading every byte of a decoded picture's blocks, so that a header
// promising more than its blocks hold shows up under AddressSanitizer.
#pragma once
#include <cstdint>

#include "picture/rec_picture.h"
#include "platform/global_memory.h"

inline void Touch(const BITMAPINFOHEADER* header, const uint8_t* bits) {
  volatile uint8_t sum = 0;
  if (!header) return;
  const auto* h = reinterpret_cast<const uint8_t*>(header);
  size_t headerSize = BmpHeaderSizeForDepth(header->biBitCount);
  for (size_t i = 0; i < headerSize; ++i) sum = sum + h[i];
  size_t image = BmpImageSize(*header);
  for (size_t i = 0; bits && i < image; ++i) sum = sum + bits[i];
}

inline void TouchAndFree(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  Touch(header, bits);
  GlobalFreeV(header);
  GlobalFreeV(bits);
}
