/*
 * Computes the pane's rectangles in integer arithmetic and paints from them. Both paint functions
 * draw the frame first, then either the scaled picture or the bar. The bar's outline and its steps
 * come from the same geometry functions and margins, so a change there moves them together.
 */
#include "controls/preview_pane.h"

#include <algorithm>

#include "controls/frame3d.h"
#include "picture/rec_picture_draw.h"

namespace {

constexpr TColorRef kGrey = 0x808080, kWhite = 0xFFFFFF, kSilver = 0xC0C0C0;
constexpr int kInset = 2;
constexpr int kBarMargin = 10, kBarHeight = 20;

void PaintFrame(TDeviceContext& dc, int paneWidth, int paneHeight) {
  DrawFrame3D(dc, {0, 0, paneWidth, paneHeight}, false, kGrey);
}

}  // namespace

TRect PreviewPictureRect(int pictureWidth, int pictureHeight, int paneWidth, int paneHeight) {
  int64_t areaWidth = std::max(0, paneWidth - 2 * kInset), areaHeight = std::max(0, paneHeight - 2 * kInset);
  // An empty picture yields a zero-size rectangle at the inset and keeps the divisions below from
  // dividing by zero.
  if (pictureWidth <= 0 || pictureHeight <= 0) return {kInset, kInset, kInset, kInset};
  int64_t width = areaWidth, height = areaHeight;
  // Cross-multiplied in 64 bits, so the comparison of the ratios is exact and large sizes do not
  // overflow. A 200 by 100 picture in a 104 by 104 pane has 100 by 100 to fill: 20000 > 10000, so
  // the height becomes 50 and the rectangle is 2, 27, 102, 77.
  if (int64_t{pictureWidth} * areaHeight > int64_t{pictureHeight} * areaWidth)
    height = int64_t{pictureHeight} * areaWidth / pictureWidth;
  else
    width = int64_t{pictureWidth} * areaHeight / pictureHeight;
  int left = kInset + static_cast<int>((areaWidth - width) / 2), top = kInset + static_cast<int>((areaHeight - height) / 2);
  return {left, top, left + static_cast<int>(width), top + static_cast<int>(height)};
}

TRect PreviewProgressBar(int paneWidth, int paneHeight) {
  int top = (paneHeight - kBarHeight) / 2;
  return {kBarMargin, top, paneWidth - kBarMargin, top + kBarHeight};
}

TRect PreviewProgressStep(int done, int total, int paneWidth, int paneHeight) {
  TRect bar = PreviewProgressBar(paneWidth, paneHeight);
  if (total <= 0 || done <= 0) return {bar.Left, bar.Top, bar.Left, bar.Top};
  done = std::min(done, total);
  int64_t width = paneWidth - 2 * kBarMargin;
  // Both edges are derived from the full width, so rounding does not accumulate. In a pane 120
  // wide with 4 steps, step 1 spans 11 to 34 and step 2 spans 36 to 59, which leaves a gap of 2
  // pixels.
  return {static_cast<int>((done - 1) * width / total) + kBarMargin + 1, bar.Top + 1,
          static_cast<int>(done * width / total) + kBarMargin - 1, bar.Bottom - 1};
}

void PaintPreviewPane(TDeviceContext& dc, int paneWidth, int paneHeight, const TrecPicture* picture) {
  PaintFrame(dc, paneWidth, paneHeight);
  if (!picture || RecPictureIsEmpty(*picture)) return;
  int width = RecPictureWidth(*picture), height = RecPictureHeight(*picture);
  TRect r = PreviewPictureRect(width, height, paneWidth, paneHeight);
  RecPictureStretchBlt(*picture, dc, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, picture->ptOrigin.X,
                       picture->ptOrigin.Y, width, height, SRCCOPY, nullptr);
}

void PaintPreviewProgress(TDeviceContext& dc, int paneWidth, int paneHeight, int done, int total) {
  PaintFrame(dc, paneWidth, paneHeight);
  TRect bar = PreviewProgressBar(paneWidth, paneHeight);
  dc.FillRect(bar, kWhite);
  dc.FillRect({bar.Left + 1, bar.Top + 1, bar.Right - 1, bar.Bottom - 1}, kGrey);
  if (total <= 0 || done <= 0) return;
  // Steps narrower than the gaps between them run together: one fill then, however many there are.
  if (total > paneWidth) {
    TRect last = PreviewProgressStep(done, total, paneWidth, paneHeight);
    dc.FillRect({bar.Left + 1, last.Top, last.Right, last.Bottom}, kSilver);
    return;
  }
  for (int step = 1; step <= std::min(done, total); ++step)
    dc.FillRect(PreviewProgressStep(step, total, paneWidth, paneHeight), kSilver);
}
