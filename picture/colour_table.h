// Reading a picture's colour table without ever reaching past its header block: the entries that
// really exist follow from the block's size, and every index beyond them stands for black.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bitmap_types.h"

// Size of the header block: its allocated size, or the standard size for its depth when the
// block was not made by the global-memory routines.
size_t BmpHeaderBlockSize(const BITMAPINFOHEADER* header);

// Number of colour-table entries held by the header block after the 40-byte header.
size_t BmpTableEntries(const BITMAPINFOHEADER* header);

// Entry i of the table, black when the block does not hold it.
RGBQUAD BmpTableEntry(const BITMAPINFOHEADER* header, size_t i);

// The 2^depth colours a 1-, 4- or 8-bit index stands for, each as blue | green << 8 | red << 16
// (the byte order of a 24-bit pixel). A 1-bit table with biClrUsed 1 is white for both indices.
std::array<uint32_t, 256> BmpIndexColours(const BITMAPINFOHEADER* header);
