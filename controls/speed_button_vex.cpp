/*
 * Draws small glyph buttons and turns mouse events into callbacks. The plain button clicks on a
 * release inside its area; the timer variant clicks on the press and repeats from a timer while
 * held. Both keep the pressed state through SetDown, which repaints only on a change. The timer
 * stops on release, on hiding and when a repeated click throws.
 */
#include "controls/speed_button_vex.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace {

constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;

// The glyphs, drawn in the text colour around the centre of the button.
void DrawGlyph(QPainter& p, TSpeedButtonGlyph glyph, const QRectF& r, const QColor& colour) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const QPointF c = r.center();
  switch (glyph) {
    case sbgEllipsis:
      for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(c.x() + i * 3, r.bottom() - 4), 1.0, 1.0);
      break;
    case sbgUp:
    case sbgDown: {
      // A negative dy puts the base below the centre and the tip above it, since y grows
      // downwards.
      double dy = glyph == sbgUp ? -1.5 : 1.5;
      QPainterPath arrow;
      arrow.moveTo(c.x() - 3, c.y() - dy);
      arrow.lineTo(c.x() + 3, c.y() - dy);
      arrow.lineTo(c.x(), c.y() + dy);
      arrow.closeSubpath();
      p.drawPath(arrow);
      break;
    }
    case sbgTrackBar:
      p.drawRect(QRectF(c.x() - 4, c.y() - 0.5, 8, 1));   // the channel
      p.drawRect(QRectF(c.x() - 1.5, c.y() - 4, 3, 8));   // the thumb
      break;
  }
}

}  // namespace

TSpeedButtonVex::TSpeedButtonVex(TSpeedButtonGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

void TSpeedButtonVex::SetDown(bool down) {
  if (down_ == down) return;
  down_ = down;
  update();
}

void TSpeedButtonVex::SetGlyph(TSpeedButtonGlyph glyph) {
  glyph_ = glyph;
  update();
}

void TSpeedButtonVex::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  SetDown(true);
  if (OnMouseDown) OnMouseDown(*event);
}

void TSpeedButtonVex::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !down_) return;
  // The button is already up when the callbacks run; a release outside it reports OnMouseUp but no
  // click.
  SetDown(false);
  if (OnMouseUp) OnMouseUp(*event);
  if (rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

void TSpeedButtonVex::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.state |= down_ ? QStyle::State_Sunken : QStyle::State_Raised;
  // WA_OpaquePaintEvent makes the button responsible for its whole area, so it is filled first.
  p.fillRect(rect(), palette().button());
  style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &p, this);
  QRectF r = QRectF(rect()).adjusted(0, 0, -1, -1);
  if (down_) r.translate(1, 1);
  DrawGlyph(p, glyph_, r, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
}

void TTimerSpeedButtonVex::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  TSpeedButtonVex::mousePressEvent(event);
  if (OnClick) OnClick();
  // A second connection would call Tick twice per timeout.
  if (!connected_) {
    connect(&timer_, &QTimer::timeout, this, &TTimerSpeedButtonVex::Tick);
    connected_ = true;
  }
  timer_.start(kFirstRepeatMs);
}

void TTimerSpeedButtonVex::Tick() {
  // Held for 650 ms, the button clicks at about 0, 400, 500 and 600 ms.
  timer_.setInterval(kRepeatMs);
  if (!Down() || !isVisible()) return;
  try {
    if (OnClick) OnClick();
  } catch (...) {
    // Without this the timer would keep calling the failing handler.
    timer_.stop();
    throw;
  }
}

void TTimerSpeedButtonVex::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Down()) return;
  timer_.stop();
  // Released as if outside the button: the press already clicked.
  SetDown(false);
  if (OnMouseUp) OnMouseUp(*event);
}

void TTimerSpeedButtonVex::hideEvent(QHideEvent* event) {
  // A hidden button may not receive the release that would stop the timer.
  timer_.stop();
  QWidget::hideEvent(event);
}
