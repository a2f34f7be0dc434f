// A scroll area that reports scrolling by its own visible scroll bars (OnHScroll, OnVScroll), so that
// several boxes can be kept scrolled together.
#pragma once
#include <QScrollArea>

class TScrollBoxVex : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBoxVex(QWidget* parent = nullptr);

 signals:
  void OnHScroll(TScrollBoxVex* sender);
  void OnVScroll(TScrollBoxVex* sender);
  void OnResize(TScrollBoxVex* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
