/*
 * Turns the progress of single items into one percentage for the bar.
 */
#include "cli/terminal_progress.h"

TTerminalProgress::TTerminalProgress(bool draw) : bar_(draw) {}

void TTerminalProgress::BeginRun(TProgressRunMode, int total, bool) { total_ = total; }

TProgressCallback TTerminalProgress::Callback() {
  return TProgressCallback::Of<TTerminalProgress, &TTerminalProgress::Report>(*this);
}

void TTerminalProgress::Report(int index, int percent, const std::string& phase, bool& cancel) {
  // With 4 items, index 1 at 50 percent gives 150 / 4 = 37.
  int whole = total_ > 0 ? (index * 100 + percent) / total_ : percent;
  bar_.Callback()(0, whole < 0 ? 0 : whole > 100 ? 100 : whole, phase, cancel);
}
