/*
 * Turns a size setting into pixel dimensions, computing each side alone and forcing it into
 * 1..INT32_MAX.
 */
#include "app/size_setting.h"

namespace {

// round(source · percent100 / 10000), halves away from zero, in exact integers.
int64_t ScaleRounded(int64_t source, int64_t percent100) {
  int64_t n = source * percent100;
  // 5 pixels at 3000 give n = 15000, and (30000 + 10000) / 20000 = 2, the rounded 1.5.
  return n >= 0 ? (2 * n + 10000) / 20000 : -((-2 * n + 10000) / 20000);
}

int32_t AtLeastOne(int64_t value) {
  if (value < 1) return 1;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

TSize OutputSize(const TSizeSetting& size, int32_t srcWidth, int32_t srcHeight) {
  if (size.Unit == 1) return {AtLeastOne(size.Width), AtLeastOne(size.Height)};
  return {AtLeastOne(ScaleRounded(srcWidth, size.Width)), AtLeastOne(ScaleRounded(srcHeight, size.Height))};
}
