/*
 * Turns pointer and key events into calls on the range editor and gathers the outcome in a
 * TDragAnswer. Press picks an even state from the hit test, Move raises it to the odd dragging
 * state once the pointer has gone far enough, and DragStep then handles the movements until
 * Release returns to state 0 or 1. Between events, state_, anchor_ and lastScreen_ carry the drag.
 */
#include "range/range_drag.h"

#include <algorithm>
#include <cmath>

namespace {

// Drag state of a press on each handle, by hit code 2 to 9.
constexpr uint8_t kStateOfHandle[] = {dsTop, dsLeft, dsRight, dsBottom, dsTopLeft, dsTopRight, dsBottomLeft, dsBottomRight};
// Hit code of the handle each dragging state moves, by (state − 9) / 2.
constexpr uint8_t kHandleOfState[] = {rhLeft, rhTop, rhRight, rhBottom, rhTopLeft, rhTopRight, rhBottomLeft, rhBottomRight};
// Cursor by hit code 1 to 11.
constexpr TRangeCursor kCursorOfHit[] = {
    TRangeCursor::OpenHand, TRangeCursor::SizeNS,   TRangeCursor::SizeWE,   TRangeCursor::SizeWE,
    TRangeCursor::SizeNS,   TRangeCursor::SizeNWSE, TRangeCursor::SizeNESW, TRangeCursor::SizeNESW,
    TRangeCursor::SizeNWSE, TRangeCursor::RangeOpen, TRangeCursor::NewRange,
};

constexpr int kDragThresholdSquared = 9;

bool IsHandleDrag(uint8_t state) { return state >= dsLeft + 1 && state <= dsBottomRight + 1 && state % 2 == 1; }

}  // namespace

TRangeCursor CursorForHit(uint8_t hit, uint8_t dragState) {
  // Unknown codes count as the plain area, which also keeps the table index within 0 to 10.
  if (hit < rhArea || hit > rhNewRange) hit = rhArea;
  const TRangeCursor cursor = kCursorOfHit[hit - rhArea];
  return cursor == TRangeCursor::OpenHand && dragState == dsAddTrans ? TRangeCursor::Spoit : cursor;
}

int BoxExtent(int pictureExtent, int zoom) { return int(int64_t(pictureExtent) * zoom / 100) + 2 * kViewMargin; }

// At 400 percent box 13 gives 3 * 100 / 400 = 0, and box 7 in the margin gives 0 too, because -3 *
// 100 / 400 truncates to 0.
int PictureCoord(int boxCoord, int zoom) { return int(int64_t(boxCoord - kViewMargin) * 100 / zoom); }

TRect BoxRectOfPart(const TRect& part, int zoom) {
  const auto from = [zoom](int picture) { return kViewMargin + int(int64_t(picture) * zoom / 100) - 1; };
  // Rounds up where from rounds down: picture pixel 3 at 50 percent gives 10 + 1 - 1 = 10 and 10 +
  // 2 + 1 = 13.
  const auto to = [zoom](int picture) { return kViewMargin + int((int64_t(picture + 1) * zoom + 99) / 100) + 1; };
  return {from(part.Left), from(part.Top), to(part.Right), to(part.Bottom)};
}

int ZoomCentre(int boxExtent, int visible, int scroll, int oldZoom) {
  // A box that fits the visible area uses its own middle. Otherwise, with 400 visible, scroll 100
  // and old zoom 200, the middle is 300 and the result 150.
  const int64_t middle = boxExtent > visible ? visible / 2 + scroll : boxExtent / 2;
  return int(middle * 100 / oldZoom);
}

int ZoomIndexOf(int zoom) {
  const int steps = zoom / 25;
  // Keeps log2 away from 0. A zoom of 300 gives 12 steps, log2 about 3.58 and so index 4.
  if (steps < 1) return 0;
  return std::clamp(int(std::lround(std::log2(double(steps)))), 0, 5);
}

TDragAnswer TRangeDrag::SelectTool(bool hand) {
  state_ = hand ? dsHand : dsAddTrans;
  TDragAnswer answer;
  answer.cursor = hand ? TRangeCursor::OpenHand : TRangeCursor::Spoit;
  return answer;
}

TDragAnswer TRangeDrag::Hover(TPoint p, TShiftState shift) const {
  TDragAnswer answer;
  answer.cursor = CursorForHit(editor_.Selection().HitTest(p.X, p.Y, shift), state_);
  return answer;
}

TDragAnswer TRangeDrag::Fill(TPoint p, TShiftState shift) {
  // The comparison is exact, so Shift or Ctrl held as well selects the contiguous fill; held right
  // and middle buttons are masked out first.
  const TRect part = editor_.Fill(p.X, p.Y, (shift & ~(ssRight | ssMiddle)) == (ssAlt | ssLeft));
  TDragAnswer answer;
  answer.repaint = part.Left <= part.Right && part.Top <= part.Bottom;
  if (answer.repaint) answer.repaintBox = BoxRectOfPart(part, editor_.Zoom());
  return answer;
}

TDragAnswer TRangeDrag::Press(TPoint box, TPoint screen, TShiftState shift, TButton button) {
  const TPoint p = PictureFromBox(box, editor_.Zoom());
  TDragAnswer answer;
  if (button == TButton::Left) {
    const uint8_t hit = editor_.Selection().HitTest(p.X, p.Y, shift);
    if (hit >= rhTop && hit <= rhBottomRight) {
      state_ = kStateOfHandle[hit - rhTop];
    } else if (hit == rhMove) {
      state_ = dsMove;
      answer.screenCursor = TRangeCursor::RangeClose;
    } else if (hit == rhNewRange) {
      state_ = dsNewRange;
    } else if (state_ == dsAddTrans) {
      // state_ stays dsAddTrans, so Move goes on filling while the left button is held.
      answer = Fill(p, shift | ssLeft);
    } else {
      state_ = dsScroll;
      answer.screenCursor = TRangeCursor::ClosedHand;
    }
  }
  anchor_ = p;
  lastScreen_ = screen;
  return answer;
}

TDragAnswer TRangeDrag::DragStep(TPoint box, TPoint screen) {
  TDragAnswer answer;
  const int zoom = editor_.Zoom();
  const TPoint p = PictureFromBox(box, zoom);
  if (state_ == dsScroll + 1) {
    answer.scroll = {lastScreen_.X - screen.X, lastScreen_.Y - screen.Y};
  } else if (state_ == dsMove + 1) {
    // The last position seen through the paint box as it is now.
    const TPoint last = PictureFromBox({box.X - (screen.X - lastScreen_.X), box.Y - (screen.Y - lastScreen_.Y)}, zoom);
    // Both positions are converted before subtracting, so that small steps add up: at 400 percent,
    // box 13 to 14 is picture 0 to 1, while converting the difference of 1 alone would give 0.
    answer.repaint = editor_.MoveByKeys(p.X - last.X, p.Y - last.Y);
  } else if (state_ == dsNewRange + 1) {
    answer.repaint = editor_.DragNewRange(anchor_, p);
  } else if (IsHandleDrag(state_)) {
    answer.repaint = editor_.DragHandle(kHandleOfState[(state_ - dsLeft - 1) / 2], p);
  }
  // These two drags work by differences from the previous position; the others use absolute
  // picture points.
  if (state_ == dsScroll + 1 || state_ == dsMove + 1) lastScreen_ = screen;
  return answer;
}

TDragAnswer TRangeDrag::Move(TPoint box, TPoint screen, TShiftState shift) {
  const TPoint p = PictureFromBox(box, editor_.Zoom());
  if (state_ == dsHand) return Hover(p, shift);
  if (state_ == dsAddTrans) return (shift & ssLeft) ? Fill(p, shift) : Hover(p, shift);
  // States 0 and 1 must be handled above, since this parity test would take them for a pressed and
  // a dragging state.
  if (state_ % 2 == 0) {
    const int64_t dx = screen.X - lastScreen_.X, dy = screen.Y - lastScreen_.Y;
    // A distance of exactly 3 still waits: (3, 0) gives 9, while (3, 1) gives 10 and starts the
    // drag.
    if (dx * dx + dy * dy <= kDragThresholdSquared) return {};
    // lastScreen_ still holds the press position, so the first step includes the movement made
    // below the threshold.
    ++state_;
    TDragAnswer answer = DragStep(box, screen);
    answer.repaintNow = true;
    return answer;
  }
  return DragStep(box, screen);
}

TDragAnswer TRangeDrag::Release(TButton button, bool handDown) {
  if (button != TButton::Left) return {};
  // Has to come before SelectTool, which overwrites state_.
  const bool changed = IsHandleDrag(state_) && editor_.EndHandleDrag();
  TDragAnswer answer = SelectTool(handDown);
  answer.repaint = changed;
  answer.restoreScreenCursor = true;
  return answer;
}

TDragAnswer TRangeDrag::ModifiersChanged(TPoint box, TShiftState shift) {
  if (state_ != dsHand && state_ != dsAddTrans) return {};
  return Hover(PictureFromBox(box, editor_.Zoom()), shift);
}

TDragAnswer TRangeDrag::ArrowKey(int dx, int dy, TShiftState shift) {
  const int step = (shift & ssShift) ? 5 : 1;
  TDragAnswer answer;
  answer.repaint = (shift & ssCtrl) ? editor_.ResizeByKeys(dx * step, dy * step) : editor_.MoveByKeys(dx * step, dy * step);
  return answer;
}
