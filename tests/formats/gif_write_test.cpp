/*
 * Checks the GIF writer by taking its output apart again. WriteGif encodes a picture in memory,
 * ImageData joins the sub-blocks of the result, and DecodeLzw turns them back into palette
 * indices, to be compared with what Indices reads from the same picture. Because the decoder also
 * records each code and its width, tests can check where the table is reset as well as the pixels.
 * Gif2Rgb gives a second opinion from an outside tool when it is installed. The last tests cover
 * refused pictures, the stream's invalid base operations and the hash table on its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "formats/gif_encoder.h"
#include "formats/gif_file.h"
#include "platform/user_error.h"
#include "test_util.h"

using namespace testutil;

namespace {

std::vector<uint8_t> WriteGif(const TrecPicture& pic, int trans = -1, bool interlace = false) {
  TMemoryStream s;
  GifSaveToStream(s, pic.pBIHeader, pic.pBits, trans, interlace);
  return s.Data();
}

// Offset of the LZW minimum code size byte: after header, table, extension and image descriptor.
size_t ImageDataOffset(const std::vector<uint8_t>& gif) {
  // The signature and screen descriptor take 13 bytes, and the low three bits n of byte 10 give a
  // table of 2 << n colours. With n = 2 that is 8 colours or 24 bytes, so p is 37.
  size_t p = 13 + 3 * (size_t(2) << (gif[10] & 7));
  // A transparency extension is 8 bytes long and starts with 0x21. The image descriptor after it
  // takes 10 more, so the example gives 47 without the extension and 55 with it.
  if (gif[p] == 0x21) p += 8;
  return p + 10;
}

// The code bytes of the image data, with the sub-block lengths found.
struct TImageData {
  int minCodeSize = 0;
  std::vector<uint8_t> bytes;
  std::vector<int> blockLengths;
  size_t end = 0;  // offset after the block terminator
};

TImageData ImageData(const std::vector<uint8_t>& gif) {
  TImageData d;
  size_t p = ImageDataOffset(gif);
  d.minCodeSize = gif[p++];
  // Each sub-block is a length byte followed by that many data bytes, and a length of 0 ends the
  // list. LZW codes may run across a boundary, so the data is joined before decoding.
  while (p < gif.size() && gif[p] != 0) {
    int n = gif[p];
    d.blockLengths.push_back(n);
    d.bytes.insert(d.bytes.end(), gif.begin() + p + 1, gif.begin() + p + 1 + n);
    p += 1 + n;
  }
  d.end = p + 1;
  return d;
}

// A plain GIF decoder of the code stream (the usual rules: the width grows when the next entry
// reaches the width's range, up to 12 bits); records every code with the width it was read at.
struct TDecoded {
  std::vector<std::pair<int, int>> codes;  // code, width
  std::vector<uint8_t> indices;
  bool ended = false;
};

TDecoded DecodeLzw(const TImageData& d) {
  TDecoded out;
  // For a minimum code size of 2, codes 0 to 3 are colours, 4 is clear, 5 is end, the first free
  // entry is 6 and reading starts at 3 bits.
  const int clear = 1 << d.minCodeSize, end = clear + 1;
  int width = d.minCodeSize + 1, next = clear + 2, prev = -1;
  std::vector<std::vector<uint8_t>> table(4096);
  // Entries from before a clear stay in the table; the test code < next keeps them from being
  // used. prev = -1 marks that no string precedes the next code.
  auto reset = [&] {
    for (int i = 0; i < clear; ++i) table[i] = {uint8_t(i)};
    width = d.minCodeSize + 1;
    next = clear + 2;
    prev = -1;
  };
  reset();
  size_t bit = 0;
  // Fewer bits than one code at the end are padding and are left unread. A stream that stops
  // without an end code leaves ended false.
  while (bit + width <= d.bytes.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit of each byte upwards, so the first bit read is the
    // lowest bit of the code.
    for (int i = 0; i < width; ++i, ++bit) code |= ((d.bytes[bit / 8] >> (bit % 8)) & 1) << i;
    // Recorded before a clear resets the width, so a clear code appears with the width it was
    // really read at.
    out.codes.push_back({code, width});
    if (code == clear) {
      reset();
      continue;
    }
    if (code == end) {
      out.ended = true;
      break;
    }
    std::vector<uint8_t> entry;
    if (code < next && !table[code].empty()) {
      entry = table[code];
    } else if (code == next && prev >= 0) {
      // The code names the entry about to be made, which can only be the previous string plus its
      // own first index. Three pixels of colour 1 arrive as 1, 6: code 6 is still free, so it
      // means 1, 1.
      entry = table[prev];
      entry.push_back(table[prev][0]);
    } else {
      ADD_FAILURE() << "bad code " << code;
      break;
    }
    // The first code after a clear has no predecessor and adds nothing. A full table of 4096
    // entries stays as it is until the next clear.
    if (prev >= 0 && next < 4096) {
      table[next] = table[prev];
      table[next].push_back(entry[0]);
      ++next;
      // At 3 bits, filling entry 7 makes next 8, so the following code is read with 4 bits. At 12
      // bits the width stops growing.
      if (next == (1 << width) && width < 12) ++width;
    }
    out.indices.insert(out.indices.end(), entry.begin(), entry.end());
    prev = code;
  }
  return out;
}

// Indices top row first.
std::vector<uint8_t> Indices(const TrecPicture& pic) {
  std::vector<uint8_t> v;
  for (int y = 0; y < pic.pBIHeader->biHeight; ++y)
    for (int x = 0; x < pic.pBIHeader->biWidth; ++x) v.push_back(*BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y));
  return v;
}

// The seed is fixed, so each run tests the same pixels, and the remainder keeps them in 0 to
// colours - 1, inside the colour table.
void FillRandom(TrecPicture& pic, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < pic.pBIHeader->biHeight; ++y)
    for (int x = 0; x < pic.pBIHeader->biWidth; ++x)
      *BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y) = static_cast<uint8_t>(rng() % colours);
}

// Decodes through gif2rgb (raw RGB of the screen, top row first); nullopt when it is missing.
std::optional<std::vector<uint8_t>> Gif2Rgb(const std::vector<uint8_t>& gif) {
  if (!HaveTool("gif2rgb")) return std::nullopt;
  std::string path = TempFile("written.gif");
  WriteFileBytes(path, gif);
  return RunTool({"gif2rgb", "-1", path});
}

std::vector<uint8_t> RgbOf(const TrecPicture& pic) {
  std::vector<uint8_t> rgb;
  // Each colour holds red in the high byte: 0x102030 becomes 0x10, 0x20, 0x30, the order gif2rgb
  // writes.
  for (uint32_t c : PictureColours(pic.pBIHeader, pic.pBits).pixels)
    rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  return rgb;
}

}  // namespace

// Screen descriptor and colour table by colour count: 2^b entries, the unused ones black.
TEST(GifWrite, HeaderAndTableByColourCount) {
  struct TCase {
    int colours;
    uint8_t packed;
    int entries, minCodeSize;
  };
  // The low three bits of packed give the table size: 5 colours need 2 << 2 = 8 entries and code
  // size 3. Tables of two entries still use code size 2, and a count of 0 stands for all 256.
  const TCase cases[] = {{2, 0xF0, 2, 2}, {5, 0xF2, 8, 3}, {1, 0xF0, 2, 2}, {256, 0xF7, 256, 8},
                         {0, 0xF7, 256, 8}, {3, 0xF1, 4, 2}, {17, 0xF4, 32, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    TrecPicture pic = MakePicture(300, 2, 8, c.colours ? c.colours : 256);
    TPictureGuard guard(pic);
    pic.pBIHeader->biClrUsed = static_cast<uint32_t>(c.colours);
    auto gif = WriteGif(pic);
    std::vector<uint8_t> head(gif.begin(), gif.begin() + 13);
    // Width 300 is 0x012C, stored low byte first as 0x2C, 0x01.
    EXPECT_EQ(head, (std::vector<uint8_t>{'G', 'I', 'F', '8', '7', 'a', 0x2C, 0x01, 2, 0, c.packed, 0, 0}));
    const RGBQUAD* table = BmpColorTable(pic.pBIHeader);
    int used = c.colours ? c.colours : 256;
    for (int i = 0; i < c.entries; ++i) {
      std::vector<uint8_t> entry(gif.begin() + 13 + 3 * i, gif.begin() + 16 + 3 * i);
      std::vector<uint8_t> expected = i < used ? std::vector<uint8_t>{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue}
                                               : std::vector<uint8_t>{0, 0, 0};
      EXPECT_EQ(entry, expected) << i;
    }
    size_t p = 13 + 3 * c.entries;
    EXPECT_EQ(std::vector<uint8_t>(gif.begin() + p, gif.begin() + p + 11),
              (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 0x2C, 0x01, 2, 0, 0x00, uint8_t(c.minCodeSize)}));
    auto data = ImageData(gif);
    auto decoded = DecodeLzw(data);
    EXPECT_TRUE(decoded.ended);
    EXPECT_EQ(decoded.indices, Indices(pic));
    // One byte, the trailer, may follow the block terminator.
    EXPECT_EQ(data.end + 1, gif.size());
    EXPECT_EQ(gif.back(), 0x3B);
  }
}

TEST(GifWrite, TransparencyExtension) {
  TrecPicture pic = MakePicture(3, 3, 8, 4);
  TPictureGuard guard(pic);
  // 0x102 shows that the low byte alone is written, as index 2. The signature is expected to stay
  // GIF87a even with the extension.
  for (int index : {0, 3, 0x102}) {
    auto gif = WriteGif(pic, index);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    size_t p = 13 + 3 * 4;
    EXPECT_EQ(std::vector<uint8_t>(gif.begin() + p, gif.begin() + p + 9),
              (std::vector<uint8_t>{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, uint8_t(index), 0x00, 0x2C}));
  }
  auto plain = WriteGif(pic, -1);
  EXPECT_EQ(plain[13 + 12], 0x2C);
}

// One pixel: clear, the pixel, end, in 3-bit codes.
TEST(GifWrite, OnePixelCodeStream) {
  TrecPicture pic = MakePicture(1, 1, 8, 2);
  TPictureGuard guard(pic);
  *pic.pBits = 1;
  auto gif = WriteGif(pic);
  size_t p = ImageDataOffset(gif);
  // The codes 4, 1, 5 at 3 bits each pack to 4 + (1 << 3) + (5 << 6) = 0x14C, stored as 0x4C,
  // 0x01. Around them stand the code size 2, the block length 2, the terminator and the trailer.
  EXPECT_EQ(std::vector<uint8_t>(gif.begin() + p, gif.end()), (std::vector<uint8_t>{2, 2, 0x4C, 0x01, 0x00, 0x3B}));
}

// When code 4094 has been assigned, the next new string emits its prefix and then a clear code at
// 12 bits; between clears there are 4094 − clear codes, and the width starts again at m + 1.
TEST(GifWrite, TableResetAfterCode4094) {
  struct TCase {
    int colours, width, height;
  };
  // One colour throughout makes each string one pixel longer than the last. The 4090 codes between
  // clears then cover 1 + 2 + ... + 4090 = 8366095 pixels, so the picture needs its 4096 x 2100 =
  // 8601600 to reach a second clear.
  for (const auto& c : {TCase{256, 200, 100}, TCase{2, 4096, 2100}, TCase{16, 300, 100}}) {
    SCOPED_TRACE(c.colours);
    TrecPicture pic = MakePicture(c.width, c.height, 8, c.colours);
    TPictureGuard guard(pic);
    if (c.colours == 2)
      std::memset(pic.pBits, 0, BmpImageSize(*pic.pBIHeader));
    else
      FillRandom(pic, c.colours, 7);
    auto data = ImageData(WriteGif(pic));
    auto decoded = DecodeLzw(data);
    ASSERT_TRUE(decoded.ended);
    EXPECT_EQ(decoded.indices, Indices(pic));
    const int clear = 1 << data.minCodeSize;
    std::vector<size_t> clears;
    for (size_t i = 0; i < decoded.codes.size(); ++i)
      if (decoded.codes[i].first == clear) clears.push_back(i);
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears[0], 0u);
    EXPECT_EQ(decoded.codes[0].second, data.minCodeSize + 1);
    // The clears themselves are not counted: with 256 colours, clear is 256 and 3838 codes lie
    // between them.
    EXPECT_EQ(clears[1] - clears[0] - 1, size_t(4094 - clear));
    EXPECT_EQ(decoded.codes[clears[1]].second, 12);
    EXPECT_EQ(decoded.codes[clears[1] + 1].second, data.minCodeSize + 1);
  }
}

// Interlaced pictures deliver every row once, in the four passes.
TEST(GifWrite, InterlacedRowOrder) {
  // The passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from 1.
  // Height 10 gives 0 8, then 4, then 2 6, then 1 3 5 7 9.
  const std::vector<std::vector<int>> orders = {{0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3},
                                                {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}};
  for (const auto& order : orders) {
    int height = static_cast<int>(order.size());
    SCOPED_TRACE(height);
    TrecPicture pic = MakePicture(2, height, 8, 16);
    TPictureGuard guard(pic);
    // Both pixels of a row hold its number, so every second decoded index names the row that was
    // delivered.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 2; ++x) *BmpPixelAddress(pic.pBIHeader, pic.pBits, x, y) = uint8_t(y);
    auto gif = WriteGif(pic, -1, true);
    EXPECT_EQ(gif[ImageDataOffset(gif) - 1], 0x40);
    auto decoded = DecodeLzw(ImageData(gif));
    std::vector<int> rows;
    for (size_t i = 0; i < decoded.indices.size(); i += 2) rows.push_back(decoded.indices[i]);
    EXPECT_EQ(rows, order);
  }
}

// Code data of exactly 255 or 510 bytes fills one or two sub-blocks and writes no empty one.
TEST(GifWrite, FullSubBlocksWithoutEmptyOne) {
  for (size_t target : {size_t(255), size_t(510)}) {
    SCOPED_TRACE(target);
    bool found = false;
    // The compressed size cannot be chosen directly, so widths are tried until one gives exactly
    // the target. With the same seed each row extends the one before it, so the size grows in
    // small steps.
    for (int width = 100; width < 1200 && !found; ++width) {
      TrecPicture pic = MakePicture(width, 1, 8, 256);
      TPictureGuard guard(pic);
      FillRandom(pic, 256, 11);
      auto gif = WriteGif(pic);
      auto data = ImageData(gif);
      if (data.bytes.size() != target) continue;
      found = true;
      EXPECT_EQ(data.blockLengths, std::vector<int>(target / 255, 255));
      EXPECT_EQ(data.end + 1, gif.size());
      EXPECT_EQ(DecodeLzw(data).indices, Indices(pic));
    }
    EXPECT_TRUE(found);
  }
}

TEST(GifWrite, IndependentDecoderSeesPaletteAndIndices) {
  struct TCase {
    int width, height, colours;
    bool interlace;
    int trans;
  };
  const TCase cases[] = {{1, 1, 2, false, -1}, {37, 23, 5, false, 0}, {64, 64, 256, true, -1},
                         {300, 200, 256, false, -1}, {19, 13, 3, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TrecPicture pic = MakePicture(c.width, c.height, 8, c.colours);
    TPictureGuard guard(pic);
    FillRandom(pic, c.colours, c.width);
    auto rgb = Gif2Rgb(WriteGif(pic, c.trans, c.interlace));
    if (!rgb) {
      std::printf("gif2rgb missing: written GIF not checked by an independent decoder\n");
      return;
    }
    // Pixels of the transparent index are compared as well, and are expected in their palette
    // colour.
    EXPECT_EQ(*rgb, RgbOf(pic));
  }
}

TEST(GifWrite, RefusesPixelsOutsideTheTableAndOtherDepths) {
  std::string path = TempFile("keep.gif");
  WriteFileBytes(path, {'o', 'l', 'd'});
  // Four colours allow the indices 0 to 3, so the single pixel set to 4 below is enough to have
  // the picture refused.
  TrecPicture pic = MakePicture(5, 5, 8, 4);
  TPictureGuard guard(pic);
  *BmpPixelAddress(pic.pBIHeader, pic.pBits, 3, 4) = 4;
  try {
    WriteGifFile(path, pic.pBIHeader, pic.pBits, -1, false);
    ADD_FAILURE();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
  TrecPicture full = MakePicture(5, 5, 24, 0);
  TPictureGuard fullGuard(full);
  EXPECT_THROW(WriteGifFile(path, full.pBIHeader, full.pBits, -1, false), EUserError);
  pic.pBIHeader->biClrUsed = 300;
  EXPECT_THROW(WriteGifFile(path, pic.pBIHeader, pic.pBits, -1, false), EUserError);
  // Checked after all three refusals, so none of them may have touched the earlier file.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    files += entry.path().filename().string().rfind("keep.gif", 0) == 0;
  EXPECT_EQ(files, 1);
  // A fifth colour makes index 4 valid, so the picture refused before is now written, which ties
  // the refusal to the colour count.
  pic.pBIHeader->biClrUsed = 5;
  WriteGifFile(path, pic.pBIHeader, pic.pBits, -1, false);
  EXPECT_EQ(ReadFileBytes(path).back(), 0x3B);
}

TEST(GifStream, BaseOperationsAreInvalid) {
  TMemoryStream target;
  TGIFStream s(target);
  uint8_t b = 0;
  for (auto op : std::vector<std::function<void()>>{[&] { s.Read(&b, 1); }, [&] { s.Write(&b, 1); },
                                                    [&] { s.Seek(0, TSeekOrigin::Beginning); }}) {
    try {
      op();
      ADD_FAILURE();
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
  }
}

TEST(GifHashTable, SlotsProbingAndLookup) {
  // For 0x12345 this is 0x1234 ^ 0x12345 = 0x13171, or 78193, and the remainder by 8009 is slot
  // 6112.
  EXPECT_EQ(THashTable::HomeSlot(0x12345), ((0x12345 >> 4) ^ 0x12345) % 8009);
  // Doubling slot 0 would stay at 0 and the probe would never move on, so it goes to 8008 instead.
  // Slot 5000 doubles to 10000 and wraps to 1991.
  EXPECT_EQ(THashTable::NextSlot(0), 8008);
  EXPECT_EQ(THashTable::NextSlot(1), 2);
  EXPECT_EQ(THashTable::NextSlot(5000), 10000 % 8009);
  THashTable t;
  EXPECT_EQ(t.FindKey(5), -1);
  // Keys of one home slot chain through NextSlot.
  std::vector<uint32_t> keys;
  // Key 77 has home slot 77 ^ 4 = 73. Four keys that share it force the later ones to other slots,
  // so finding them means probing past the earlier ones.
  for (uint32_t k = 0; keys.size() < 4; ++k)
    if (THashTable::HomeSlot(k) == THashTable::HomeSlot(77)) keys.push_back(k);
  for (size_t i = 0; i < keys.size(); ++i) t.StoreKey(keys[i], 300 + uint32_t(i));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(t.FindKey(keys[i]), 300 + int(i));
  t.Clear();
  EXPECT_EQ(t.FindKey(keys[0]), -1);
}
