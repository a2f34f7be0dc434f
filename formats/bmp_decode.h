// Decoding device-independent bitmaps as files and clipboard blocks hold them, in every header form
// programs write (OS/2 core 12 bytes, OS/2 2.x 16 and 64 bytes, Windows 40, 52, 56, 108 and 124
// bytes), into the picture record's form: a 40-byte header followed by a full colour table
// (depths 1, 4, 8), three colour masks (16, 32) or nothing (24), and uncompressed bottom-up rows.
//
// Conversions made on the way: top-down rows are turned bottom-up; RLE8 and RLE4 are decoded
// (pixels the data never writes are index 0); 2-bit pixels become 4-bit pixels with the same
// table; 16-bit BI_RGB gets the 5-5-5 masks; 32-bit pixels whose masks are not 0xFF0000, 0x00FF00,
// 0x0000FF are repacked into that layout (each channel's highest mask bit becomes bit 7, the bits
// below a channel narrower than 8 are 0); alpha masks are ignored; colour-table reserved bytes
// are 0, and a table of one entry is padded to two.
// Refused: JPEG or PNG inside, OS/2 Huffman and RLE24, 64-bit pixels, RLE with a top-down
// height, any value that is impossible or whose sizes overflow or exceed the data present
// (all checked before pixel memory is allocated), run-length data that leaves the picture,
// colour indices beyond the table, and pictures larger than the picture-size limit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmap_types.h"

// Result codes of the BMP readers. 0, -1, -2, -3 are those of the file reader; the loaders pass
// every code on.
constexpr int kBmpOk = 0;
constexpr int kBmpCannotOpen = -1;        // the file cannot be opened for reading
constexpr int kBmpNoFileHeader = -2;      // shorter than the 14-byte file header
constexpr int kBmpHeaderIncomplete = -3;  // header, masks or colour table cut short
constexpr int kBmpNotBmp = -4;            // the signature is not "BM"
constexpr int kBmpUnsupported = -5;       // a real BMP form this reader does not decode
constexpr int kBmpInvalidHeader = -6;     // impossible or oversize header values
constexpr int kBmpPixelsTruncated = -7;   // fewer pixel bytes than the header implies
constexpr int kBmpPixelsDamaged = -8;     // run-length data leaving the picture, index beyond the table
constexpr int kBmpTooLarge = -9;          // more pixels than the picture-size limit (picture_limit.h)

// English reason for a result code, for messages naming the file.
const char* BmpResultText(int code);

// What the source header says, normalised.
struct TBmpLayout {
  uint32_t headerSize = 0;     // the info header's size as stored
  int32_t width = 0;
  int32_t height = 0;          // always positive
  bool topDown = false;
  int sourceBitCount = 0;      // 1, 2, 4, 8, 16, 24 or 32
  int bitCount = 0;            // depth of the record: the source depth, 4 for 2-bit sources
  uint32_t compression = 0;    // as stored
  bool rle = false;
  uint32_t masks[3] = {};      // red, green, blue masks of 16- and 32-bit sources
  uint32_t maskBytes = 0;      // 12 or 16 when the masks follow a 40-byte header
  uint32_t tableEntries = 0;   // entries the source declares (all depths)
  uint32_t entrySize = 4;      // 3 for OS/2 core headers
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t sizeImage = 0;      // as stored (the length of run-length data)
};

// Parses the info header at p (avail bytes readable). kBmpOk or kBmpHeaderIncomplete,
// kBmpUnsupported, kBmpInvalidHeader.
int BmpParseInfoHeader(const uint8_t* p, size_t avail, TBmpLayout& layout);

// Reads and checks the masks that follow a 40-byte header (layout.maskBytes at p, avail bytes
// readable). kBmpOk, kBmpHeaderIncomplete or kBmpInvalidHeader.
int BmpReadTrailingMasks(TBmpLayout& layout, const uint8_t* p, size_t avail);

// Colour entries that the record's table takes from the source (0 above 8 bits).
uint32_t BmpUsedTableEntries(const TBmpLayout& layout, size_t tableBytesPresent);

// Image size of the record, and the number of source bytes the pixels need (for run-length data
// the stream length). Checks the sizes against the pixelBytesPresent: kBmpOk,
// kBmpInvalidHeader (sizes that overflow), kBmpPixelsTruncated, or kBmpTooLarge (above the picture-size
// limit; checked last).
int BmpCheckPixelSizes(const TBmpLayout& layout, size_t pixelBytesPresent, size_t& imageSize,
                       size_t& sourceBytes);

// A new header block in the record's form; table points at the source's colour table (entries
// of entrySize bytes) or masks area, `entries` from BmpUsedTableEntries.
BITMAPINFOHEADER* BmpMakeHeaderBlock(const TBmpLayout& layout, const uint8_t* masksAndTable, uint32_t entries);

// Decodes sourceBytes of pixel data into dst (imageSize bytes of the record's layout, zero-filled
// by the caller when the source is run-length or 2-bit). src may equal dst for uncompressed
// sources of the record's depth (the rows are then fixed in place). entries: the table's colour
// count, to refuse indices beyond it. kBmpOk, kBmpPixelsTruncated or kBmpPixelsDamaged.
int BmpDecodePixels(const TBmpLayout& layout, const uint8_t* src, size_t sourceBytes, uint8_t* dst,
                    uint32_t entries);

// True when the source rows can be read straight into the record's pixel block.
bool BmpRowsAreRecordLayout(const TBmpLayout& layout);

// Decodes a packed DIB (info header, masks or table, pixels) of `size` bytes into new header and
// pixel blocks owned by the caller (untouched on failure).
int BmpDecodePackedDib(const uint8_t* block, size_t size, BITMAPINFOHEADER*& header, uint8_t*& bits);
