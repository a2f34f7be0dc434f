// The cursors of the picture areas, drawn by the program itself: the open hand ("CUROPEN") and the
// closed hand shown while a picture is dragged ("CURCLOSE"); in the range view also the hands over
// the range (moving it), the dropper of the add-transparent tool and of the colour dialog, and the
// cross of a new range.
#pragma once
#include <QCursor>

QCursor OpenHandCursor();
QCursor ClosedHandCursor();
QCursor RangeHandCursor(bool open);
QCursor DropperCursor();
QCursor NewRangeCursor();
