/*
 * Walks one directory of a TIFF structure in either byte order and picks out two tags. The entry
 * point settles byte order and magic number, then reads fields through a small reader whose number
 * getters check no bounds, so a size test or Has must come before each read. Malformed input ends
 * the walk early and keeps what was found so far.
 */
#include "formats/tiff_tags.h"

#include <cstring>

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kIccProfileTag = 34675;
constexpr uint16_t kTypeByte = 1, kTypeShort = 3, kTypeUndefined = 7;
constexpr size_t kEntryBytes = 12;
constexpr size_t kMaxEntries = 4096;
constexpr uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

class TReader {
 public:
  TReader(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
  // Compares by subtraction because offset + count could wrap around and pass.
  bool Has(size_t offset, size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
  uint16_t U16(size_t at) const {
    return static_cast<uint16_t>(big_ ? (bytes_[at] << 8) | bytes_[at + 1] : bytes_[at] | (bytes_[at + 1] << 8));
  }
  uint32_t U32(size_t at) const {
    const uint32_t a = U16(at), b = U16(at + 2);
    return big_ ? (a << 16) | b : a | (b << 16);
  }

 private:
  std::span<const uint8_t> bytes_;
  bool big_;
};

}  // namespace

TTiffTags ReadTiffTags(std::span<const uint8_t> bytes) {
  TTiffTags tags;
  if (bytes.size() >= sizeof kExifPrefix && std::memcmp(bytes.data(), kExifPrefix, sizeof kExifPrefix) == 0)
    bytes = bytes.subspan(sizeof kExifPrefix);
  if (bytes.size() < 8) return tags;
  const bool big = bytes[0] == 'M' && bytes[1] == 'M';
  if (!big && !(bytes[0] == 'I' && bytes[1] == 'I')) return tags;
  const TReader in(bytes, big);
  if (in.U16(2) != 42) return tags;
  const size_t ifd = in.U32(4);
  if (!in.Has(ifd, 2)) return tags;
  const size_t entries = in.U16(ifd);
  if (entries > kMaxEntries) return tags;
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + i * kEntryBytes;
    if (!in.Has(at, kEntryBytes)) break;
    const uint16_t tag = in.U16(at), type = in.U16(at + 2);
    const uint32_t count = in.U32(at + 4);
    if (tag == kOrientationTag && type == kTypeShort && count >= 1) {
      // A single SHORT sits in the first two of the four value bytes, whichever the byte order.
      const uint16_t value = in.U16(at + 8);
      tags.Orientation = value >= 1 && value <= 8 ? value : 0;
    } else if (tag == kIccProfileTag && (type == kTypeUndefined || type == kTypeByte) && count > 4) {
      // More than four bytes do not fit in the entry, so the value field holds an offset, counted
      // from the byte-order mark and not from the Exif prefix.
      const size_t offset = in.U32(at + 8);
      if (in.Has(offset, count)) tags.IccProfile = bytes.subspan(offset, count);
    }
  }
  return tags;
}
