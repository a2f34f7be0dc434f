// A logical palette of our own: the version word and up to 256 entries of red, green, blue and
// flags, as the picture code hands it to whoever shows or maps palette pictures.
#pragma once
#include <cstdint>
#include <vector>

struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

struct TLogPalette {
  uint16_t palVersion = 0x300;
  std::vector<TPaletteEntry> entries;
};
