/*
 * Turns the info header, colour table and pixels of a BMP into a new header block and bottom-up
 * rows. BmpParseInfoHeader fills a TBmpLayout that the later steps read; BmpReadTrailingMasks
 * completes it, BmpUsedTableEntries and BmpCheckPixelSizes settle the sizes, BmpDecodePixels
 * writes the rows and BmpMakeHeaderBlock describes them. BmpDecodePackedDib runs this sequence on
 * one block of memory. The output differs from the source in places: 2-bit pixels become 4-bit,
 * run-length data is expanded and 32-bit pixels use the standard masks. Failures come back as kBmp
 * codes, which BmpResultText puts into words.
 */
#include "formats/bmp_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "picture/picture_limit.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;
constexpr uint32_t kBiAlphaBitfields = 6;
constexpr uint32_t kOs2Huffman = 3;  // BI_BITFIELDS' number in an OS/2 2.x header
constexpr uint32_t kOs2Rle24 = 4;

// Run-length pictures may expand beyond this only in proportion to their data.
constexpr size_t kRleFreeImageBytes = size_t(64) << 20;
constexpr size_t kRleMaxExpansion = 1024;

constexpr uint32_t kStandardMasks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t kStandardMasks16[3] = {0x7C00, 0x03E0, 0x001F};

// Reading byte by byte works at any alignment and on any byte order.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Compression numbers 3 and 4 mean something else in these headers. The 12-byte header has no
// compression field and needs no entry here.
bool IsOs2Header(uint32_t size) { return size == 16 || size == 64; }

bool KnownHeaderSize(uint32_t size) {
  for (uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (size == known) return true;
  return false;
}

// A mask is usable when it is one run of set bits inside the pixel and overlaps no other.
bool MasksValid(const uint32_t masks[3], int depth) {
  // Depth 32 is treated apart because shifting a 32-bit value by 32 is undefined.
  uint32_t pixelBits = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
  uint32_t seen = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t m = masks[c];
    if (m == 0 || (m & ~pixelBits) || (m & seen)) return false;
    uint32_t shifted = m >> std::countr_zero(m);
    // Adding 1 to a solid run clears it: 0x1F & 0x20 is 0, but 5 & 6 leaves 4, so a mask with a
    // gap fails.
    if ((shifted & (shifted + 1)) != 0) return false;
    seen |= m;
  }
  return true;
}

// Decides what the compression field means for this depth and header.
int ClassifyCompression(TBmpLayout& l) {
  const int d = l.sourceBitCount;
  switch (l.compression) {
    case BI_RGB:
      if (d == 64) return kBmpUnsupported;
      if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) return kBmpInvalidHeader;
      return kBmpOk;
    case BI_RLE8:
      if (d != 8) return kBmpInvalidHeader;
      l.rle = true;
      return kBmpOk;
    case BI_RLE4:
      if (d != 4) return kBmpInvalidHeader;
      l.rle = true;
      return kBmpOk;
    case BI_BITFIELDS:
      if (IsOs2Header(l.headerSize)) return d == 1 ? kBmpUnsupported : kBmpInvalidHeader;  // Huffman 1D
      if (d == 24) return kBmpUnsupported;
      return d == 16 || d == 32 ? kBmpOk : kBmpInvalidHeader;
    case kBiJpeg:  // or OS/2 RLE24
      if (IsOs2Header(l.headerSize)) return d == 24 ? kBmpUnsupported : kBmpInvalidHeader;
      return kBmpUnsupported;
    case kBiPng:
      return kBmpUnsupported;
    case kBiAlphaBitfields:
      if (IsOs2Header(l.headerSize)) return kBmpInvalidHeader;
      return d == 16 || d == 32 ? kBmpOk : kBmpInvalidHeader;
    case 11: case 12: case 13:  // CMYK forms
      return kBmpUnsupported;
    default:
      return kBmpInvalidHeader;
  }
}

int TableCapacity(int depth) { return depth <= 8 ? 1 << depth : 0; }

// The left pixel of a pair is in the high half; the other half of the byte is preserved.
void PutNibble(uint8_t* row, int64_t x, uint8_t v) {
  uint8_t& b = row[x >> 1];
  b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 15)) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
}

// RLE8 / RLE4: the rows run from the bottom, as the record stores them.
int DecodeRle(const TBmpLayout& l, const uint8_t* s, size_t n, uint8_t* dst) {
  const int64_t w = l.width, h = l.height;
  const size_t stride = BmpRowStride(w, l.bitCount);
  const bool four = l.bitCount == 4;
  int64_t x = 0, y = 0;
  size_t i = 0;
  auto put = [&](int64_t px, uint8_t v) {
    uint8_t* row = dst + static_cast<size_t>(y) * stride;
    if (four) PutNibble(row, px, v); else row[px] = v;
  };
  while (i < n) {
    if (n - i < 2) return kBmpPixelsTruncated;
    uint8_t count = s[i], code = s[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || x + count > w) return kBmpPixelsDamaged;
      // In RLE4 the two halves of the code byte alternate: count 3 with code 0x12 gives 1, 2, 1.
      for (int k = 0; k < count; ++k)
        put(x + k, four ? static_cast<uint8_t>((k & 1) ? code & 15 : code >> 4) : code);
      x += count;
    } else if (code == 0) {
      x = 0;
      // An end of line after the last row takes y to h, which is no error until something is drawn
      // there.
      ++y;
    } else if (code == 1) {
      return kBmpOk;
    } else if (code == 2) {
      if (n - i < 2) return kBmpPixelsTruncated;
      // A jump moves right and up by two unsigned bytes, so it cannot go back.
      x += s[i];
      y += s[i + 1];
      i += 2;
      if (x > w || y > h) return kBmpPixelsDamaged;
    } else {
      // A literal run stores its pixels packed: 5 pixels take 3 bytes in RLE4 and 5 in RLE8.
      size_t bytes = four ? (code + 1u) / 2 : code;
      if (n - i < bytes) return kBmpPixelsTruncated;
      if (y >= h || x + code > w) return kBmpPixelsDamaged;
      for (int k = 0; k < code; ++k)
        put(x + k, four ? static_cast<uint8_t>((k & 1) ? s[i + k / 2] & 15 : s[i + k / 2] >> 4) : s[i + k]);
      x += code;
      // Literal runs are padded to an even length, 3 bytes to 4. The minimum accepts data that
      // ends without the padding byte.
      i += std::min(n - i, bytes + (bytes & 1));
    }
  }
  return kBmpOk;  // the data ended without an end-of-bitmap code: the rest stays index 0
}

void Expand2To4(const TBmpLayout& l, const uint8_t* src, uint8_t* dst) {
  const size_t srcStride = BmpRowStride(l.width, 2), dstStride = BmpRowStride(l.width, 4);
  for (int64_t y = 0; y < l.height; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
    uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
    // The leftmost pixel is in the top two bits: x = 5 is in byte 1, shifted down by 4. src and
    // dst must not overlap, because writing one pixel would destroy neighbours not yet read.
    for (int64_t x = 0; x < l.width; ++x) PutNibble(d, x, (s[x >> 2] >> (6 - 2 * (x & 3))) & 3);
  }
}

void FlipRows(uint8_t* bits, size_t stride, int64_t height) {
  std::vector<uint8_t> row(stride);
  // Rows are swapped in pairs from the outside in; with an odd height the middle row stays.
  for (int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = bits + static_cast<size_t>(top) * stride;
    uint8_t* b = bits + static_cast<size_t>(bottom) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

// Channel of a masked pixel with the mask's highest bit on bit 7.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  uint32_t v = (pixel & mask) >> std::countr_zero(mask);
  int width = std::popcount(mask);
  // A 5-bit channel is shifted up without filling the low bits, so 31 becomes 248; a 10-bit one
  // loses its two lowest bits, 1023 becoming 255. The mask must not be 0, which MasksValid ensures
  // for masks taken from the data.
  return static_cast<uint8_t>(width >= 8 ? v >> (width - 8) : (v << (8 - width)) & 0xFF);
}

void Repack32(const TBmpLayout& l, uint8_t* bits) {
  const size_t stride = BmpRowStride(l.width, 32);
  for (int64_t y = 0; y < l.height; ++y) {
    uint8_t* p = bits + static_cast<size_t>(y) * stride;
    for (int64_t x = 0; x < l.width; ++x, p += 4) {
      // The whole pixel is read before its bytes are overwritten, so the work can be done in
      // place. The result is blue, green, red and a zero byte; any alpha is dropped.
      uint32_t pixel = Le32(p);
      p[0] = Channel(pixel, l.masks[2]);
      p[1] = Channel(pixel, l.masks[1]);
      p[2] = Channel(pixel, l.masks[0]);
      p[3] = 0;
    }
  }
}

// 16-bit pixels keep their own masks, which BmpMakeHeaderBlock copies into the header. 32-bit
// pixels already in the standard order are left as they are, fourth byte included.
bool NeedsRepack(const TBmpLayout& l) {
  return l.bitCount == 32 && !std::equal(l.masks, l.masks + 3, kStandardMasks32);
}

bool IndicesInTable(const TBmpLayout& l, const uint8_t* bits, uint32_t entries) {
  // A table with an entry for each value of the source depth needs no scan: 4 entries are enough
  // for 2-bit pixels, although they are stored as 4-bit. Otherwise each pixel is tested, and with
  // 0 entries the first one fails.
  if (l.bitCount > 8 || entries >= (1u << l.sourceBitCount)) return true;
  const size_t stride = BmpRowStride(l.width, l.bitCount);
  for (int64_t y = 0; y < l.height; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * stride;
    for (int64_t x = 0; x < l.width; ++x) {
      uint32_t index = l.bitCount == 8   ? row[x]
                       : l.bitCount == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                         : (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (index >= entries) return false;
    }
  }
  return true;
}

}  // namespace

const char* BmpResultText(int code) {
  switch (code) {
    case kBmpOk: return "success";
    case kBmpCannotOpen: return "cannot be opened";
    case kBmpNoFileHeader: return "shorter than a BMP file header";
    case kBmpHeaderIncomplete: return "BMP header incomplete";
    case kBmpNotBmp: return "not a BMP file";
    case kBmpUnsupported: return "unsupported BMP format";
    case kBmpInvalidHeader: return "invalid BMP header";
    case kBmpPixelsTruncated: return "pixel data truncated";
    case kBmpPixelsDamaged: return "pixel data damaged";
    case kBmpTooLarge: return "picture too large";
    default: return "unknown error";
  }
}

// p points at the header's size field and avail counts the bytes from there. l is reset at once,
// so after a failure it may hold only part of the data.
int BmpParseInfoHeader(const uint8_t* p, size_t avail, TBmpLayout& l) {
  l = TBmpLayout{};
  if (avail < 4) return kBmpHeaderIncomplete;
  l.headerSize = Le32(p);
  if (!KnownHeaderSize(l.headerSize)) return kBmpInvalidHeader;
  if (avail < l.headerSize) return kBmpHeaderIncomplete;
  int64_t width, height;
  unsigned planes;
  // This oldest form has unsigned 16-bit sizes, so its rows cannot be marked top-down, and 3-byte
  // table entries.
  if (l.headerSize == 12) {
    width = Le16(p + 4);
    height = Le16(p + 6);
    planes = Le16(p + 8);
    l.sourceBitCount = Le16(p + 10);
    l.entrySize = 3;
  } else {
    width = static_cast<int32_t>(Le32(p + 4));
    height = static_cast<int32_t>(Le32(p + 8));
    planes = Le16(p + 12);
    l.sourceBitCount = Le16(p + 14);
    // The 16-byte header ends right after the bit count; the fields below keep the values set by
    // the reset.
    if (l.headerSize >= 40) {
      l.compression = Le32(p + 16);
      l.sizeImage = Le32(p + 20);
      l.xPelsPerMeter = static_cast<int32_t>(Le32(p + 24));
      l.yPelsPerMeter = static_cast<int32_t>(Le32(p + 28));
      l.tableEntries = Le32(p + 32);
    }
  }
  // INT32_MIN is refused because its magnitude does not fit the int32_t height computed below.
  if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return kBmpInvalidHeader;
  l.topDown = height < 0;
  l.width = static_cast<int32_t>(width);
  l.height = static_cast<int32_t>(height < 0 ? -height : height);
  if (int code = ClassifyCompression(l); code != kBmpOk) return code;
  // Run-length data is defined only for rows stored from the bottom up. The test has to follow
  // ClassifyCompression, which sets l.rle.
  if (l.rle && l.topDown) return kBmpInvalidHeader;
  l.bitCount = l.sourceBitCount == 2 ? 4 : l.sourceBitCount;
  // A count of 0 means a full table, 256 entries at 8 bits and none above 8. The source depth
  // counts here, so 2-bit pixels get 4 entries, not 16.
  if (l.tableEntries == 0) l.tableEntries = TableCapacity(l.sourceBitCount);
  if (l.sourceBitCount <= 8 && l.tableEntries > 256) return kBmpInvalidHeader;

  const bool bitfields = l.compression == BI_BITFIELDS || l.compression == kBiAlphaBitfields;
  if (bitfields) {
    // After a 40-byte header the masks follow as separate data of 12 or 16 bytes, and
    // BmpReadTrailingMasks must fetch and check them. The longer headers contain them at offset
    // 40.
    if (l.headerSize == 40) l.maskBytes = l.compression == kBiAlphaBitfields ? 16 : 12;
    else for (int c = 0; c < 3; ++c) l.masks[c] = Le32(p + 40 + 4 * c);
  } else if (l.sourceBitCount == 16) {
    std::copy(kStandardMasks16, kStandardMasks16 + 3, l.masks);
  } else if (l.sourceBitCount == 32) {
    std::copy(kStandardMasks32, kStandardMasks32 + 3, l.masks);
  }
  if (bitfields && l.maskBytes == 0 && !MasksValid(l.masks, l.sourceBitCount)) return kBmpInvalidHeader;
  return kBmpOk;
}

int BmpReadTrailingMasks(TBmpLayout& l, const uint8_t* p, size_t avail) {
  if (l.maskBytes == 0) return kBmpOk;
  if (avail < l.maskBytes) return kBmpHeaderIncomplete;
  // Of the 16-byte form only the three colour masks are used; the alpha mask is merely skipped.
  for (int c = 0; c < 3; ++c) l.masks[c] = Le32(p + 4 * c);
  return MasksValid(l.masks, l.sourceBitCount) ? kBmpOk : kBmpInvalidHeader;
}

uint32_t BmpUsedTableEntries(const TBmpLayout& l, size_t tableBytesPresent) {
  if (l.sourceBitCount > 8) return 0;
  size_t present = tableBytesPresent / l.entrySize;
  // The smallest of what is present, declared and addressable counts: 300 bytes of 4-byte entries
  // make 75, even if 256 are declared.
  return static_cast<uint32_t>(std::min<size_t>({present, l.tableEntries, size_t(1) << l.sourceBitCount}));
}

namespace {

// imageSize is for the decoded rows, sourceBytes for the data to read; both can be relied on only
// when kBmpOk is returned.
int CheckPlausibleSizes(const TBmpLayout& l, size_t present, size_t& imageSize, size_t& sourceBytes) {
  const size_t stride = BmpRowStride(l.width, l.bitCount);
  // Dividing first keeps the product within 32 bits, as needed for the header's biSizeImage.
  if (stride > UINT32_MAX / static_cast<size_t>(l.height)) return kBmpInvalidHeader;
  imageSize = stride * static_cast<size_t>(l.height);
  if (l.rle) {
    // A size field of 0 means that all remaining bytes belong to the run-length data.
    sourceBytes = l.sizeImage ? l.sizeImage : present;
    if (sourceBytes > present) return kBmpPixelsTruncated;
    // Keeps a tiny input from demanding a huge buffer: a 128 MiB picture needs at least 128 KiB of
    // data.
    if (imageSize > kRleFreeImageBytes && imageSize / kRleMaxExpansion > sourceBytes) return kBmpInvalidHeader;
    return kBmpOk;
  }
  // Only 2-bit pixels make this stride differ from the one above.
  const size_t sourceStride = BmpRowStride(l.width, l.sourceBitCount);
  if (sourceStride > UINT32_MAX / static_cast<size_t>(l.height)) return kBmpInvalidHeader;
  sourceBytes = sourceStride * static_cast<size_t>(l.height);
  return sourceBytes > present ? kBmpPixelsTruncated : kBmpOk;
}

}  // namespace

int BmpCheckPixelSizes(const TBmpLayout& l, size_t present, size_t& imageSize, size_t& sourceBytes) {
  const int code = CheckPlausibleSizes(l, present, imageSize, sourceBytes);
  // The limit is tested last, so an invalid or truncated picture is reported as such and not as
  // too large.
  if (code == kBmpOk && !PictureSizeAllowed(uint64_t(l.width), uint64_t(l.height))) return kBmpTooLarge;
  return code;
}

// masksAndTable points just behind the source header, at the masks if there are any. The block
// returned belongs to the caller.
BITMAPINFOHEADER* BmpMakeHeaderBlock(const TBmpLayout& l, const uint8_t* masksAndTable, uint32_t entries) {
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalAllocV(GPTR, BmpHeaderSizeForDepth(l.bitCount)));
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = l.width;
  h->biHeight = l.height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<uint16_t>(l.bitCount);
  // 16-bit and 32-bit pictures are described by masks even when the source had none and used the
  // defaults.
  h->biCompression = (l.bitCount == 16 || l.bitCount == 32) ? BI_BITFIELDS : BI_RGB;
  h->biSizeImage = static_cast<uint32_t>(BmpImageSize(*h));
  h->biXPelsPerMeter = l.xPelsPerMeter;
  h->biYPelsPerMeter = l.yPelsPerMeter;
  if (l.bitCount <= 8) {
    RGBQUAD* table = BmpColorTable(h);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = masksAndTable + l.maskBytes + size_t(i) * l.entrySize;
      // Both entry sizes start with blue, green and red; a fourth source byte is ignored and
      // stored as 0. Entries not filled stay black, as the block was allocated zeroed.
      table[i] = {e[0], e[1], e[2], 0};
    }
    uint32_t capacity = 1u << l.bitCount;
    // 0 stands for a full table. A shorter one is recorded with at least 2 entries, so a single
    // colour is followed by a black one.
    h->biClrUsed = entries >= capacity ? 0 : std::max(entries, 2u);
  } else if (l.bitCount == 16 || l.bitCount == 32) {
    uint32_t* masks = reinterpret_cast<uint32_t*>(h + 1);
    // 32-bit pixels have been brought to the standard order by Repack32, so their source masks
    // would no longer fit them.
    const uint32_t* source = l.bitCount == 32 ? kStandardMasks32 : l.masks;
    std::copy(source, source + 3, masks);
  }
  return h;
}

// When true, the source rows have the output's size and depth, so they can be placed in the output
// buffer directly and passed to BmpDecodePixels as both src and dst.
bool BmpRowsAreRecordLayout(const TBmpLayout& l) { return !l.rle && l.sourceBitCount == l.bitCount; }

// dst needs imageSize bytes, zeroed for run-length data, and may equal src only if
// BmpRowsAreRecordLayout holds. On failure it may already be partly written.
int BmpDecodePixels(const TBmpLayout& l, const uint8_t* src, size_t sourceBytes, uint8_t* dst,
                    uint32_t entries) {
  const size_t stride = BmpRowStride(l.width, l.bitCount);
  if (l.rle) {
    if (int code = DecodeRle(l, src, sourceBytes, dst); code != kBmpOk) return code;
  } else if (l.sourceBitCount == 2) {
    Expand2To4(l, src, dst);
  } else if (src != dst) {
    std::memcpy(dst, src, stride * static_cast<size_t>(l.height));
  }
  // Flipping comes after the expansion because stride is that of the output rows.
  if (l.topDown) FlipRows(dst, stride, l.height);
  if (NeedsRepack(l)) Repack32(l, dst);
  return IndicesInTable(l, dst, entries) ? kBmpOk : kBmpPixelsDamaged;
}

// Header, masks, table and pixels must follow one another without gaps. header and bits are set
// only on success, and the caller then owns both blocks.
int BmpDecodePackedDib(const uint8_t* block, size_t size, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  TBmpLayout l;
  if (int code = BmpParseInfoHeader(block, size, l); code != kBmpOk) return code;
  // The declared table is skipped in full, even where fewer entries are used. With a 12-byte
  // header and 8-bit pixels it takes 256 × 3 = 768 bytes, so the pixels begin at 780.
  const size_t tableBytes = l.maskBytes + size_t(l.tableEntries) * l.entrySize;
  // The subtraction cannot wrap, since BmpParseInfoHeader has already required headerSize bytes.
  if (size - l.headerSize < tableBytes) return kBmpHeaderIncomplete;
  if (int code = BmpReadTrailingMasks(l, block + l.headerSize, tableBytes); code != kBmpOk) return code;
  const uint8_t* table = block + l.headerSize;
  const uint32_t entries = BmpUsedTableEntries(l, tableBytes - l.maskBytes);
  const size_t pixelOffset = l.headerSize + tableBytes;
  size_t imageSize = 0, sourceBytes = 0;
  if (int code = BmpCheckPixelSizes(l, size - pixelOffset, imageSize, sourceBytes); code != kBmpOk) return code;
  // GPTR zeroes the memory, which DecodeRle relies on for the pixels it skips.
  TGlobalBlock pixels(imageSize, GPTR);
  if (int code = BmpDecodePixels(l, block + pixelOffset, sourceBytes, pixels.as<uint8_t>(), entries);
      code != kBmpOk)
    return code;
  header = BmpMakeHeaderBlock(l, table, entries);
  bits = static_cast<uint8_t*>(pixels.release());
  return kBmpOk;
}
