// The logical palette of a picture's colour table: biClrUsed entries, or 2^depth when that is 0
// and the depth is at most 8. Nil when the count is not 1 … 256. Entries the header block does not
// hold are black.
#pragma once
#include <memory>

#include "platform/bitmap_types.h"
#include "platform/logical_palette.h"

std::unique_ptr<TLogPalette> BmpCreatePalette(const BITMAPINFOHEADER* header);
