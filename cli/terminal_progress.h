// The progress display of the engine commands of pikra-cli: the bar of TCliProgress on stderr
// when stderr is a terminal, one bar over the whole run (each item an equal share), and Ctrl-C as
// the cancel request.
#pragma once
#include <string>

#include "engine/progress_host.h"
#include "cli/progress_bar.h"

class TTerminalProgress : public TProgressHost {
 public:
  TTerminalProgress();
  void BeginRun(TProgressRunMode mode, int total, bool showNow) override;
  void SetMode(TProgressRunMode) override {}
  TProgressCallback Callback() override;
  void EndRun() override {}

 private:
  void Report(int index, int percent, const std::string& phase, bool& cancel);
  TCliProgress bar_;
  int total_ = 0;
};
