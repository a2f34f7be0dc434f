// The palette of least squared error for a picture whose colours are all grey (red = green = blue):
// on one axis the best palette splits the sorted grey levels into consecutive runs, each served by
// its mean, and the runs of least total error are found exactly by dynamic programming over the
// (at most 256) levels, weighted by their pixel counts. The entries are the runs' rounded means,
// darkest first. Lloyd iterations and swaps can only reach a local optimum of the same error, which
// on grey photographs stays well above this one.
#pragma once
#include <cstddef>

#include "picture/colour_set.h"
#include "platform/bitmap_types.h"

// When the n colours (distinct, any order) are all grey and more than count (1..256): writes the
// best count entries to palette[0..count-1] and returns true. Otherwise returns false and leaves
// the palette as it is.
bool BestGreyPalette(const TWeightedColour* colours, size_t n, RGBQUAD* palette, int count);
