#include "range/range_frame.h"

#include <algorithm>

namespace {

void InvertDot(TrecPicture& view, int x, int y, const TRect* clip) {
  if ((x + y) % 2 != 0) return;
  if (clip && (x < clip->Left || x > clip->Right || y < clip->Top || y > clip->Bottom)) return;
  uint8_t* p = RecPicturePixelAddress(view, x, y);
  if (!p) return;
  p[0] ^= 0xFF, p[1] ^= 0xFF, p[2] ^= 0xFF;
}

}  // namespace

void DrawRangeFrame(TrecPicture& view, const TRect& range, const TRect* clip) {
  // A range crossed while a handle is dragged is framed in order.
  const int left = std::min(range.Left, range.Right) - 1, right = std::max(range.Left, range.Right) + 1;
  const int top = std::min(range.Top, range.Bottom) - 1, bottom = std::max(range.Top, range.Bottom) + 1;
  // Only the rows and columns that meet the picture are walked.
  const int x0 = std::max(left, -1), x1 = std::min(right, RecPictureWidth(view));
  const int y0 = std::max(top + 1, 0), y1 = std::min(bottom - 1, RecPictureHeight(view) - 1);
  for (int x = x0; x <= x1; ++x) {
    InvertDot(view, x, top, clip);
    InvertDot(view, x, bottom, clip);
  }
  for (int y = y0; y <= y1; ++y) {
    InvertDot(view, left, y, clip);
    InvertDot(view, right, y, clip);
  }
}
