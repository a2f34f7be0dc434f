// The numeric field: a floating-point Position inside [Min, Max], quantised to Precision, shown as
// decimal or hexadecimal text, changed by typing, by the arrow and page keys, by two auto-repeating
// up/down buttons and by a track bar that pops up under the pointer with labelled ticks, mapping its
// positions to values linearly, logarithmically or on a 1-2-...-9 per decade scale.
//
// Events: a key step fires OnModifyStart (first key of a run), OnChange, OnClick, and OnModifyEnd at
// the key's release; a button press OnButtonMouseDown, OnModifyStart, OnChange/OnClick per step,
// OnButtonMouseUp, OnModifyEnd; the track bar OnButtonMouseDown, OnModifyStart, OnChange/OnClick per
// value, OnModifyEnd. OnChanging is asked only for the user's own typing.
#pragma once
#include <functional>

#include "controls/edit_vex.h"
#include "controls/track_scale.h"

class TTimerSpeedButtonVex;
class TfrmPopup;

enum TEditTrackBarVexButton : unsigned { etbvbUpDown = 1, etbvbTrackBar = 2 };
using TEditTrackBarVexButtons = unsigned;

class TCustomEditTrackBarVex : public TCustomEditVex {
  Q_OBJECT
 public:
  explicit TCustomEditTrackBarVex(QWidget* parent = nullptr);
  ~TCustomEditTrackBarVex() override;

  double Position() const { return position_; }
  double Min() const { return min_; }
  double Max() const { return max_; }
  double Precision() const { return precision_; }
  double LineSize() const { return lineSize_; }
  double PageSize() const { return pageSize_; }
  double TrackBarMin() const { return trackBarMin_; }
  double TrackBarMax() const { return trackBarMax_; }
  TEditTrackBarVexStyle TrackBarStyle() const { return trackBarStyle_; }
  bool Wrap() const { return wrap_; }
  bool Hex() const { return hex_; }
  TEditTrackBarVexButtons Buttons() const { return buttons_; }
  bool Modifying() const { return modifying_; }

  // Rounded to Precision, then clamped to [Min, Max]; the text follows.
  void SetPosition(double value);
  // Ignored unless positive; only 1 while Hex is set (a user error otherwise).
  void SetPrecision(double value);
  void SetHex(bool hex);
  // Each keeps Min <= Max by moving the other end along.
  void SetMin(double value);
  void SetMax(double value);
  void SetTrackBarMin(double value);
  void SetTrackBarMax(double value);
  void SetLineSize(double value) { lineSize_ = value; }
  void SetPageSize(double value) { pageSize_ = value; }
  // The exponential styles need a positive Min; one of 0 or below becomes Precision.
  void SetTrackBarStyle(TEditTrackBarVexStyle style);
  void SetWrap(bool wrap) { wrap_ = wrap; }
  void SetButtons(TEditTrackBarVexButtons buttons);

  // The popup's range and mapping: the track sub-range within [Min, Max], or Min to Max.
  TTrackScale TrackScale() const;

  std::function<void(TCustomEditTrackBarVex&)> OnModifyStart, OnModifyEnd, OnClick;
  // Seams of the popup's modal run: called once it is shown (tests move its bar and close it), and
  // the question whether the left mouse button is still held.
  std::function<void(TfrmPopup&)> PopupShown;
  std::function<bool()> LeftButtonHeld;

  TTimerSpeedButtonVex* UpButton() const { return up_; }
  TTimerSpeedButtonVex* DownButton() const { return down_; }

 protected:
  void UpdateButtonPos() override;
  int ButtonColumns() const override;
  void ButtonMouseDown(QWidget& button, QMouseEvent& event) override;
  void ButtonMouseUp(QWidget& button, QMouseEvent& event) override;
  void Change() override;
  bool KeyDown(QKeyEvent& event) override;
  bool IgnoresFocusMoves() const override { return popup_ != nullptr; }
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateInputType();
  void RewriteText();
  void StartModify();
  void EndModify();
  // One step of a key or button: the new value wrapped or clamped, snapped, shown, and OnClick.
  void StepTo(double p);
  void StepButtonClick(bool up);
  void RunTrackBarPopup();
  void TrackBarMoved(int position, const TTrackScale& scale);

  double position_ = 0, min_ = 0, max_ = 100, precision_ = 1, lineSize_ = 1, pageSize_ = 5;
  double trackBarMin_ = 0, trackBarMax_ = 0;
  TEditTrackBarVexStyle trackBarStyle_ = etbvsNormal;
  bool wrap_ = false, hex_ = false, modifying_ = false;
  TEditTrackBarVexButtons buttons_ = etbvbUpDown | etbvbTrackBar;
  TTimerSpeedButtonVex* up_;
  TTimerSpeedButtonVex* down_;
  TfrmPopup* popup_ = nullptr;
};

class TEditTrackBarVex : public TCustomEditTrackBarVex {
  Q_OBJECT
 public:
  using TCustomEditTrackBarVex::TCustomEditTrackBarVex;
};
