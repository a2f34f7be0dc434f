// Window placement as arithmetic on rectangles (right and bottom exclusive); the windows pass in
// the work area of their screen and apply the result.
#pragma once
#include "platform/bitmap_types.h"

// Moves (x, y) so that at least 16 pixels of a width x height window stay on the work area:
// a window past the left or top edge keeps its last 16 pixels inside, one past the right or bottom
// edge starts 16 pixels before it.
void KeepOnWorkArea(int32_t& x, int32_t& y, int32_t width, int32_t height, const TRect& workArea);

// The bounds a control gets from SetBoundsOnWorkArea: the position after KeepOnWorkArea, the size
// unchanged.
TRect SetBoundsOnWorkArea(int32_t x, int32_t y, int32_t width, int32_t height, const TRect& workArea);

// Top-left of `window` with its centre put on the centre of `reference` (half sizes by integer
// division), then moved up or left to end at the work area's bottom or right edge, and finally kept
// at or below and right of the work area's top-left. The size does not change.
TPoint CentreOverWindow(const TRect& window, const TRect& reference, const TRect& workArea);

// Top-left of `form` centred over `owner` (owner's top-left plus half its size minus half the
// form's), each coordinate at least 0.
TPoint CentreOwnedForm(const TRect& owner, const TRect& form);
