#include "controls/hand_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

constexpr int kSize = 32;

// A glove seen from the back: four fingers (long when open, knuckles when closed), a thumb and the palm.
void DrawHand(QPainter& p, bool open) {
  QPainterPath hand;
  hand.setFillRule(Qt::WindingFill);
  const int fingerTop = open ? 4 : 11;
  for (int i = 0; i < 4; ++i) hand.addRoundedRect(QRectF(8 + i * 4.2, fingerTop + (i == 0 || i == 3 ? 2 : 0), 4, 14), 2, 2);
  hand.addRoundedRect(QRectF(open ? 2 : 4, 14, 9, 4), 2, 2);
  hand.addRoundedRect(QRectF(7.5, 13, 17, 13), 5, 5);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(hand.simplified());
  // The gaps between the fingers.
  for (int i = 1; i < 4; ++i) {
    double x = 8 + i * 4.2 - 0.1;
    p.drawLine(QPointF(x, fingerTop + 3), QPointF(x, open ? 13 : 15));
  }
}

// A small dotted range mark in the bottom-right corner, as the range frame looks.
void DrawRangeMark(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 3));
  p.drawRect(QRect(21, 21, 9, 9));
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.drawRect(QRect(21, 21, 9, 9));
}

QCursor Drawn(const std::function<void(QPainter&)>& draw, int hotX, int hotY) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  return QCursor(pixmap, hotX, hotY);
}

QCursor HandCursor(bool open, bool rangeMark) {
  return Drawn(
      [&](QPainter& p) {
        DrawHand(p, open);
        if (rangeMark) DrawRangeMark(p);
      },
      kSize / 2, kSize / 2);
}

// A dropper: its tip at the bottom-left corner (the hot spot), the bulb at the top right.
void DrawDropper(QPainter& p) {
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2, 29), QPointF(17, 14));
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2, 29), QPointF(17, 14));
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(23, 8), 6, 6);
  p.drawRect(QRectF(13.5, 12.5, 6, 6));
}

// Cross hairs with a small range rectangle beside them.
void DrawNewRange(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
    p.setPen(pen);
    p.drawLine(QPoint(8, 1), QPoint(8, 15));
    p.drawLine(QPoint(1, 8), QPoint(15, 8));
  }
  DrawRangeMark(p);
}

}  // namespace

QCursor OpenHandCursor() {
  static const QCursor cursor = HandCursor(true, false);
  return cursor;
}

QCursor ClosedHandCursor() {
  static const QCursor cursor = HandCursor(false, false);
  return cursor;
}

QCursor RangeHandCursor(bool open) {
  static const QCursor opened = HandCursor(true, true), closed = HandCursor(false, true);
  return open ? opened : closed;
}

QCursor DropperCursor() {
  static const QCursor cursor = Drawn(DrawDropper, 2, 29);
  return cursor;
}

QCursor NewRangeCursor() {
  static const QCursor cursor = Drawn(DrawNewRange, 8, 8);
  return cursor;
}
