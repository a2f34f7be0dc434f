// The selection objects of the range editor: the eight resize handles around the range (TAnchor,
// owned by TAnchors) and TSelectedObjects, which holds the range and its handles. Coordinates are
// picture pixels; drawing is in canvas pixels at a zoom in percent, with the picture's top-left at
// the canvas origin.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap_types.h"
#include "platform/device_context.h"

// Hit codes.
enum TRangeHit : uint8_t {
  rhArea = 1,
  rhTop = 2,
  rhLeft = 3,
  rhRight = 4,
  rhBottom = 5,
  rhTopLeft = 6,
  rhTopRight = 7,
  rhBottomLeft = 8,
  rhBottomRight = 9,
  rhMove = 10,
  rhNewRange = 11,
};

// Shift state of a pointer or key event; the modifier bits agree with the window layer's
// ShiftStateNow.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

class TAnchor {
 public:
  TAnchor(uint8_t kind, const TRect& bounds) : Kind(kind), Bounds(bounds) {}
  virtual ~TAnchor() = default;
  // Inside the inclusive bounds.
  virtual bool HitTest(int X, int Y) const;
  // Corner handles only: a black rectangle with a white one-pixel outline.
  virtual void Draw(TDeviceContext& canvas, int zoom) const;

  uint8_t Kind;
  TRect Bounds;  // inclusive
};

class TAnchors {
 public:
  // The handles of the range grown by one pixel on every side, half-size 400 div zoom (at least 1):
  // top-right, top-left, bottom-left, bottom-right, top, bottom, left, right.
  void Build(const TRect& range, int zoom);
  // rhMove with Shift inside Bounds, else rhNewRange with Ctrl, else the first handle hit, else rhArea.
  uint8_t HitTest(int X, int Y, TShiftState shift) const;
  void Draw(TDeviceContext& canvas, int zoom) const;
  void Clear() { Items.clear(); }

  TRect Bounds{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};  // nothing inside
  std::vector<std::unique_ptr<TAnchor>> Items;
};

class TSelectedObjects {
 public:
  void Draw(TDeviceContext& canvas, int zoom) const { Anchors.Draw(canvas, zoom); }
  uint8_t HitTest(int X, int Y, TShiftState shift) const { return Anchors.HitTest(X, Y, shift); }
  // Called after every change of the range or of the zoom.
  void Rebuild(int zoom) { Anchors.Build(Range, zoom); }

  TAnchors Anchors;
  TRect Range{-1, -1, -2, -2};  // no range until set up
};
