// Packed-DIB data structures and small geometry records shared by every layer.
// Layouts are byte-exact (little-endian, packed) because they are read from and written to files
// and clipboard blocks as they stand.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// Clipboard format numbers of the packed-DIB exchange.
constexpr unsigned CF_BITMAP = 2;
constexpr unsigned CF_DIB = 8;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Inclusive or exclusive as the operation using it states.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// 32-bit colour value 0x00BBGGRR: red in the low byte.
using TColorRef = uint32_t;

// Row stride ((width · depth + 31) div 32) · 4, in 64 bits so that no header from outside input
// can overflow it.
inline size_t BmpRowStride(int64_t width, int64_t depth) {
  return static_cast<size_t>(((width * depth + 31) / 32) * 4);
}

inline RGBQUAD* BmpColorTable(BITMAPINFOHEADER* header) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(header) + sizeof(BITMAPINFOHEADER));
}
inline const RGBQUAD* BmpColorTable(const BITMAPINFOHEADER* header) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) +
                                          sizeof(BITMAPINFOHEADER));
}
