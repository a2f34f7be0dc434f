// The small flat buttons inside the edit fields: TSpeedButtonVex draws one of our own glyphs (three
// dots, an up or down arrow, a track-bar symbol) and reports press, release and click;
// TTimerSpeedButtonVex clicks once on press and then repeats, first after 400 ms, then every 100 ms,
// while it is held.
#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>

class QMouseEvent;

enum TSpeedButtonGlyph { sbgEllipsis, sbgUp, sbgDown, sbgTrackBar };

class TSpeedButtonVex : public QWidget {
  Q_OBJECT
 public:
  TSpeedButtonVex(TSpeedButtonGlyph glyph, QWidget* parent);

  bool Down() const { return down_; }
  // Draws the button pressed or up.
  void SetDown(bool down);
  void SetGlyph(TSpeedButtonGlyph glyph);

  std::function<void(QMouseEvent&)> OnMouseDown, OnMouseUp;
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TSpeedButtonGlyph glyph_;
  bool down_ = false;
};

class TTimerSpeedButtonVex : public TSpeedButtonVex {
  Q_OBJECT
 public:
  using TSpeedButtonVex::TSpeedButtonVex;

  // The repeat step: from now on every 100 ms, and a click while the button is still held.
  void Tick();
  const QTimer& RepeatTimer() const { return timer_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  bool connected_ = false;
};
