// How a command of pikra-cli reports its work: --quiet (no listing, no warnings, no progress; errors
// still go to stderr), --json (one JSON object a line on stdout instead of the text lines) and
// --progress (the progress bar even when stderr is no terminal; without it the bar is drawn only on
// a terminal).
#pragma once
#include "cli/options.h"

struct TCliReport {
  bool quiet = false;
  bool json = false;
  bool progress = false;
  // Whether the progress bar is drawn: forced by --progress, else on a terminal, never with --quiet.
  bool Bar() const;
};

extern const TCliOption kReportOptions[3];
TCliReport ReadReport(const TCliParsed& parsed);
