#include "cli/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kBarWidth = 30;

}  // namespace

TTerminalProgress::TTerminalProgress() : active_(isatty(STDERR_FILENO) == 1) {}

void TTerminalProgress::BeginRun(TProgressRunMode mode, int total, bool) {
  mode_ = mode;
  total_ = total;
}

TProgressCallback TTerminalProgress::Callback() {
  if (!active_) return {};
  return TProgressCallback::Of<TTerminalProgress, &TTerminalProgress::Report>(*this);
}

void TTerminalProgress::Report(int index, int percent, const std::string& phase, bool&) {
  auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  // Each item takes an equal share of the bar.
  int whole = total_ > 0 ? (index * 100 + percent) / total_ : percent;
  if (whole > 100) whole = 100;
  int filled = whole * kBarWidth / 100;
  std::fprintf(stderr, "\r\033[K[%s%s] %3d%% %s", std::string(filled, '#').c_str(),
               std::string(kBarWidth - filled, '.').c_str(), whole, phase.c_str());
  std::fflush(stderr);
}

void TTerminalProgress::EndRun() {
  if (drawn_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
}
