// Test helper: the bytes of a small BMP file with a 40-byte header, built field by field, and the
// same file with a V4 or V5 header.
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

// A file whose 40-byte header is widened to a V4 (108) or V5 (124) header: the masks of a
// bit-fields picture move into the header, the rest of the extra bytes are zero.
inline std::vector<uint8_t> Widened(std::vector<uint8_t> file, uint32_t headerSize, const std::vector<uint32_t>& masks) {
  std::vector<uint8_t> extra(headerSize - 40, 0);
  for (size_t i = 0; i < masks.size(); ++i)
    for (int b = 0; b < 4; ++b) extra[4 * i + b] = uint8_t(masks[i] >> (8 * b));
  file[14] = uint8_t(headerSize);
  file.insert(file.begin() + 54, extra.begin(), extra.end());
  for (size_t at : {size_t{2}, size_t{10}}) {  // file size and pixel offset grow by the extra bytes
    uint32_t v = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    v += uint32_t(extra.size());
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  }
  return file;
}
