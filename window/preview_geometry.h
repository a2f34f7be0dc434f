// The arithmetic of the preview grid, free of widgets: the grid of cells for one to eight panels,
// the placement of a picture area at a zoom, the visible part of a picture to copy when painting,
// the zoom steps and the scroll step.
#pragma once
#include "platform/bitmap_types.h"

struct TGridShape {
  int columns, rows;
};
// Columns and rows for n shown panels; raises "TfrmPikra.FormResize: Invalid iShownNum" outside 1..8.
TGridShape GridShapeFor(int shown);

// One cell's controls, in client coordinates of the window.
struct TCellLayout {
  TRect scrollBox;  // left, top, width, height in Right/Bottom
  int labelsTop;    // the type label, and the size label beside it on one line
  int buttonsTop;
  int saveLeft, copyLeft;
  // The size label's line (the type label's, or its own below it) and the x it must end before:
  // the copy button's (less a small gap), or on its own line the panel's right edge.
  int sizeTop;
  int sizeRight;
};

struct TGridMetrics {
  int clientWidth, clientHeight, dockHeight, conditionHeight;
  int buttonHeight, copyWidth, saveWidth;
  // 0: the size label beside the type label; otherwise the height of a line of its own between
  // the type label and the picture, which moves the picture down by as much.
  int sizeLineHeight = 0;
};

// Space kept between a size label beside the type label and the copy button.
constexpr int kSizeLabelGap = 4;

// The cell width of the grid for `shown` panels.
int CellWidth(int clientWidth, int shown);

// The layout of the cell at position `cell` (row-major) of the grid for `shown` panels.
TCellLayout CellLayout(const TGridMetrics& m, int shown, int cell);

// Bounds (left, top, width, height) of a picture area of w × h picture pixels at `zoom` percent in
// a scroll box with client size (clientW, clientH): centred when smaller, top-left when larger.
TRect PictureAreaBounds(int pictureW, int pictureH, int zoom, int clientW, int clientH);

// The destination rectangle (widened to whole picture pixels above 100 %) and the source rectangle
// in picture pixels for painting the visible destination part dst (right/bottom exclusive).
struct TPaintMapping {
  TRect dst, src;
};
TPaintMapping MapVisiblePart(const TRect& visible, int zoom);

constexpr int kZoomMin = 25, kZoomMax = 400;
constexpr int kZoomItems[] = {25, 50, 100, 200, 400};
inline int ZoomForItem(int index) { return 25 << index; }

// (size + 4) div 5: one scroll-arrow click moves about a fifth of the visible area.
inline int ScrollStepFor(int clientSize) { return (clientSize + 4) / 5; }

// The new scroll position that keeps the relative centre rc (0 when not scrollable) in view.
int RecentredPosition(double relativeCentre, int newRange, int visible);
