// The device-context interface over a QPainter: how the windows draw pictures, anchors and frames.
#pragma once
#include <QPainter>

#include "platform/device_context.h"

class TQPainterDC : public TDeviceContext {
 public:
  explicit TQPainterDC(QPainter& painter) : painter_(painter) {}
  void TransferRow(int x, int y, const uint8_t* bgr, int width, uint32_t rop) override;
  void FillRect(const TRect& rect, TColorRef colour) override;
  void Line(int x0, int y0, int x1, int y1, TColorRef colour) override;
  void InvertRect(const TRect& rect) override;

  static QColor ToQColor(TColorRef colour);

 private:
  QPainter& painter_;
};
