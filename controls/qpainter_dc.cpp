/*
 * Maps the device-context calls onto QPainter, converting exclusive right and bottom edges, colour
 * values and raster operations to Qt's conventions. Composition modes are put back after use,
 * since the painter is shared with the caller.
 */
#include "controls/qpainter_dc.h"

#include <QImage>

namespace {

QPainter::CompositionMode ModeOf(uint32_t rop) {
  switch (rop) {
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_Source;
  }
}

}  // namespace

QColor TQPainterDC::ToQColor(TColorRef colour) {
  // Red sits in the low byte: 0x0000FF becomes pure red.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void TQPainterDC::TransferRow(int x, int y, const uint8_t* bgr, int width, uint32_t rop) {
  if (width <= 0) return;
  // QImage::Format_BGR888 matches the blue-green-red byte order of 24-bit rows.
  QImage row(bgr, width, 1, width * 3, QImage::Format_BGR888);
  auto previous = painter_.compositionMode();
  painter_.setCompositionMode(ModeOf(rop));
  // The image wraps the caller's bytes without copying, so they must stay valid until drawImage
  // returns.
  painter_.drawImage(QPoint(x, y), row);
  painter_.setCompositionMode(previous);
}

void TQPainterDC::FillRect(const TRect& rect, TColorRef colour) {
  // QRect's two-corner constructor includes both corners, hence the minus one: Right 34 fills up
  // to column 33.
  painter_.fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)), ToQColor(colour));
}

void TQPainterDC::Line(int x0, int y0, int x1, int y1, TColorRef colour) {
  if (x0 == x1 && y0 == y1) return;
  // Shorten by one pixel towards the start: the end point is excluded.
  int dx = (x1 > x0) - (x1 < x0), dy = (y1 > y0) - (y1 < y0);
  painter_.setPen(QPen(ToQColor(colour), 0));
  painter_.drawLine(x0, y0, x1 - dx, y1 - dy);
}

void TQPainterDC::InvertRect(const TRect& rect) {
  auto previous = painter_.compositionMode();
  // XOR with white flips the colour bits, so a second call restores the area.
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter_.fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)), Qt::white);
  painter_.setCompositionMode(previous);
}
