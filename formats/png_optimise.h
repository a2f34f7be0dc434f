// PNG files in fewer bytes with the same pixels. Every candidate is tried: the palette as it is and,
// for 8-bit palette pictures, ordered by how often each entry is used and by luminance (entry 0
// kept first when it is the transparent one); row filters none, sub, up, average, Paeth and the
// adaptive choice per row (the filter whose bytes have the smallest sum of magnitudes); zlib
// strategies default, filtered and run lengths (and Huffman codes alone for the unfiltered and the
// adaptive rows), all at zlib level 9 and memory level 9, and the unfiltered and adaptive rows
// with every strategy at memory level 8. The smallest file is kept, the first
// candidate on a tie. Pictures above a megapixel choose on a sample of their rows (one band of 16
// rows in 16) coded at memory level 9 with a shorter search for matches, which ranks the
// candidates as the full search does in a fraction of its time on smooth pictures; the two best
// (the better of two that differ by the memory level alone) are coded whole, and where the
// picture has eight bands or more they race: one band in four first, the rest only for the
// finalist of the fewest bytes on those.
// The image data is compressed in bands of rows on every core, each band primed with the 32 KiB
// before it, as one zlib stream; the bands do not depend on the number of cores, so neither do the
// bytes. Interlaced pictures go through libpng's writer for every candidate instead.
// The chunks are those of PNGSaveToStream (IHDR, PLTE, tRNS, IDAT in pieces of 8192 bytes, IEND),
// with its packing, transparency and errors; pictures with opacity (kPngAlpha, 32 bits) are
// written by PNGSaveToStream itself, their entries in their order. OnProgress hears "PNG 最適化中" with the share of the
// work done; a cancel leaves the stream empty.
#pragma once
#include <string>

#include "formats/png_file.h"

void PNGSaveOptimised(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                      bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel);
// Writes through a temporary file that replaces `name` only when the write completed.
void WriteOptimisedPngFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                           int iTransCol, bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel);
