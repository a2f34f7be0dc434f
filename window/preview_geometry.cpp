/*
 * Turns a panel count, window metrics and a zoom into integer rectangles, keeping no state.
 * CellLayout takes its columns and rows from GridShapeFor, so a bad count throws before any
 * division by them. Layout results carry width and height in Right and Bottom, while
 * MapVisiblePart works with exclusive edges.
 */
#include "window/preview_geometry.h"

#include "platform/user_error.h"

namespace {

// Indexed by count minus one; 3, 5 and 7 panels leave one cell empty.
constexpr TGridShape kShapes[] = {{1, 1}, {2, 1}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {4, 2}, {4, 2}};

}  // namespace

TGridShape GridShapeFor(int shown) {
  if (shown < 1 || shown > 8) throw EUserError("TfrmPikra.FormResize: Invalid iShownNum");
  return kShapes[shown - 1];
}

// The added 4 cancels the gap after the last column: width 796 with two columns gives cells of 400
// and boxes of 396, ending at 796.
int CellWidth(int clientWidth, int shown) { return (clientWidth + 4) / GridShapeFor(shown).columns; }

TCellLayout CellLayout(const TGridMetrics& m, int shown, int cell) {
  TGridShape shape = GridShapeFor(shown);
  int cw = CellWidth(m.clientWidth, shown);
  int ch = (m.clientHeight - m.dockHeight - m.conditionHeight) / shape.rows;
  int column = cell % shape.columns, row = cell / shape.columns;
  int x = cw * column;
  int y = m.dockHeight + ch * row + m.conditionHeight;
  const int header = 24 + m.sizeLineHeight;
  TCellLayout layout;
  layout.scrollBox = {x, y + header, cw - 4, ch - header};
  layout.labelsTop = y + 4;
  layout.buttonsTop = y + 25 - m.buttonHeight;
  layout.saveLeft = x + cw - m.saveWidth - 6;
  layout.copyLeft = x + cw - m.copyWidth - m.saveWidth - 6;
  // Its own line starts below the type label and the buttons (which reach y + 26).
  layout.sizeTop = m.sizeLineHeight > 0 ? y + 26 : layout.labelsTop;
  layout.sizeRight = m.sizeLineHeight > 0 ? x + cw - 4 : layout.copyLeft - kSizeLabelGap;
  return layout;
}

TRect PictureAreaBounds(int pictureW, int pictureH, int zoom, int clientW, int clientH) {
  // The 64-bit product keeps width times zoom from overflowing before the division.
  int w = static_cast<int>(static_cast<int64_t>(pictureW) * zoom / 100);
  int h = static_cast<int>(static_cast<int64_t>(pictureH) * zoom / 100);
  int left = w < clientW ? (clientW - w) / 2 : 0;
  int top = h < clientH ? (clientH - h) / 2 : 0;
  return {left, top, w, h};
}

TPaintMapping MapVisiblePart(const TRect& v, int zoom) {
  if (zoom == 100) return {v, v};
  if (zoom > 100) {
    int k = zoom / 100;
    // Rounds outwards to whole picture pixels: at 200, edges 3 to 7 become 2 to 8, source 1 to 4.
    TRect dst{k * (v.Left / k), k * (v.Top / k), k * ((v.Right + k - 1) / k), k * ((v.Bottom + k - 1) / k)};
    return {dst, {dst.Left / k, dst.Top / k, dst.Right / k, dst.Bottom / k}};
  }
  int k = 100 / zoom;
  return {v, {v.Left * k, v.Top * k, v.Right * k, v.Bottom * k}};
}

int RecentredPosition(double relativeCentre, int newRange, int visible) {
  // Not clamped: a centre of 0 gives a negative position.
  return static_cast<int>(relativeCentre * newRange - visible / 2.0 + 0.5);
}
