/*
 * Keeps a number and its text in step while the user types, steps with keys or buttons, or drags
 * the popup's bar. Typing goes from text to value through Change; the other inputs compute a value
 * and hand it to SetPosition, which rounds, clamps and rewrites the text. The limits, Precision
 * and Hex affect the position and the input filter, so their setters renew both. StartModify and
 * EndModify bracket a run of steps or a drag through the shared modifying_ flag.
 */
#include "controls/edit_track_bar_vex.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cmath>

#include "controls/speed_button_vex.h"
#include "controls/track_bar_popup.h"
#include "controls/window_services.h"
#include "support/numeric_text.h"
#include "platform/user_error.h"

namespace {

bool IsStepKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// Only Ctrl may accompany a step key.
bool StepModifiersOnly(Qt::KeyboardModifiers m) {
  return !(m & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

TCustomEditTrackBarVex::TCustomEditTrackBarVex(QWidget* parent)
    : TCustomEditVex(parent), up_(new TTimerSpeedButtonVex(sbgUp, this)), down_(new TTimerSpeedButtonVex(sbgDown, this)) {
  Button()->SetGlyph(sbgTrackBar);
  for (TTimerSpeedButtonVex* b : {up_, down_}) {
    b->OnMouseDown = [this, b](QMouseEvent& e) { ButtonMouseDown(*b, e); };
    b->OnMouseUp = [this, b](QMouseEvent& e) { ButtonMouseUp(*b, e); };
  }
  up_->OnClick = [this] { StepButtonClick(true); };
  down_->OnClick = [this] { StepButtonClick(false); };
  // SetStyle reaches the overridden UpdateButtonPos, which moves up_ and down_, so both must exist
  // by now.
  SetStyle(evsEllipsis);
  UpdateInputType();
  RewriteText();
}

TCustomEditTrackBarVex::~TCustomEditTrackBarVex() = default;

void TCustomEditTrackBarVex::RewriteText() {
  SetTextSilently(QString::fromStdString(hex_ ? FormatHex(position_) : FormatGeneral(position_)));
}

void TCustomEditTrackBarVex::SetPosition(double value) {
  double p = static_cast<double>(RoundHalfAway(value / precision_)) * precision_;
  // Clamping comes after rounding, so the limits hold even when they are no multiple of Precision:
  // with Precision 0.3 and Max 1.1, the value 1.1 rounds to 1.2 and is cut back to 1.1.
  if (p > max_) p = max_;
  if (p < min_) p = min_;
  position_ = p;
  if (!Updating()) RewriteText();
}

void TCustomEditTrackBarVex::SetPrecision(double value) {
  // The negated test turns NaN away too.
  if (!(value > 0)) return;
  if (value != 1 && hex_) throw EUserError("TCustomEditTrackBarVex.SetPrecision: (Value <> 1) and (Hex)");
  precision_ = value;
  SetPosition(static_cast<double>(RoundHalfAway(position_ / value)) * value);
  UpdateInputType();
}

void TCustomEditTrackBarVex::SetHex(bool hex) {
  if (hex_ == hex) return;
  hex_ = hex;
  // Leaving hexadecimal mode resets Precision to 1 as well, not only entering it.
  SetPrecision(1);
  RewriteText();
}

void TCustomEditTrackBarVex::SetMin(double value) {
  min_ = value;
  // min_ is already stored, so the mutual calls end: with limits 0 and 100, SetMin(150) calls
  // SetMax(150), which finds 150 not below 150 and returns with both limits and the position at
  // 150.
  if (value > max_) SetMax(value);
  SetPosition(position_);
  UpdateInputType();
}

void TCustomEditTrackBarVex::SetMax(double value) {
  max_ = value;
  if (value < min_) SetMin(value);
  SetPosition(position_);
  UpdateInputType();
}

void TCustomEditTrackBarVex::SetTrackBarMin(double value) {
  trackBarMin_ = value;
  if (value > trackBarMax_) trackBarMax_ = value;
}

void TCustomEditTrackBarVex::SetTrackBarMax(double value) {
  trackBarMax_ = value;
  if (value < trackBarMin_) trackBarMin_ = value;
}

void TCustomEditTrackBarVex::SetTrackBarStyle(TEditTrackBarVexStyle style) {
  trackBarStyle_ = style;
  if (style != etbvsNormal && min_ <= 0) SetMin(precision_);
}

void TCustomEditTrackBarVex::SetButtons(TEditTrackBarVexButtons buttons) {
  if (buttons_ == buttons) return;
  buttons_ = buttons;
  SetStyle(buttons & etbvbTrackBar ? evsEllipsis : evsSimple);
  up_->setVisible(buttons & etbvbUpDown);
  down_->setVisible(buttons & etbvbUpDown);
  // SetStyle does nothing when the style stays the same, so the button positions and the text
  // margin are renewed here in any case.
  UpdateButtonPos();
  UpdateEditRect();
}

void TCustomEditTrackBarVex::UpdateInputType() {
  bool whole = precision_ == std::trunc(precision_);
  bool plus = min_ >= 0;
  SetInputType(hex_ ? evitHex : whole ? (plus ? evitPlusInteger : evitInteger) : (plus ? evitPlusReal : evitReal));
}

TTrackScale TCustomEditTrackBarVex::TrackScale() const {
  TTrackScale scale;
  scale.style = trackBarStyle_;
  scale.lineSize = lineSize_;
  // Equal ends, as at the start, mean that no sub-range is set. Otherwise the two ranges are
  // intersected: Min 0, Max 100 and a track range of 20 to 200 give 20 to 100.
  if (trackBarMin_ != trackBarMax_) {
    scale.low = std::fmax(min_, trackBarMin_);
    scale.high = std::fmin(max_, trackBarMax_);
  } else {
    scale.low = min_;
    scale.high = max_;
  }
  return scale;
}

int TCustomEditTrackBarVex::ButtonColumns() const {
  return (buttons_ & etbvbTrackBar ? 1 : 0) + (buttons_ & etbvbUpDown ? 1 : 0);
}

void TCustomEditTrackBarVex::UpdateButtonPos() {
  TCustomEditVex::UpdateButtonPos();
  QRect column = ButtonColumnRect(buttons_ & etbvbTrackBar ? 1 : 0);
  // The lower button gets the odd pixel: a column 17 high splits into 8 and 9.
  int half = column.height() / 2;
  up_->setGeometry(column.x(), column.y(), column.width(), half);
  down_->setGeometry(column.x(), column.y() + half, column.width(), column.height() - half);
}

void TCustomEditTrackBarVex::changeEvent(QEvent* event) {
  TCustomEditVex::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) UpdateButtonPos();
}

void TCustomEditTrackBarVex::Change() {
  double value = 0;
  if (ParseFieldText(text().toStdString(), hex_, value) && value != position_) {
    // The guard keeps SetPosition from rewriting what is being typed: with Max 100, typing 150
    // sets the position to 100 and leaves the text alone. It must end before the base's Change,
    // which does not ask OnChanging during an update.
    TUpdateGuard guard(*this);
    SetPosition(value);
  }
  TCustomEditVex::Change();
}

void TCustomEditTrackBarVex::StartModify() {
  if (modifying_) return;
  modifying_ = true;
  if (OnModifyStart) OnModifyStart(*this);
}

void TCustomEditTrackBarVex::EndModify() {
  if (!modifying_) return;
  modifying_ = false;
  if (OnModifyEnd) OnModifyEnd(*this);
}

void TCustomEditTrackBarVex::StepTo(double p) {
  SetPosition(SnapToScale(WrapOrClamp(p, min_, max_, wrap_), min_, max_));
  if (OnClick) OnClick(*this);
}

bool TCustomEditTrackBarVex::KeyDown(QKeyEvent& event) {
  const int key = event.key();
  if (!IsStepKey(key) || !StepModifiersOnly(event.modifiers())) return false;
  StartModify();
  double step = key == Qt::Key_Up || key == Qt::Key_Down ? lineSize_ : pageSize_;
  bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
  end(false);  // the caret goes to the end also when the value stays
  StepTo(up ? StepUp(position_, 0.01 * precision_, step) : StepDown(position_, precision_, step));
  repaint();
  return true;
}

void TCustomEditTrackBarVex::keyReleaseEvent(QKeyEvent* event) {
  // A held key can send releases marked as auto-repeat; ignoring them keeps the whole run one
  // modification.
  if (IsStepKey(event->key()) && !event->isAutoRepeat() && modifying_) {
    EndModify();
    event->accept();
    return;
  }
  TCustomEditVex::keyReleaseEvent(event);
}

void TCustomEditTrackBarVex::StepButtonClick(bool up) {
  StartModify();
  bool shiftOnly = ShiftStateNow() == kShiftBit;
  double step = shiftOnly ? pageSize_ : lineSize_;
  double nudge = 0.01 * precision_;
  StepTo(up ? StepUp(position_, nudge, step) : StepDown(position_, nudge, step));
}

void TCustomEditTrackBarVex::ButtonMouseDown(QWidget& button, QMouseEvent& event) {
  TCustomEditVex::ButtonMouseDown(button, event);
  if (&button == Button()) RunTrackBarPopup();
}

void TCustomEditTrackBarVex::ButtonMouseUp(QWidget& button, QMouseEvent& event) {
  TCustomEditVex::ButtonMouseUp(button, event);
  if (&button == up_ || &button == down_) EndModify();
}

void TCustomEditTrackBarVex::TrackBarMoved(int position, const TTrackScale& scale) {
  double v = scale.ValueOf(position);
  double step = ShiftStateNow() == kShiftBit ? pageSize_ : lineSize_;
  // Rounded to whole steps first: with LineSize 5, 52.4 becomes 50. Neighbouring bar positions can
  // therefore give the same value, and the check below then fires no second OnClick.
  v = SnapToScale(static_cast<double>(RoundHalfAway(v / step)) * step, min_, max_);
  if (v == position_) return;
  SetPosition(v);
  if (OnClick) OnClick(*this);
  repaint();
}

void TCustomEditTrackBarVex::RunTrackBarPopup() {
  const TTrackScale scale = TrackScale();
  const int n = scale.Count();
  bool usable = n >= 2 && n <= 100000 && (scale.style == etbvsNormal || scale.low > 0);
  if (!usable) {
    // Too small a range for a bar: the press ends without a popup.
    Button()->SetDown(false);
    Beep();
    return;
  }
  const int e = UsableTrackLength(n);
  TfrmPopup popup(n, e, TrackMarks(scale, e), font());
  TTrackBarVexChild* bar = popup.Bar();
  bar->setValue(scale.PositionOf(position_));
  bar->setSingleStep(std::max<int>(1, static_cast<int>(RoundHalfAway(lineSize_ / precision_))));
  bar->setPageStep(std::max<int>(1, static_cast<int>(RoundHalfAway(pageSize_ / precision_))));

  const QPoint pointer = QCursor::pos();
  const QPoint editBottom = mapToGlobal(QPoint(0, height() - 2));
  TPopupPlace place = PlacePopup(pointer.x(), popup.ThumbX(), editBottom.y(), height(), popup.width(),
                                 popup.height(), ToTRect(WorkAreaOf(this)));
  popup.move(place.left, place.top);
  if (place.pointerShift != 0) QCursor::setPos(pointer.x() + place.pointerShift, pointer.y());

  Button()->SetDown(true);
  StartModify();
  QEventLoop loop;
  bool closed = false;
  popup.OnClosed = [&] {
    closed = true;
    loop.quit();
  };
  bar->OnRelease = [&popup] { popup.close(); };
  // Connected after setValue, so putting the bar at the current position does not count as a move.
  // The lambda holds its own copy of the scale, so the mapping stays fixed even if a handler
  // changes the limits.
  connect(bar, &QSlider::valueChanged, this, [this, scale](int p) { TrackBarMoved(p, scale); });
  popup_ = &popup;
  // The destructor undoes the popup's state on leaving the function. popup_ is cleared first,
  // because IgnoresFocusMoves would otherwise suppress the handling of the focus that returns
  // here.
  struct TEnd {
    TCustomEditTrackBarVex& edit;
    ~TEnd() {
      edit.popup_ = nullptr;
      edit.Button()->SetDown(false);
      edit.EndModify();
      edit.setFocus(Qt::OtherFocusReason);
    }
  } end{*this};
  popup.show();
  popup.PressThumb();
  if (PopupShown) PopupShown(popup);
  bool held = LeftButtonHeld ? LeftButtonHeld() : (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
  if (!held) popup.close();
  // The popup may already be closed by now, and quit() has no effect on a loop that is not
  // running; without this check exec() would wait for a close that is past.
  if (!closed) loop.exec();
  // popup is declared before loop and closed and so outlives them; the handler that refers to both
  // is dropped here.
  popup.OnClosed = nullptr;
  disconnect(bar, nullptr, this, nullptr);
}
