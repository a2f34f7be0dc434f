#include "controls/hand_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 32;

// A glove seen from the back: four fingers (long when open, knuckles when closed), a thumb and the palm.
QCursor HandCursor(bool open) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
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
  return QCursor(pixmap, kSize / 2, kSize / 2);
}

}  // namespace

QCursor OpenHandCursor() {
  static const QCursor cursor = HandCursor(true);
  return cursor;
}

QCursor ClosedHandCursor() {
  static const QCursor cursor = HandCursor(false);
  return cursor;
}
