// What one progress report shows: the throttle and the bar and text rules of the progress window,
// kept free of widgets so that they can be tested alone.
#pragma once
#include <cstdint>
#include <string>

#include "engine/progress_host.h"

constexpr int32_t kProgressThrottleMs = 200;

// True when fewer than 200 ms passed since lastTick (the difference taken as signed 32 bits).
inline bool ProgressThrottled(uint32_t now, uint32_t lastTick) {
  return static_cast<int32_t>(now - lastTick) < kProgressThrottleMs;
}

struct TProgressView {
  int position;      // bar position 0..100
  std::string text;  // label text
};

// Bar position and label for item `index` of `total` (0 = no items) at `percent` in `phase`.
TProgressView ProgressViewFor(uint8_t mode, int32_t total, int32_t index, int percent, const std::string& phase);
