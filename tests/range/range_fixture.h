// Small pictures for the range tests: 24-bit pictures from rows of colour letters and mask dumps.
#pragma once
#include <string>
#include <vector>

#include "range/range_model.h"

// Colour per letter: '.' white, 'A' red, 'B' blue, anything else its code in every channel.
inline TColorRef LetterColour(char c) {
  switch (c) {
    case '.': return 0xFFFFFF;
    case 'A': return 0x0000FF;
    case 'B': return 0xFF0000;
    default: return uint8_t(c) * 0x010101u;
  }
}

inline void SetColour(TrecPicture& rec, int x, int y, TColorRef c) {
  uint8_t* p = RecPicturePixelAddress(rec, x, y);
  p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
}

inline TColorRef ColourAt(const TrecPicture& rec, int x, int y) {
  const uint8_t* p = RecPicturePixelAddress(rec, x, y);
  return TColorRef(p[2]) | TColorRef(p[1]) << 8 | TColorRef(p[0]) << 16;
}

// A model whose working picture is drawn by the rows, reset as after loading.
inline void LoadRows(TRangeModel& model, const std::vector<std::string>& rows) {
  RecPictureCreate(model.WorkPicture, {}, int(rows[0].size()), int(rows.size()), 24, true);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) SetColour(model.WorkPicture, int(x), int(y), LetterColour(rows[y][x]));
  ResetRangeModel(model);
}

// The mask as rows of '#' (255) and '.' (0).
inline std::vector<std::string> MaskRows(const TRangeModel& model) {
  std::vector<std::string> rows;
  for (int y = 0; y < RecPictureHeight(model.Mask); ++y) {
    std::string row;
    for (int x = 0; x < RecPictureWidth(model.Mask); ++x) {
      uint8_t m = *RecPicturePixelAddress(model.Mask, x, y);
      row += m == 255 ? '#' : m == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;
