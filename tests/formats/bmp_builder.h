// Test helper: the bytes of a small BMP file with a 40-byte header, built field by field.
#pragma once
#include <cstdint>
#include <algorithm>
#include <vector>

#include "platform/global_memory.h"

// A BMP file with a 40-byte header: table (or masks) words, then the pixel bytes as given.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t depth, uint32_t compression,
                                    const std::vector<uint32_t>& tableWords, const std::vector<uint8_t>& pixels,
                                    uint32_t clrUsed = 0, int64_t sizeImage = -1) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  uint32_t offset = 54 + 4 * uint32_t(tableWords.size());
  u16(0x4D42); u32(offset + uint32_t(pixels.size())); u32(0); u32(offset);
  u32(40); u32(uint32_t(width)); u32(uint32_t(height)); u16(1); u16(depth); u32(compression);
  u32(sizeImage < 0 ? uint32_t(pixels.size()) : uint32_t(sizeImage)); u32(0); u32(0); u32(clrUsed); u32(0);
  for (uint32_t w : tableWords) u32(w);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The same picture as a packed DIB in a global block (the file without its 14-byte file header).
inline void* MakePackedDib(const std::vector<uint8_t>& file) {
  void* block = GlobalAllocV(GMEM_FIXED, file.size() - 14);
  std::copy(file.begin() + 14, file.end(), static_cast<uint8_t*>(block));
  return block;
}
