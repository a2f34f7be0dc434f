/*
 * Reads the reporting flags of a command and decides whether a progress bar is drawn.
 */
#include "cli/report_options.h"

#include <unistd.h>

const TCliOption kReportOptions[3] = {{"quiet", false}, {"json", false}, {"progress", false}};

// The terminal test is on stderr, where the bar goes, so redirecting stdout does not hide it.
bool TCliReport::Bar() const { return !quiet && (progress || isatty(STDERR_FILENO) == 1); }

TCliReport ReadReport(const TCliParsed& parsed) {
  TCliReport report;
  report.quiet = parsed.Has("quiet");
  report.json = parsed.Has("json");
  report.progress = parsed.Has("progress");
  return report;
}
