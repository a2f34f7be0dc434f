// The progress display of pikra-cli: one bar on standard error, redrawn at most every 100 ms, when
// standard error is a terminal; nothing otherwise. It never cancels.
#pragma once
#include <chrono>
#include <string>

#include "app/progress_host.h"

class TTerminalProgress : public TProgressHost {
 public:
  // Active only when standard error is a terminal.
  TTerminalProgress();
  void BeginRun(TProgressRunMode mode, int total, bool showNow) override;
  void SetMode(TProgressRunMode mode) override { mode_ = mode; }
  TProgressCallback Callback() override;
  void EndRun() override;

 private:
  void Report(int index, int percent, const std::string& phase, bool& cancel);
  bool active_;
  bool drawn_ = false;
  TProgressRunMode mode_ = TProgressRunMode::Batch;
  int total_ = 0;
  std::chrono::steady_clock::time_point last_{};
};
