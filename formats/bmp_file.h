// BMP files: writing a picture's header block and pixels, and reading a file made by any program
// into a header block and a pixel block in the picture record's form (see formats/bmp_decode.h
// for the forms read, the conversions made and the result codes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/bmp_decode.h"
#include "platform/bitmap_types.h"
#include "platform/stream.h"

// Writes header and pixels as a BMP file through a temporary file beside it, renamed over the
// destination only when complete, so a failed write leaves an earlier file as it was. The colour
// table holds biClrUsed entries unless bFullTable (or biClrUsed is 0): then 2^depth for depths up
// to 8; none above 8. BI_BITFIELDS headers are followed by their three masks. The pixels are the
// picture's rows (biSizeImage bytes for a record), with row padding and the bits after a row's
// last pixel written as 0. False when the file cannot be created; a write
// error raises EUserError naming the file.
bool SaveBmpFile(const std::string& fileName, const BITMAPINFOHEADER* header, const uint8_t* bits,
                 bool bFullTable);
// The same file into a stream (a failed write raises the stream's error).
void BmpSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, bool bFullTable);

// Reads a BMP file into new global blocks (header block and pixel block) owned by the caller;
// they are set only on success. Result code as in bmp_decode.h: 0, or -1 cannot be opened, -2
// shorter than the file header, -3 header part incomplete (or the pixel offset inside it), -4 to
// -9 refusals. source, when given, receives what the file's header says (its own depth etc.).
// Raises only the memory error.
int ReadBmpFile(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
                TBmpLayout* source = nullptr);

// Colour-table entries a packed DIB of this header carries (shared by the file and clipboard
// writers): biClrUsed when set and not bFullTable, else 2^depth, for depths up to 8 only, and
// never more than 2^depth.
uint32_t BmpOutputTableEntries(const BITMAPINFOHEADER& header, bool bFullTable);
// Bytes that follow the 40-byte header in a packed DIB: the table and, for BI_BITFIELDS, the masks.
size_t BmpOutputTableBytes(const BITMAPINFOHEADER& header, bool bFullTable);
// Copies one row of `width` pixels of `depth` bits into a stride-byte row with the padding bits 0.
void BmpCopyRowClean(uint8_t* dst, const uint8_t* src, int width, int depth, size_t stride);
