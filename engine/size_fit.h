// Finding the best of an ordered list of candidates whose file fits in a number of bytes: the
// candidates run from the lowest quality to the highest (JPEG qualities 10 … 100, colour counts
// 2 … 256), whose files grow with them; a bisection measures at most ⌈log2(count + 1)⌉ of them.
#pragma once
#include <cstdint>
#include <functional>

// The qualities the system offers JPEG variants at, in steps of 5.
constexpr int kFitJpegQualities[] = {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
// The palette colour counts.
constexpr int kFitColourCounts[] = {2, 4, 8, 16, 32, 64, 128, 256};

struct TFitResult {
  int index = -1;         // the highest candidate that fits; −1 when even the first does not
  int64_t size = -1;      // its size (the first candidate's when none fits); −1 when cancelled
  int measured = 0;       // candidates measured
  bool cancelled = false;
};

// sizeOf(i) is the byte size of candidate i, or −1 when the measurement was cancelled (the search
// then stops). Assumes sizes that do not fall as the index grows.
TFitResult HighestThatFits(int count, int64_t maxBytes, const std::function<int64_t(int)>& sizeOf);
