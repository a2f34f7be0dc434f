// The popup of the numeric field: a borderless frame under the field holding a track bar with tick
// marks and value labels. It closes when the mouse is released on the bar (the still-held button of
// the press that opened it drags the thumb), on Esc or Enter, on a click outside, and when it loses
// activation.
#pragma once
#include <QFrame>
#include <QSlider>
#include <functional>
#include <vector>

#include "controls/track_scale.h"

class QLabel;

// The popup's bar: positions 0 .. n − 1 with ticks at chosen positions; releasing the mouse on it
// ends the popup.
class TTrackBarVexChild : public QSlider {
  Q_OBJECT
 public:
  explicit TTrackBarVexChild(QWidget* parent);
  void SetTicks(std::vector<int> ticks);
  // The centre of position p in the bar's coordinates.
  int PositionCentre(int p) const;
  std::function<void()> OnRelease;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int HandleLength() const;
  std::vector<int> ticks_;
};

class TfrmPopup : public QFrame {
  Q_OBJECT
 public:
  // A bar of n positions whose usable length is e pixels, with the marks of TrackMarks.
  TfrmPopup(int n, int e, const TTrackMarks& marks, const QFont& font);

  TTrackBarVexChild* Bar() const { return bar_; }
  const std::vector<QLabel*>& Labels() const { return labels_; }
  // The thumb's centre at the bar's current position, in the popup's coordinates.
  int ThumbX() const;
  // Presses the bar at its thumb, so that a held mouse button drags it.
  void PressThumb();

  std::function<void()> OnClosed;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ForwardToBar(QMouseEvent& event);
  QWidget* panel_;
  TTrackBarVexChild* bar_;
  std::vector<QLabel*> labels_;
  std::vector<int> ticks_;
};
