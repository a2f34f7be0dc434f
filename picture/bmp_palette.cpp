/*
 * Builds a palette object by reading each colour through BmpTableEntry, which bounds the index by
 * the header block.
 */
#include "picture/bmp_palette.h"

#include "picture/colour_table.h"

std::unique_ptr<TLogPalette> BmpCreatePalette(const BITMAPINFOHEADER* header) {
  uint32_t k = header->biClrUsed;
  // A 4-bit header with biClrUsed 0 gives 16.
  if (k == 0 && header->biBitCount <= 8) k = 1u << header->biBitCount;
  if (k == 0 || k > 256) return nullptr;
  auto palette = std::make_unique<TLogPalette>();
  palette->entries.resize(k);
  for (uint32_t i = 0; i < k; ++i) {
    RGBQUAD q = BmpTableEntry(header, i);
    palette->entries[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return palette;
}
