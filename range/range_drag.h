// What the pointer and the keys do in the range view, without any window: the drag states, the
// cursor by hit code, the fills of the add-transparent tool, the key moves and resizes, and the
// arithmetic of the paint box (the picture at a zoom with a 10-pixel margin) and of zooming around
// the centre of the visible area. The window turns its events into these calls and carries out
// the answers (cursor, scrolling, repaint).
#pragma once
#include <cstdint>
#include <optional>

#include "range/range_editor.h"

// Drag states: idle with the hand tool (0) or the add-transparent tool (1); then pairs of
// "pressed, not yet moved far enough" (even) and "dragging" (odd).
enum TDragState : uint8_t {
  dsHand = 0, dsAddTrans = 1, dsScroll = 2, dsMove = 4, dsNewRange = 6, dsLeft = 8, dsTop = 10, dsRight = 12,
  dsBottom = 14, dsTopLeft = 16, dsTopRight = 18, dsBottomLeft = 20, dsBottomRight = 22,
};

// The cursor roles of the view.
enum class TRangeCursor : uint8_t {
  OpenHand, ClosedHand, Spoit, NewRange, RangeOpen, RangeClose, SizeNS, SizeWE, SizeNWSE, SizeNESW,
};

// The cursor over the picture for a hit code; the open hand becomes the dropper in state 1.
TRangeCursor CursorForHit(uint8_t hit, uint8_t dragState);

constexpr int kViewMargin = 10;
// Paint-box extent of a picture extent at a zoom: the picture plus the margin on both sides.
int BoxExtent(int pictureExtent, int zoom);
// The picture coordinate of a paint-box coordinate, truncating toward zero.
int PictureCoord(int boxCoord, int zoom);
inline TPoint PictureFromBox(TPoint box, int zoom) { return {PictureCoord(box.X, zoom), PictureCoord(box.Y, zoom)}; }
// The paint-box rectangle (Right and Bottom exclusive) showing a part of the picture (inclusive
// picture pixels) at a zoom, a pixel wider on every side for the rounding of the stretch.
TRect BoxRectOfPart(const TRect& part, int zoom);
// The picture coordinate at the centre of the visible area in one direction, before a zoom change.
int ZoomCentre(int boxExtent, int visible, int scroll, int oldZoom);
// The scroll position that puts that picture coordinate back in the centre at the new zoom.
inline int ScrollForCentre(int centre, int zoom, int visible) { return centre * zoom / 100 - visible / 2; }
// The zoom steps 25 · 2^index, index 0 to 5; the index of a percentage (round(log2(zoom div 25))).
constexpr int kRangeZooms[] = {25, 50, 100, 200, 400, 800};
int ZoomIndexOf(int zoom);

// Button and modifier bits as in TShiftState.
enum class TButton : uint8_t { Left, Right, Middle };

// What the window does after an event.
struct TDragAnswer {
  bool repaint = false;     // the view changed
  bool repaintNow = false;  // paint at once (a drag has just started)
  // With repaint: only this paint-box rectangle changed (Right and Bottom exclusive).
  std::optional<TRect> repaintBox;
  TPoint scroll{};          // add to the scroll positions
  std::optional<TRangeCursor> cursor;        // the view's cursor
  std::optional<TRangeCursor> screenCursor;  // shown everywhere while the drag lasts
  bool restoreScreenCursor = false;
};

class TRangeDrag {
 public:
  explicit TRangeDrag(TRangeEditor& editor) : editor_(editor) {}
  uint8_t State() const { return state_; }
  // The tool buttons: state 0 and the open hand, or state 1 and the dropper.
  TDragAnswer SelectTool(bool hand);

  // Pointer events with paint-box and screen positions; shift carries the held buttons.
  TDragAnswer Press(TPoint box, TPoint screen, TShiftState shift, TButton button);
  TDragAnswer Move(TPoint box, TPoint screen, TShiftState shift);
  TDragAnswer Release(TButton button, bool handDown);
  // Shift or Ctrl pressed or released while idle, the pointer at box.
  TDragAnswer ModifiersChanged(TPoint box, TShiftState shift);
  // An arrow key (dx, dy of -1, 0, 1): five times with Shift; resize with Ctrl, else move.
  TDragAnswer ArrowKey(int dx, int dy, TShiftState shift);

 private:
  TDragAnswer Hover(TPoint p, TShiftState shift) const;
  TDragAnswer Fill(TPoint p, TShiftState shift);
  TDragAnswer DragStep(TPoint box, TPoint screen);

  TRangeEditor& editor_;
  uint8_t state_ = dsAddTrans;
  TPoint anchor_{};      // picture point of the last press
  TPoint lastScreen_{};  // pointer position of the last press or drag step
};
