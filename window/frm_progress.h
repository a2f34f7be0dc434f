// The progress window of long picture operations: a phase text, one bar over the whole run and the
// "中止" button. ReportProgress is the operations' progress callback; it throttles itself to one
// update per 200 ms, shows the window on the first update, pumps the event loop and hands the
// cancel request back.
#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/owned_form_vex.h"

class TfrmProgress : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* owner);

  bool Cancelled = false;
  uint32_t LastTick = 0;
  int32_t Total = 0;
  uint8_t Mode = 0;

  void ReportProgress(int index, int percent, const std::string& phase, bool& cancel);
  // Milliseconds tick source (a seam for tests); the default is a monotonic clock.
  std::function<uint32_t()> TickCount;

  QLabel* Label1;
  QProgressBar* ProgressBarVex;
  QPushButton* btnCancel;

 private:
  void btnCancelClick() { Cancelled = true; }
};
