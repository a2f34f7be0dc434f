#include "controls/frame3d.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/qpainter_dc.h"

namespace {

// The same frame drawn into memory and through QPainter gives the same pixels.
TEST(DrawFrame3D, SunkenBevelsAndFill) {
  TMemoryDC mem(6, 5, 0x123456);
  DrawFrame3D(mem, {0, 0, 6, 5}, false, 0x00FF00);
  EXPECT_EQ(mem.Pixel(0, 0), 0x808080u);  // outer top-left
  EXPECT_EQ(mem.Pixel(0, 3), 0x808080u);
  EXPECT_EQ(mem.Pixel(1, 1), 0x000000u);  // inner top-left
  EXPECT_EQ(mem.Pixel(0, 4), 0xFFFFFFu);  // outer bottom-right starts at (left, bottom-1)
  EXPECT_EQ(mem.Pixel(5, 1), 0xFFFFFFu);
  EXPECT_EQ(mem.Pixel(4, 3), 0xC0C0C0u);  // inner bottom-right
  EXPECT_EQ(mem.Pixel(2, 2), 0x00FF00u);  // the inset fill
  EXPECT_EQ(mem.Pixel(3, 2), 0x00FF00u);

  QImage image(6, 5, QImage::Format_RGB32);
  image.fill(QColor(0x56, 0x34, 0x12));
  {
    QPainter painter(&image);
    TQPainterDC dc(painter);
    DrawFrame3D(dc, {0, 0, 6, 5}, false, 0x00FF00);
  }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      QRgb p = image.pixel(x, y);
      TColorRef c = qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16);
      EXPECT_EQ(c, mem.Pixel(x, y)) << x << "," << y;
    }
}

}  // namespace
