// The device-context interface that pictures are drawn through. The window layer implements it over
// QPainter; TMemoryDC implements it over a 24-bit blue-green-red pixel buffer for the engine and
// the tests. Coordinates are device pixels, y growing downward.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap_types.h"

// Raster operations: the values of the platform's ternary raster-operation codes.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t DSTINVERT = 0x00550009;

class TDeviceContext {
 public:
  virtual ~TDeviceContext() = default;
  // Transfers `width` 24-bit pixels (blue, green, red) to the row y starting at x with a raster
  // operation; pixels outside the device are dropped.
  virtual void TransferRow(int x, int y, const uint8_t* bgr, int width, uint32_t rop) = 0;
  // Fills the rectangle (right and bottom exclusive) with a colour 0x00BBGGRR.
  virtual void FillRect(const TRect& rect, TColorRef colour) = 0;
  // A one-pixel line from (x0, y0) to (x1, y1), the end point excluded.
  virtual void Line(int x0, int y0, int x1, int y1, TColorRef colour) = 0;
  // Inverts the pixels of the rectangle (right and bottom exclusive).
  virtual void InvertRect(const TRect& rect) = 0;
};

// Applies a raster operation to one destination byte.
uint8_t ApplyRop(uint32_t rop, uint8_t src, uint8_t dst);

// A device context over a caller-owned 24-bit buffer, rows top-down with the given stride
// (or over its own buffer when constructed with a size only).
class TMemoryDC : public TDeviceContext {
 public:
  TMemoryDC(int width, int height, TColorRef background = 0);
  TMemoryDC(uint8_t* pixels, int width, int height, int stride);

  void TransferRow(int x, int y, const uint8_t* bgr, int width, uint32_t rop) override;
  void FillRect(const TRect& rect, TColorRef colour) override;
  void Line(int x0, int y0, int x1, int y1, TColorRef colour) override;
  void InvertRect(const TRect& rect) override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Colour 0x00BBGGRR at (x, y).
  TColorRef Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColorRef colour);

 private:
  uint8_t* Row(int y) const { return pixels_ + static_cast<ptrdiff_t>(y) * stride_; }
  std::vector<uint8_t> own_;
  uint8_t* pixels_;
  int width_, height_, stride_;
};
