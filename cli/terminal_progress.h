// The progress display of the engine commands of pikra-cli: the bar of TCliProgress on stderr
// when asked for (see TCliReport::Bar), one bar over the whole run (each item an equal share), and
// Ctrl-C as the cancel request.
#pragma once
#include <string>

#include "cli/progress_bar.h"
#include "engine/progress_host.h"

class TTerminalProgress : public TProgressHost {
 public:
  explicit TTerminalProgress(bool draw);
  void BeginRun(TProgressRunMode mode, int total, bool showNow) override;
  void SetMode(TProgressRunMode) override {}
  TProgressCallback Callback() override;
  void EndRun() override {}

 private:
  void Report(int index, int percent, const std::string& phase, bool& cancel);
  TCliProgress bar_;
  int total_ = 0;
};
