// Reducing a picture with partial transparency to a palette whose entries carry their opacity.
// The source is a 32-bit picture (blue, green, red, opacity 0 … 255 in each pixel's fourth byte);
// the result is an 8-bit picture whose colour table holds each entry's opacity in its fourth byte
// (rgbReserved), the entries of opacity below 255 first (lowest opacity first), so that a PNG's
// tRNS chunk ends at the last of them.
// Colours are compared as they show over black and over white (the colour scaled by its opacity,
// and that plus the uncovered part of white), so that an invisible pixel costs nothing and a
// half-covered one half. Opaque pixels keep entries of opacity 255 and fully transparent ones an
// entry of opacity 0 in transColour; a picture of no more distinct colours than entries keeps its
// own. The palette is split from the colours by largest error (each box cut where the two halves
// keep the least error), then refined by Lloyd iterations;
// diffusion carries the opacity's error beside the colours'. Deterministic: the same source gives
// the same picture. Progress goes to OnProgress; a cancel gives an empty picture.
#pragma once
#include <cstdint>

#include "picture/progress.h"
#include "picture/rec_picture.h"

TrecPicture ReduceColoursWithAlpha(const TrecPicture& source, int colours, bool dither, TColorRef transColour,
                                   int index, TProgressCallback progress);

// The number of leading entries of a palette picture whose opacity (fourth byte) is below 255: the
// length of its tRNS chunk.
int TranslucentEntryCount(const BITMAPINFOHEADER* header);
