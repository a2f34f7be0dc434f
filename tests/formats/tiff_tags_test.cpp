/*
 * Builds small TIFF structures in memory and checks which orientation and colour profile
 * ReadTiffTags finds in them. Tiff writes the header, one directory and the closing zero offset in
 * the chosen byte order, and the tests hand the result on whole, cut short or with bytes appended.
 * An orientation of 0 stands for none found or none valid.
 */
#include "formats/tiff_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A TIFF structure in either byte order whose first directory holds the given entries
// (tag, type, count, value or offset).
struct TEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

// An entry takes 12 bytes, so the structure is 8 + 2 + 12 · n + 4 bytes long: 26 for one entry, 50
// for three.
std::vector<uint8_t> Tiff(bool big, const std::vector<TEntry>& entries, const std::string& prefix = "") {
  constexpr uint32_t ifd = 8;
  std::vector<uint8_t> b(prefix.begin(), prefix.end());
  // Offsets count from the byte order mark, so the directory stays at 8 whatever the prefix adds
  // in front.
  const size_t base = b.size();
  auto u16 = [&](uint16_t v) {
    // The cast keeps the low byte: 274 is 0x0112 and comes out as 01 12 in big order, 12 01 in
    // little.
    b.push_back(uint8_t(big ? v >> 8 : v));
    b.push_back(uint8_t(big ? v : v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    if (big) {
      u16(uint16_t(v >> 16)), u16(uint16_t(v));
    } else {
      u16(uint16_t(v)), u16(uint16_t(v >> 16));
    }
  };
  b.push_back(big ? 'M' : 'I');
  b.push_back(big ? 'M' : 'I');
  u16(42);
  u32(ifd);
  while (b.size() < base + ifd) b.push_back(0);
  u16(uint16_t(entries.size()));
  for (const TEntry& e : entries) {
    u16(e.tag), u16(e.type), u32(e.count);
    // A short value sits in the first two bytes of the value field.
    if (e.type == 3 && e.count == 1) {
      // Written as 32 bits in big order, a 6 would land in the last two bytes and the first two
      // would read as 0.
      u16(uint16_t(e.value)), u16(0);
    } else {
      u32(e.value);
    }
  }
  // No further directory follows.
  u32(0);
  return b;
}

TEST(TiffTags, OrientationInEitherByteOrderWithOrWithoutTheExifPrefix) {
  struct TCase {
    std::vector<uint8_t> bytes;
    int orientation;
  } cases[] = {
      {Tiff(false, {{274, 3, 1, 6}}), 6},
      {Tiff(true, {{274, 3, 1, 8}}), 8},
      {Tiff(false, {{271, 2, 4, 0}, {274, 3, 1, 3}}, std::string("Exif\0\0", 6)), 3},
      {Tiff(true, {{274, 3, 1, 1}}, std::string("Exif\0\0", 6)), 1},
      {Tiff(false, {{274, 3, 1, 9}}), 0},  // out of range
      {Tiff(false, {{274, 3, 1, 0}}), 0},
      {Tiff(false, {{274, 4, 1, 6}}), 0},  // not a SHORT
      {Tiff(false, {{275, 3, 1, 6}}), 0},
      {{'I', 'I', 42, 0, 0xA0, 0x0F, 0, 0}, 0},  // the directory lies beyond the end
      {{'I', 'I', 43, 0, 8, 0, 0, 0}, 0},              // BigTIFF is not EXIF
      {{'I', 'I', 42}, 0},
      {{}, 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadTiffTags(c.bytes).Orientation, c.orientation);
}

TEST(TiffTags, EveryCutOfTheStructureStaysInside) {
  // The profile entry names 8 bytes at offset 8, which lie inside the structure itself, so the
  // cuts pass through both the directory and the data it names.
  const std::vector<uint8_t> full = Tiff(true, {{271, 2, 4, 0}, {274, 3, 1, 5}, {34675, 7, 8, 8}});
  EXPECT_EQ(ReadTiffTags(full).Orientation, 5);
  for (size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
    const TTiffTags tags = ReadTiffTags(cut);
    EXPECT_TRUE(tags.Orientation == 0 || tags.Orientation == 5) << n;
    EXPECT_LE(tags.IccProfile.size(), n);
  }
}

TEST(TiffTags, TheProfileIsTheBytesItsEntryNamesWhenTheyAreThere) {
  std::vector<uint8_t> tiff = Tiff(false, {{34675, 7, 6, 30}});
  // The structure ends at 26; four zeros fill it up to offset 30, where the six profile bytes
  // begin.
  tiff.resize(30);
  for (int v = 1; v <= 6; ++v) tiff.push_back(uint8_t(v));
  const TTiffTags tags = ReadTiffTags(tiff);
  EXPECT_EQ(std::vector<uint8_t>(tags.IccProfile.begin(), tags.IccProfile.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  tiff.pop_back();  // one byte short: no profile
  EXPECT_TRUE(ReadTiffTags(tiff).IccProfile.empty());
}

}  // namespace
