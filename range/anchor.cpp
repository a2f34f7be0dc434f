/*
 * Places, draws and hit-tests the handles around a range. Build turns the range and zoom into a
 * stored list of rectangles in picture pixels, which HitTest and Draw then walk; the zoom given to
 * Draw scales them but does not resize them.
 */
#include "range/anchor.h"

namespace {

constexpr TColorRef kWhite = 0xFFFFFF, kBlack = 0;

bool Inside(const TRect& r, int X, int Y) { return r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom; }

int Scaled(int v, int zoom) { return int(int64_t(v) * zoom / 100); }

}  // namespace

bool TAnchor::HitTest(int X, int Y) const { return Inside(Bounds, X, Y); }

void TAnchor::Draw(TDeviceContext& canvas, int zoom) const {
  if (Kind < rhTopLeft || Kind > rhBottomRight) return;
  const int x1 = Scaled(Bounds.Left, zoom), y1 = Scaled(Bounds.Top, zoom);
  // One is added before scaling so that the last inclusive pixel is covered in full: bounds 5 to
  // 13 at zoom 200 become 10 to 28.
  const int x2 = Scaled(Bounds.Right + 1, zoom), y2 = Scaled(Bounds.Bottom + 1, zoom);
  canvas.FillRect({x1, y1, x2, y2}, kBlack);
  // The outline lies inside the rectangle, right and bottom exclusive.
  canvas.Line(x1, y1, x2 - 1, y1, kWhite);
  canvas.Line(x2 - 1, y1, x2 - 1, y2 - 1, kWhite);
  canvas.Line(x2 - 1, y2 - 1, x1, y2 - 1, kWhite);
  canvas.Line(x1, y2 - 1, x1, y1, kWhite);
}

void TAnchors::Build(const TRect& range, int zoom) {
  Clear();
  Bounds = range;
  const int L = range.Left - 1, T = range.Top - 1, R = range.Right + 1, B = range.Bottom + 1;
  // Keeps handles about equally large on the canvas: zoom 100 gives 4, zoom 200 gives 2, and zoom
  // 500 divides to 0, raised to 1 below.
  int c = zoom > 0 ? 400 / zoom : 0;
  if (c == 0) c = 1;
  const struct {
    uint8_t kind;
    TRect bounds;
  } handles[] = {
      {rhTopRight, {R - c, T - c, R + c, T + c}},
      {rhTopLeft, {L - c, T - c, L + c, T + c}},
      {rhBottomLeft, {L - c, B - c, L + c, B + c}},
      {rhBottomRight, {R - c, B - c, R + c, B + c}},
      {rhTop, {L + c + 1, T - c, R - c - 1, T + c}},
      {rhBottom, {L + c + 1, B - c, R - c - 1, B + c}},
      {rhLeft, {L - c, T + c + 1, L + c, B - c - 1}},
      {rhRight, {R - c, T + c + 1, R + c, B - c - 1}},
  };
  // Order matters where handles overlap, since HitTest takes the first hit. In a small range the
  // side handles can turn empty: columns 10 to 11 at zoom 100 give rhTop a Left of 14 and a Right
  // of 7.
  for (const auto& h : handles) Items.push_back(std::make_unique<TAnchor>(h.kind, h.bounds));
}

uint8_t TAnchors::HitTest(int X, int Y, TShiftState shift) const {
  if ((shift & ssShift) && Inside(Bounds, X, Y)) return rhMove;
  if (shift & ssCtrl) return rhNewRange;
  for (const auto& anchor : Items)
    if (anchor->HitTest(X, Y)) return anchor->Kind;
  return rhArea;
}

void TAnchors::Draw(TDeviceContext& canvas, int zoom) const {
  for (const auto& anchor : Items) anchor->Draw(canvas, zoom);
}
