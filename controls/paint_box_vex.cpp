/*
 * Turns a widget's Qt events into callbacks and signals, so an owner can paint and follow the
 * mouse without subclassing.
 */
#include "controls/paint_box_vex.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

TPaintBoxVex::TPaintBoxVex(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TPaintBoxVex::SetOpaque(bool opaque) {
  opaque_ = opaque;
  // Qt then skips erasing the background, so OnPaint must cover the whole area or stale content
  // shows.
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  update();
}

void TPaintBoxVex::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(this, painter);
}

bool TPaintBoxVex::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && OnShowHint) {
    auto* help = static_cast<QHelpEvent*>(e);
    // The hook edits a copy, so the stored tooltip stays unchanged for the next hint.
    QString hint = toolTip();
    if (OnShowHint(this, hint, help->pos()))
      QToolTip::showText(help->globalPos(), hint, this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

void TPaintBoxVex::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  emit OnMouseEnter(this);
}

void TPaintBoxVex::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  emit OnMouseLeave(this);
}

// The base handler is not called, so the press stays accepted and does not reach the parent.
void TPaintBoxVex::mousePressEvent(QMouseEvent* e) { emit MouseDown(this, e); }
void TPaintBoxVex::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(this, e); }
void TPaintBoxVex::mouseReleaseEvent(QMouseEvent* e) { emit MouseUp(this, e); }

// Not handled here: the event goes on to the parent, which sees the wheel with its own coordinates.
void TPaintBoxVex::wheelEvent(QWheelEvent* e) { e->ignore(); }
