/*
 * Draws the progress bar and turns Ctrl-C into a cancel. The signal handler only sets a
 * process-wide flag, which Report passes on at its next call; creating a TCliProgress clears the
 * flag, and its end restores the default handling of SIGINT.
 */
#include "cli/progress_bar.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include "cli/texts.h"

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

constexpr int kBarWidth = 40;

}  // namespace

TCliProgress::TCliProgress(bool draw) : draw_(draw) {
  gInterrupted.store(false);
  std::signal(SIGINT, OnInterrupt);
}

TCliProgress::~TCliProgress() {
  std::signal(SIGINT, SIG_DFL);
  if (drawn_) std::fputc('\n', stderr);
}

bool TCliProgress::Interrupted() { return gInterrupted.load(); }

void TCliProgress::Report(int, int Percent, const std::string& Phase, bool& Cancel) {
  // Comes before the early return, so cancelling works without a bar and when nothing has changed.
  if (gInterrupted.load()) Cancel = true;
  if (!draw_ || (Percent == lastPercent_ && Phase == lastPhase_)) return;
  lastPercent_ = Percent;
  lastPhase_ = Phase;
  // At 45 percent this gives 45 * 40 / 100 = 18 marks and 22 blanks. Percent must lie within 0 to
  // 100, as both counts become string lengths.
  const int filled = Percent * kBarWidth / 100;
  // Trailing blanks cover the end of a longer phase text drawn before.
  std::fprintf(stderr, "\r[%s%s] %3d%% %s    ", std::string(size_t(filled), '#').c_str(),
               std::string(size_t(kBarWidth - filled), ' ').c_str(), Percent, Localize(Phase).c_str());
  std::fflush(stderr);
  drawn_ = true;
}
