/*
 * Re-emits scroll bar changes as signals. Changes of a hidden bar are dropped, so value shifts
 * without a visible bar do not move boxes kept in step.
 */
#include "controls/scroll_box_vex.h"

#include <QScrollBar>

TScrollBoxVex::TScrollBoxVex(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(false);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (horizontalScrollBar()->isVisible()) emit OnHScroll(this);
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (verticalScrollBar()->isVisible()) emit OnVScroll(this);
  });
}

void TScrollBoxVex::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  emit OnResize(this);
}
