// The progress callback of pikra-cli: an optional bar on stderr ("[####    ]  45% phase", the phase
// in the run's language) and Ctrl-C as the cancel flag. While a TCliProgress exists, SIGINT only
// sets a flag that the next progress report turns into a cancel, so the work stops cleanly and
// leaves no output.
#pragma once
#include <string>

#include "picture/progress.h"

class TCliProgress {
 public:
  explicit TCliProgress(bool draw);
  ~TCliProgress();
  TCliProgress(const TCliProgress&) = delete;
  TCliProgress& operator=(const TCliProgress&) = delete;

  TProgressCallback Callback() { return TProgressCallback::Of<TCliProgress, &TCliProgress::Report>(*this); }
  // True once Ctrl-C was pressed.
  static bool Interrupted();

 private:
  void Report(int Index, int Percent, const std::string& Phase, bool& Cancel);

  bool draw_;
  bool drawn_ = false;
  int lastPercent_ = -1;
  std::string lastPhase_;
};
