/*
 * Writes pictures as BMP files or streams and reads BMP files into the picture record's blocks.
 * Both writers share WriteBmp and differ only in the put function that takes the bytes. The reader
 * goes forward in stages, each returning its own result code: file header, info header with masks
 * or table, size check, pixels, decoding. Memory for the pixels is allocated only after the sizes
 * have been checked against the file's length, and the outputs are set at the very end.
 */
#include "formats/bmp_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/atomic_file.h"
#include "platform/global_memory.h"
#include "platform/stream.h"
#include "platform/user_error.h"

namespace {

constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kLargestInfoHeader = 124;
constexpr size_t kLargestTableArea = 16 + 256 * 4;  // masks or a full table

[[noreturn]] void RaiseWriteError(const std::string& fileName) {
  throw EUserError("SaveBmpFile: cannot write \"" + fileName + "\": " + std::strerror(errno));
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<FILE, FileCloser>;

// Reads exactly size bytes at offset; false when the file has fewer.
bool ReadAt(FILE* f, uint64_t offset, void* data, size_t size) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(data, 1, size, f) == size;
}

}  // namespace

// An 8-bit header with biClrUsed 16 gives 16 entries, or 256 with bFullTable; a biClrUsed of 300
// is cut to 256.
uint32_t BmpOutputTableEntries(const BITMAPINFOHEADER& h, bool bFullTable) {
  if (h.biBitCount > 8) return 0;
  uint32_t capacity = 1u << h.biBitCount;
  if (bFullTable || h.biClrUsed == 0 || h.biClrUsed > capacity) return capacity;
  return h.biClrUsed;
}

size_t BmpOutputTableBytes(const BITMAPINFOHEADER& h, bool bFullTable) {
  return 4 * size_t(BmpOutputTableEntries(h, bFullTable)) + (h.biCompression == BI_BITFIELDS ? 12 : 0);
}

// stride must be at least the row's bytes rounded up, as everything after the last whole byte is
// cleared up to it.
void BmpCopyRowClean(uint8_t* dst, const uint8_t* src, int width, int depth, size_t stride) {
  size_t bits = size_t(width) * depth;
  size_t full = bits / 8;
  std::memcpy(dst, src, full);
  std::memset(dst + full, 0, stride - full);
  // Keeps the leading pixels of a partly used byte. Ten 1-bit pixels give one full byte and rest
  // 2; 0xFF00 >> 2 has the low byte 0xC0, so only the top two bits survive.
  if (unsigned rest = bits % 8) dst[full] = static_cast<uint8_t>(src[full] & (0xFF00u >> rest));
}

namespace {

// Writes the file header, the info header with its table and the clean rows through put, which
// answers false when a write failed.
template <typename TPut>
bool WriteBmp(const BITMAPINFOHEADER* header, const uint8_t* bits, bool bFullTable, TPut put) {
  const size_t tableBytes = BmpOutputTableBytes(*header, bFullTable);
  const size_t stride = BmpRowStride(header->biWidth, header->biBitCount);
  // Widened to 64 bits first, as the absolute value of the lowest 32-bit height does not fit in 32
  // bits.
  const size_t rows = static_cast<size_t>(std::abs(int64_t{header->biHeight}));
  const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + header->biSize + tableBytes);
  BITMAPFILEHEADER fh{kBmpSignature, static_cast<uint32_t>(offset + stride * rows), 0, 0, offset};
  // Header and table go out in one piece, so the table or masks must lie directly behind the
  // 40-byte header, and biSize must be 40 for the offset to agree. A full 8-bit table puts the
  // pixels at 14 + 40 + 1024 = 1078.
  if (!put(&fh, sizeof fh) || !put(header, sizeof(BITMAPINFOHEADER) + tableBytes)) return false;
  std::vector<uint8_t> row(stride);
  for (size_t y = 0; y < rows; ++y) {
    BmpCopyRowClean(row.data(), bits + y * stride, header->biWidth, header->biBitCount, stride);
    if (!put(row.data(), stride)) return false;
  }
  return true;
}

}  // namespace

bool SaveBmpFile(const std::string& fileName, const BITMAPINFOHEADER* header, const uint8_t* bits,
                 bool bFullTable) {
  TAtomicFile file;
  if (!file.Open(fileName)) return false;
  const auto put = [&](const void* data, size_t size) { return file.Write(data, size); };
  // Commit is tried only when every write succeeded; either failure raises the same error.
  if (!WriteBmp(header, bits, bFullTable, put) || !file.Commit()) RaiseWriteError(fileName);
  return true;
}

void BmpSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, bool bFullTable) {
  // WriteBuffer reports a failure by raising, so this put has only success to answer and
  // WriteBmp's result needs no test.
  WriteBmp(header, bits, bFullTable, [&](const void* data, size_t size) {
    stream.WriteBuffer(data, size);
    return true;
  });
}

int ReadBmpFile(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits, TBmpLayout* source) {
  TFile f(OpenRegularFile(fileName));
  struct stat st {};
  if (!f || fstat(fileno(f.get()), &st) != 0) return kBmpCannotOpen;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

  uint8_t fh[kFileHeaderSize];
  if (!ReadAt(f.get(), 0, fh, sizeof fh)) return kBmpNoFileHeader;
  if (fh[0] != 'B' || fh[1] != 'M') return kBmpNotBmp;
  const uint64_t pixelOffset = uint32_t(fh[10]) | (uint32_t(fh[11]) << 8) | (uint32_t(fh[12]) << 16) |
                               (uint32_t(fh[13]) << 24);
  // Leaves no room for an info header; it also keeps the subtraction below from wrapping.
  if (pixelOffset <= kFileHeaderSize) return kBmpHeaderIncomplete;

  // Header part: the info header, then masks or colour table, up to the pixel offset.
  const size_t partSize = static_cast<size_t>(
      std::min<uint64_t>({pixelOffset, fileSize, kFileHeaderSize + kLargestInfoHeader + kLargestTableArea}) -
      kFileHeaderSize);
  // At most 124 + 1040 = 1164 bytes, however far away the file claims its pixels are.
  std::vector<uint8_t> part(partSize);
  if (!ReadAt(f.get(), kFileHeaderSize, part.data(), partSize)) return kBmpHeaderIncomplete;
  TBmpLayout l;
  if (int code = BmpParseInfoHeader(part.data(), partSize, l); code != kBmpOk) return code;
  const uint8_t* table = part.data() + l.headerSize;
  const size_t tableArea = partSize - l.headerSize;
  if (int code = BmpReadTrailingMasks(l, table, tableArea); code != kBmpOk) return code;
  const uint32_t entries = BmpUsedTableEntries(l, tableArea - l.maskBytes);
  if (l.sourceBitCount <= 8 && entries == 0) return kBmpHeaderIncomplete;

  size_t imageSize = 0, sourceBytes = 0;
  // An offset beyond the end counts as no pixel data instead of wrapping to a huge number.
  const uint64_t present = fileSize > pixelOffset ? fileSize - pixelOffset : 0;
  if (int code = BmpCheckPixelSizes(l, static_cast<size_t>(std::min<uint64_t>(present, SIZE_MAX)), imageSize,
                                    sourceBytes);
      code != kBmpOk)
    return code;

  const bool direct = BmpRowsAreRecordLayout(l);
  // Rows read directly overwrite the block, so it is not cleared. Otherwise it starts as zeros,
  // because run-length data may skip pixels that must then be index 0.
  TGlobalBlock pixels(imageSize, direct ? GMEM_FIXED : GPTR);
  std::vector<uint8_t> encoded(direct ? 0 : sourceBytes);
  uint8_t* input = direct ? pixels.as<uint8_t>() : encoded.data();
  if (!ReadAt(f.get(), pixelOffset, input, sourceBytes)) return kBmpPixelsTruncated;
  f.reset();
  // For direct rows input and output are the same block and are fixed in place.
  if (int code = BmpDecodePixels(l, input, sourceBytes, pixels.as<uint8_t>(), entries); code != kBmpOk)
    return code;
  // Made while pixels still owns its block: if this allocation raises, the pixels are freed and
  // the caller's pointers stay untouched.
  header = BmpMakeHeaderBlock(l, table, entries);
  bits = static_cast<uint8_t*>(pixels.release());
  if (source) *source = l;
  return kBmpOk;
}
