/*
 * Derives the number of colour entries from the header block's size rather than from biClrUsed,
 * and the two readers check against that number before they touch the table.
 */
#include "picture/colour_table.h"

#include "picture/rec_picture.h"
#include "platform/global_memory.h"

size_t BmpHeaderBlockSize(const BITMAPINFOHEADER* header) {
  size_t size = GlobalSizeV(header);
  return size ? size : BmpHeaderSizeForDepth(header->biBitCount);
}

size_t BmpTableEntries(const BITMAPINFOHEADER* header) {
  size_t size = BmpHeaderBlockSize(header);
  // A 1064-byte block holds (1064 - 40) / 4 = 256 entries; a bare header holds none.
  return size > sizeof(BITMAPINFOHEADER) ? (size - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD) : 0;
}

RGBQUAD BmpTableEntry(const BITMAPINFOHEADER* header, size_t i) {
  return i < BmpTableEntries(header) ? BmpColorTable(header)[i] : RGBQUAD{0, 0, 0, 0};
}

std::array<uint32_t, 256> BmpIndexColours(const BITMAPINFOHEADER* header) {
  std::array<uint32_t, 256> colours{};
  size_t n = size_t(1) << (header->biBitCount <= 8 ? header->biBitCount : 8);
  if (header->biBitCount == 1 && header->biClrUsed == 1) {
    colours[0] = colours[1] = 0xFFFFFF;
    return colours;
  }
  size_t present = BmpTableEntries(header);
  const RGBQUAD* table = BmpColorTable(header);
  // A 4-bit picture whose block holds 2 entries fills only those; the other 14 keep the zero they
  // started with.
  for (size_t i = 0; i < n && i < present; ++i)
    colours[i] = table[i].rgbBlue | uint32_t(table[i].rgbGreen) << 8 | uint32_t(table[i].rgbRed) << 16;
  return colours;
}
