// A paint surface: opaque painting (it promises to cover its whole area), enter and leave events,
// a hint hook that may change or suppress the hint, and mouse wheel passed on to the parent.
#pragma once
#include <QWidget>
#include <functional>

class TPaintBoxVex : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBoxVex(QWidget* parent = nullptr);
  void SetOpaque(bool opaque);
  bool Opaque() const { return opaque_; }

  std::function<void(TPaintBoxVex*, QPainter&)> OnPaint;
  // Receives the hint text to change; returning false suppresses the hint.
  std::function<bool(TPaintBoxVex*, QString& hint, const QPoint& pos)> OnShowHint;

 signals:
  void OnMouseEnter(TPaintBoxVex* sender);
  void OnMouseLeave(TPaintBoxVex* sender);
  void MouseDown(TPaintBoxVex* sender, QMouseEvent* event);
  void MouseMove(TPaintBoxVex* sender, QMouseEvent* event);
  void MouseUp(TPaintBoxVex* sender, QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool opaque_ = false;
};
