// PNGLoadFromStream on arbitrary bytes: a clean error or a picture whose blocks hold what its
// header says, never a crash. A mutated chunk almost always has a wrong CRC, which the reader
// refuses at once; so the mutator mends the CRCs of most mutated inputs to reach the chunk contents,
// and leaves one in eight as it is for the CRC checks themselves.
#include <zlib.h>

#include <exception>
#include <vector>

#include "formats/png_file.h"
#include "fuzz_util.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Rewrites the CRC of every whole chunk after the 8-byte signature: length, type, data, CRC.
void MendChunkCrcs(uint8_t* data, size_t size) {
  size_t position = 8;
  while (position + 12 <= size) {
    const size_t length = BigEndian32(data + position);
    if (length > size - position - 12) break;
    const uLong crc = crc32(0, data + position + 4, static_cast<uInt>(length + 4));
    uint8_t* field = data + position + 8 + length;
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    position += length + 12;
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 8 != 0) MendChunkCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  bool cancel = false;
  try {
    PNGLoadFromStream(stream, header, bits, cancel);
  } catch (const std::exception&) {
  }
  TouchAndFree(header, bits);
  return 0;
}
