// Operations on the trim range (inclusive edges, picture coordinates) of a w × h picture.
#pragma once
#include <string>

#include "picture/rec_picture.h"

// Whether the range has its edges in order and lies inside the picture.
bool RangeLiesWithin(const TRect& range, int w, int h);
// Edges cut to the picture; not put in order.
void ClampRange(TRect& range, int w, int h);
// Edges put in order, then clamped.
void NormalizeRange(TRect& range, int w, int h);
// Shifted by (dx, dy), then pushed back inside the picture; the size never changes.
void MoveRange(TRect& range, int dx, int dy, int w, int h);
// Right and Bottom moved by (dx, dy) where the range stays at least 2 pixels wide and high, then
// clamped; Left and Top never move.
void ResizeRangeByKeys(TRect& range, int dx, int dy, int w, int h);
// The range shrunk to the opaque pixels (mask byte 0) inside it; false and unchanged when the
// range holds none.
bool AutoAdjustRange(const TrecPicture& mask, TRect& range);
// The range with its edges in order, from the anchor point to p, clamped (a new range drawn by
// dragging).
TRect RangeFromPoints(const TPoint& anchor, const TPoint& p, int w, int h);
// "サイズ=(width, height)" with width |Right − Left| + 1 and height |Bottom − Top| + 1.
std::string RangeSizeText(const TRect& range);
