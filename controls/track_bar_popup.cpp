/*
 * Shows a slider in a frameless popup, with value labels under it, and lets a mouse button that is
 * already down drag the thumb. The constructor lays out bar, labels and frame; PressThumb then
 * hands the bar its ticks and a press of its own, and later moves and releases that reach the
 * frame are passed on to the bar. A left release on the bar calls OnRelease, while closing ends in
 * hideEvent, which calls OnClosed.
 */
#include "controls/track_bar_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {

constexpr int kBarHeight = 29;
constexpr int kPanelX = 5, kPanelY = 3;
constexpr int kFontPixels = 12;

}  // namespace

TTrackBarVexChild::TTrackBarVexChild(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::NoTicks);
}

void TTrackBarVexChild::SetTicks(std::vector<int> ticks) {
  ticks_ = std::move(ticks);
  update();
}

int TTrackBarVexChild::HandleLength() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).width();
}

// The handle's centre travels over the width less one handle. With range 0 to 10, width 116 and a
// handle of 16, position 5 lies at 8 + 50 = 58.
int TTrackBarVexChild::PositionCentre(int p) const {
  int handle = HandleLength();
  return handle / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), p, width() - handle);
}

void TTrackBarVexChild::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  // The slider finishes its own release handling first, so the callback finds the drag ended.
  if (event->button() == Qt::LeftButton && OnRelease) OnRelease();
}

void TTrackBarVexChild::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  // The bar sits one pixel above its panel, which shows bar rows 1 to 27; the end ticks fill rows
  // 23 to 27 and so just fit.
  const int y = height() - 6;
  for (int end : {minimum(), maximum()}) p.drawLine(PositionCentre(end), y, PositionCentre(end), y + 4);
  for (int t : ticks_) p.drawLine(PositionCentre(t), y, PositionCentre(t), y + 3);
}

TfrmPopup::TfrmPopup(int n, int e, const TTrackMarks& marks, const QFont& font)
    : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint), panel_(new QWidget(this)), bar_(nullptr) {
  // Closing only hides the popup, and it has no parent, so its creator has to delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QFont f = font;
  f.setPixelSize(kFontPixels);
  setFont(f);
  bar_ = new TTrackBarVexChild(panel_);
  bar_->setRange(0, n - 1);
  bar_->setGeometry(-1, -1, e + 16, kBarHeight);
  panel_->setGeometry(kPanelX, kPanelY, e + 14, kBarHeight - 2);
  ticks_ = marks.ticks;
  int labelTop = kPanelY + kBarHeight - 5;
  int bottom = kPanelY + kBarHeight + 5;
  for (const TTrackLabel& mark : marks.labels) {
    auto* label = new QLabel(QString::fromStdString(FormatGeneral(mark.value)), this);
    label->adjustSize();
    // Centred under the bar's position for the label's share of the usable length.
    int handle = bar_->PositionCentre(0);
    // kPanelX - 1 is the bar's left edge in the frame. With e = 200 and a handle of 20 the travel
    // is 216 - 20 = 196, so mark.x = 100 is centred at 4 + 10 + 98 = 112.
    int centre = kPanelX - 1 + handle + (e > 0 ? mark.x * (bar_->width() - 2 * handle) / e : 0);
    label->move(centre - label->width() / 2, labelTop);
    bottom = std::max(bottom, labelTop + label->height() + 2);
    labels_.push_back(label);
  }
  int left = 0, right = e + 24;
  for (QLabel* label : labels_) {
    left = std::min(left, label->x() - 2);
    right = std::max(right, label->x() + label->width() + 2);
  }
  // Labels wider than the bar at its ends widen the frame; everything moves right to fit.
  if (left < 0) {
    // left is negative here: at -7 the panel and labels move 7 to the right and the frame grows by
    // 7.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->move(w->x() - left, w->y());
    right -= left;
  }
  setFixedSize(right, bottom);
  bar_->setFocus();
}

int TfrmPopup::ThumbX() const { return bar_->mapTo(this, QPoint(bar_->PositionCentre(bar_->value()), 0)).x(); }

// The slider follows a drag only after a press on its handle, and the real press went elsewhere.
// Place the popup first, since the global point is taken from its current position.
void TfrmPopup::PressThumb() {
  bar_->SetTicks(ticks_);
  QPoint at(bar_->PositionCentre(bar_->value()), bar_->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, bar_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(bar_, &press);
}

void TfrmPopup::ForwardToBar(QMouseEvent& event) {
  QPointF global = event.globalPosition();
  // The event's local position belongs to the frame, so the bar's is derived from the global one.
  QMouseEvent forwarded(event.type(), bar_->mapFromGlobal(global), global, event.button(), event.buttons(),
                        event.modifiers());
  QApplication::sendEvent(bar_, &forwarded);
}

void TfrmPopup::mouseMoveEvent(QMouseEvent* event) { ForwardToBar(*event); }

void TfrmPopup::mouseReleaseEvent(QMouseEvent* event) { ForwardToBar(*event); }

// The focused bar handles the arrow keys itself; Esc and Enter, which a slider ignores, propagate
// up to here.
void TfrmPopup::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: close(); return;
    default: QFrame::keyPressEvent(event);
  }
}

void TfrmPopup::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (OnClosed) OnClosed();
}

void TfrmPopup::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // Hiding can itself cause a loss of activation; the visibility test keeps that from closing
  // again.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) close();
}
