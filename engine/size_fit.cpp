/*
 * A bisection over candidate indices that calls sizeOf once per probe and remembers the size of
 * the best fit as it narrows.
 */
#include "engine/size_fit.h"

TFitResult HighestThatFits(int count, int64_t maxBytes, const std::function<int64_t(int)>& sizeOf) {
  TFitResult result;
  // Invariant: every candidate up to low fits, none from high on does.
  int low = -1, high = count;
  int64_t lowSize = -1, firstSize = -1;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    const int64_t size = sizeOf(mid);
    ++result.measured;
    if (size < 0) {
      result.cancelled = true;
      return result;
    }
    if (mid == 0) firstSize = size;
    if (size <= maxBytes) {
      low = mid;
      lowSize = size;
    } else {
      high = mid;
    }
  }
  result.index = low;
  // With low still −1, index 0 was the last probe, so firstSize is set.
  result.size = low >= 0 ? lowSize : firstSize;
  return result;
}
