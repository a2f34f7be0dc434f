/*
 * Draws into a buffer of blue, green, red bytes. Rectangles and lines go pixel by pixel through
 * SetPixel(), which drops points outside the buffer and splits the 0x00BBGGRR colour;
 * TransferRow() clips its span once and combines bytes through ApplyRop().
 */
#include "platform/device_context.h"

#include <algorithm>
#include <cstdlib>

uint8_t ApplyRop(uint32_t rop, uint8_t src, uint8_t dst) {
  switch (rop) {
    case SRCPAINT: return src | dst;
    case SRCAND: return src & dst;
    case SRCINVERT: return src ^ dst;
    case DSTINVERT: return static_cast<uint8_t>(~dst);
    // SRCCOPY and any code not listed copy the source.
    default: return src;
  }
}

TMemoryDC::TMemoryDC(int width, int height, TColorRef background)
    : own_(static_cast<size_t>(std::max(width, 0)) * 3 * std::max(height, 0)),
      pixels_(own_.data()), width_(width), height_(height), stride_(width * 3) {
  FillRect({0, 0, width, height}, background);
}

TMemoryDC::TMemoryDC(uint8_t* pixels, int width, int height, int stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride) {}

void TMemoryDC::TransferRow(int x, int y, const uint8_t* bgr, int width, uint32_t rop) {
  if (y < 0 || y >= height_) return;
  // With x = -2 the first two source pixels are skipped and pixel 2 lands in column 0.
  int first = std::max(0, -x);
  int last = std::min(width, width_ - x);
  uint8_t* row = Row(y);
  for (int i = first; i < last; ++i)
    for (int c = 0; c < 3; ++c) row[(x + i) * 3 + c] = ApplyRop(rop, bgr[i * 3 + c], row[(x + i) * 3 + c]);
}

void TMemoryDC::FillRect(const TRect& rect, TColorRef colour) {
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, height_); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, width_); ++x) SetPixel(x, y, colour);
}

void TMemoryDC::Line(int x0, int y0, int x1, int y1, TColorRef colour) {
  // Bresenham, end point excluded.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // err weighs the two directions against each other. From (0,0) to (3,1) it starts at 3 - 1 = 2
  // and the pixels set are (0,0), (1,0) and (2,1).
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    SetPixel(x0, y0, colour);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

void TMemoryDC::InvertRect(const TRect& rect) {
  for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, height_); ++y)
    for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, width_); ++x)
      SetPixel(x, y, Pixel(x, y) ^ 0xFFFFFFu);
}

// Does not check its coordinates, unlike SetPixel(): the caller must stay inside the buffer, as
// the clamped loops of InvertRect() do.
TColorRef TMemoryDC::Pixel(int x, int y) const {
  const uint8_t* p = Row(y) + x * 3;
  return static_cast<TColorRef>(p[2]) | (static_cast<TColorRef>(p[1]) << 8) | (static_cast<TColorRef>(p[0]) << 16);
}

void TMemoryDC::SetPixel(int x, int y, TColorRef colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = Row(y) + x * 3;
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
}
