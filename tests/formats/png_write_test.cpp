/*
 * Writes small generated pictures with PNGSaveToStream or WritePngFile and checks the resulting
 * bytes from several sides. WritePng produces the file in memory, PngChunks and ChunkTypes take it
 * apart, and the pixels are compared with the source through zlib, through an external decoder or
 * through the program's own reader. Later tests cover failure: refused headers, an error inside
 * libpng, a stream that stops accepting bytes, and a cancel from the progress callback. Each
 * picture belongs to a TPictureGuard, so header fields a test spoils must not disturb the later
 * calls on the same picture.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "formats/png_file.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "test_util.h"

using namespace testutil;

namespace {

std::vector<uint8_t> WritePng(const TrecPicture& pic, int trans = -1, bool interlace = false) {
  TMemoryStream s;
  // Starts as true so that the check below proves the writer itself sets it to false, even when no
  // progress callback is given.
  bool cancel = true;
  PNGSaveToStream(s, pic.pBIHeader, pic.pBits, trans, interlace, 0, {}, cancel);
  EXPECT_FALSE(cancel);
  return s.Data();
}

std::vector<std::string> ChunkTypes(const std::vector<TPngChunk>& chunks) {
  std::vector<std::string> types;
  // A run of IDAT chunks counts once, because the encoder may split the pixel data at will: IHDR,
  // IDAT, IDAT, IEND becomes IHDR, IDAT, IEND. Other chunk types are listed each time they occur,
  // so a doubled PLTE would fail the comparison.
  for (const auto& c : chunks)
    if (types.empty() || types.back() != c.type || c.type != "IDAT") types.push_back(c.type);
  return types;
}

// The picture's colours as an independent decoder sees the file, compared with the source.
void ExpectDecoderSees(const std::vector<uint8_t>& png, const TrecPicture& pic) {
  // Without the tool the check is skipped and the test can still pass; the note on the output is
  // the only sign of it.
  if (!HaveTool("pngtopnm")) {
    std::printf("pngtopnm missing: written file not checked by an independent decoder\n");
    return;
  }
  std::string path = TempFile("written.png");
  WriteFileBytes(path, png);
  auto out = RunTool({"pngtopnm", path});
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // statement.
  ASSERT_TRUE(out);
  auto decoded = ParsePnm(*out);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(FirstDifference(*decoded, PictureColours(pic.pBIHeader, pic.pBits)), "");
}

struct TPackCase {
  int bitCount, colours, pngDepth;
};

struct TReport {
  std::vector<int> percents;
  // Counts calls from 1, so 1 cancels at the first report; −1 never equals the size of the list
  // and lets the write run to its end.
  int cancelAt = -1;
  void Progress(int index, int percent, const std::string& phase, bool& cancel) {
    // Tests that use this callback must pass 7 as the index to the writer, or every report fails
    // here.
    EXPECT_EQ(index, 7);
    EXPECT_EQ(phase, "PNG 圧縮中");
    percents.push_back(percent);
    if (static_cast<int>(percents.size()) == cancelAt) cancel = true;
  }
  TProgressCallback Callback() { return TProgressCallback::Of<TReport, &TReport::Progress>(*this); }
};

}  // namespace

// Palette pictures are packed to the smallest depth of their colour count; the PLTE holds exactly
// biClrUsed entries, rows are unfiltered, and an independent decoder sees the source's colours
// (all table entries differ, so the indices are exact).
TEST(PngWrite, PaletteDepthByColourCount) {
  // Only the 8-bit sources change depth with their colour count: 3 colours need 2 bits, 5 need 4
  // and 17 need all 8. A 4-bit source stays at 4 bits even with 2 or 3 colours.
  const TPackCase cases[] = {{8, 1, 1},  {8, 2, 1},  {8, 3, 2},   {8, 4, 2},  {8, 5, 4}, {8, 16, 4},
                             {8, 17, 8}, {8, 256, 8}, {4, 2, 4}, {4, 16, 4}, {1, 2, 1}, {4, 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, " + std::to_string(c.colours) + " colours");
    TrecPicture pic = MakePicture(37, 11, c.bitCount, c.colours);
    TPictureGuard guard(pic);
    // The writer gets the picture's own bits, so a copy taken beforehand shows that packing to a
    // smaller depth did not alter them.
    std::vector<uint8_t> before(pic.pBits, pic.pBits + BmpImageSize(*pic.pBIHeader));
    auto png = WritePng(pic);
    EXPECT_EQ(std::vector<uint8_t>(pic.pBits, pic.pBits + before.size()), before);
    auto chunks = PngChunks(png);
    ASSERT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // In IHDR, width and height fill bytes 0 to 7; the bit depth is byte 8, the colour type byte 9
    // (3 means palette) and the interlace method byte 12.
    const auto& ihdr = chunks[0].data;
    EXPECT_EQ(ihdr[8], c.pngDepth);
    EXPECT_EQ(ihdr[9], 3);
    EXPECT_EQ(ihdr[12], 0);
    // Must stop the test on a mismatch, since the loop below indexes three bytes per colour
    // without a further check.
    ASSERT_EQ(chunks[1].data.size(), 3u * c.colours);
    for (int i = 0; i < c.colours; ++i) {
      const RGBQUAD& q = BmpColorTable(pic.pBIHeader)[i];
      EXPECT_EQ(chunks[1].data[3 * i], q.rgbRed);
      EXPECT_EQ(chunks[1].data[3 * i + 1], q.rgbGreen);
      EXPECT_EQ(chunks[1].data[3 * i + 2], q.rgbBlue);
    }
    // Deflate at zlib's default level (libpng narrows the window of small images itself), and no
    // row filter for palette pictures.
    std::vector<uint8_t> idat;
    // All IDAT chunks together form one zlib stream, so they are joined in file order before
    // anything is decompressed.
    for (const auto& ch : chunks)
      if (ch.type == "IDAT") idat.insert(idat.end(), ch.data.begin(), ch.data.end());
    // The low four bits of the first zlib byte name the method, 8 for deflate; the top two bits of
    // the second hold the level class, 2 for the default.
    EXPECT_EQ(idat[0] & 0x0F, 8);
    EXPECT_EQ(idat[1] >> 6, 2);
    // Pixels are rounded up to whole bytes and one filter byte leads each row. At depth 2, 37
    // pixels take 74 bits, so 10 bytes, and the row has 11.
    size_t rowBytes = (37 * c.pngDepth + 7) / 8 + 1;
    std::vector<uint8_t> raw(rowBytes * 11);
    // Goes in as the room in the buffer and comes back as the number of bytes produced; a file
    // with too few rows would show up in the second check.
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 11; ++y) EXPECT_EQ(raw[y * rowBytes], 0);
    ExpectDecoderSees(png, pic);
  }
}

// Truecolour files hold red, green, blue; the picture's own pixels are used in place.
TEST(PngWrite, TrueColourAndInterlaceReadBack) {
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace);
    TrecPicture pic = MakePicture(33, 17, 24, 0);
    TPictureGuard guard(pic);
    auto png = WritePng(pic, -1, interlace);
    auto chunks = PngChunks(png);
    ASSERT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(chunks[0].data[8], 8);
    // Colour type 2 is plain red, green, blue without a palette, which is why no PLTE is expected
    // above.
    EXPECT_EQ(chunks[0].data[9], 2);
    EXPECT_EQ(chunks[0].data[12], interlace ? 1 : 0);
    ExpectDecoderSees(png, pic);
    // Reading back with the program's own loader also covers the interlaced file on machines where
    // the external decoder is missing.
    TMemoryStream s(png);
    TBlocks back;
    bool cancel;
    PNGLoadFromStream(s, back.header, back.bits, cancel);
    EXPECT_EQ(FirstDifference(PictureColours(back.header, back.bits), PictureColours(pic.pBIHeader, pic.pBits)), "");
  }
}

// tRNS: one byte 0 for palette pictures with iTransCol 0; the colour 0x00BBGGRR as 16-bit red,
// green, blue for truecolour ones; absent for −1.
TEST(PngWrite, TransparencyChunk) {
  struct TCase {
    int bitCount, trans;
    std::vector<uint8_t> trns;  // empty: no chunk
  };
  // Red sits in the lowest byte of the colour, and tRNS stores each sample as two bytes, high byte
  // first. So 0x00332211 gives red 0x0011, green 0x0022 and blue 0x0033.
  const TCase cases[] = {{8, 0, {0}},
                         {8, -1, {}},
                         {24, 0, {0, 0, 0, 0, 0, 0}},
                         {24, 0x00332211, {0, 0x11, 0, 0x22, 0, 0x33}},
                         {24, -1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + "/" + std::to_string(c.trans));
    TrecPicture pic = MakePicture(4, 4, c.bitCount, 16);
    TPictureGuard guard(pic);
    auto chunks = PngChunks(WritePng(pic, c.trans));
    std::vector<uint8_t> trns;
    // Kept apart from the bytes so that a tRNS chunk with no data is not mistaken for an absent
    // one.
    bool found = false;
    for (const auto& ch : chunks)
      if (ch.type == "tRNS") {
        found = true;
        trns = ch.data;
      }
    EXPECT_EQ(found, !c.trns.empty());
    EXPECT_EQ(trns, c.trns);
  }
}

TEST(PngWrite, OnePixelRoundTrip) {
  // The smallest rows: with two colours the 8-bit picture is packed to a single bit, and the
  // 24-bit one has three pixel bytes in a row padded to four.
  for (int bits : {8, 24}) {
    TrecPicture pic = MakePicture(1, 1, bits, 2);
    TPictureGuard guard(pic);
    TMemoryStream s(WritePng(pic));
    TBlocks back;
    bool cancel;
    PNGLoadFromStream(s, back.header, back.bits, cancel);
    EXPECT_EQ(FirstDifference(PictureColours(back.header, back.bits), PictureColours(pic.pBIHeader, pic.pBits)), "");
  }
}

TEST(PngWrite, RefusesBadPictures) {
  // Each call gets a fresh stream, so the size check proves that a refused picture wrote nothing
  // at all. The message must match exactly, which also tells which check refused the picture.
  auto expectError = [](const BITMAPINFOHEADER* h, const uint8_t* bits, int trans, const char* text) {
    TMemoryStream s;
    bool cancel;
    try {
      PNGSaveToStream(s, h, bits, trans, false, 0, {}, cancel);
      ADD_FAILURE() << "no error, expected " << text;
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), text);
    }
    EXPECT_EQ(s.Size(), 0);
  };
  expectError(nullptr, nullptr, -1, "PNGSaveToStream: biWidth or biHeight = 0");
  TrecPicture pic = MakePicture(4, 4, 8, 16);
  TPictureGuard guard(pic);
  expectError(pic.pBIHeader, pic.pBits, 3, "WritePngFile: Illegal iTransCol");
  // From here one header field at a time is spoiled and then restored, since a leftover bad value
  // could trigger another check first. 257 is one more than the 256 entries an 8-bit table can
  // hold.
  pic.pBIHeader->biClrUsed = 257;
  expectError(pic.pBIHeader, pic.pBits, -1, "pBInfoTmp.bmiHeader.biBitCount");
  pic.pBIHeader->biClrUsed = 16;
  pic.pBIHeader->biHeight = 0;
  expectError(pic.pBIHeader, pic.pBits, -1, "PNGSaveToStream: biWidth or biHeight = 0");
  pic.pBIHeader->biHeight = 4;
  pic.pBIHeader->biBitCount = 0;
  expectError(pic.pBIHeader, pic.pBits, -1, "pBInfoTmp.bmiHeader.biBitCount = 0");
  pic.pBIHeader->biBitCount = 16;
  expectError(pic.pBIHeader, pic.pBits, -1, "PNGSaveToStream: Illegal biBitCount");
  pic.pBIHeader->biBitCount = 8;
  // A 1-bit header holds two table entries only.
  TrecPicture mono = MakePicture(4, 4, 1, 2);
  TPictureGuard monoGuard(mono);
  mono.pBIHeader->biClrUsed = 3;
  expectError(mono.pBIHeader, mono.pBits, -1, "pBInfoTmp.bmiHeader.biBitCount");
}

// libpng's own error (here: an empty palette) shows its text in the message box, then raises
// ELongJump.
TEST(PngWrite, LibraryErrorShowsMessageAndRaisesLongJump) {
  // Static because the hook's lambda captures nothing and can reach only static data. It therefore
  // keeps its content between runs and is cleared first.
  static std::vector<std::string> shown;
  shown.clear();
  SetMessageBoxHook([](const std::string& text, const std::string& caption, TMessageIcon icon) {
    EXPECT_EQ(caption, "エラー");
    EXPECT_EQ(icon, TMessageIcon::Error);
    shown.push_back(text);
  });
  TrecPicture pic = MakePicture(4, 4, 8, 16);
  TPictureGuard guard(pic);
  // The table itself is still there; the zero count alone makes the palette empty for libpng.
  pic.pBIHeader->biClrUsed = 0;
  TMemoryStream s;
  bool cancel;
  try {
    PNGSaveToStream(s, pic.pBIHeader, pic.pBits, -1, false, 0, {}, cancel);
    ADD_FAILURE();
  } catch (const ELongJump& e) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string(e.what()), shown[0] + "\r\nlongjmp が実行されました。");
  }
  // The hook would otherwise stay in place and receive the messages of later tests.
  SetMessageBoxHook(nullptr);
}

namespace {

// A stream that accepts a number of bytes and then refuses to write.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(size_t room) : room_(room) {}
  size_t Write(const void* buffer, size_t count) override {
    // A write either fits completely or stores nothing and returns 0; there are no partial writes.
    if (Size() + static_cast<int64_t>(count) > static_cast<int64_t>(room_)) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  size_t room_;
};

}  // namespace

TEST(PngWrite, FailedStreamWriteRaisesTheStreamError) {
  TrecPicture pic = MakePicture(64, 64, 24, 0);
  TPictureGuard guard(pic);
  // Room 0 fails on the first byte, 20 ends inside the IHDR chunk, which closes at byte 33, and
  // 100 lies beyond it. The caller must see EStreamError in each case, not the ELongJump of a
  // libpng error.
  for (size_t room : {size_t(0), size_t(20), size_t(100)}) {
    TFullStream s(room);
    bool cancel;
    EXPECT_THROW(PNGSaveToStream(s, pic.pBIHeader, pic.pBits, -1, false, 0, {}, cancel), EStreamError);
  }
}

// Progress after every 8 rows (not for the last height mod 8), through each of the seven passes
// when interlaced; a cancel stops at once and leaves the stream empty; the bytes equal those
// written without progress.
TEST(PngWrite, ProgressAndCancel) {
  TrecPicture pic = MakePicture(10, 20, 8, 200);
  TPictureGuard guard(pic);
  struct TCase {
    bool interlace;
    int cancelAt;
    std::vector<int> percents;
  };
  // Percentages are rows done over rows in all passes, rounded down. Plain: 8 and 16 of 20 rows
  // give 40 and 80. Interlaced, the total is 7 × 20 = 140: 8 rows give 5, 16 give 11, and the
  // second pass starts at 20, so its first report is 28 / 140 = 20.
  const TCase cases[] = {{false, -1, {40, 80}},
                         {true, -1, {5, 11, 20, 25, 34, 40, 48, 54, 62, 68, 77, 82, 91, 97}},
                         {false, 1, {40}},
                         {true, 3, {5, 11, 20}}};
  for (const auto& c : cases) {
    TReport report;
    report.cancelAt = c.cancelAt;
    TMemoryStream s;
    // Bytes already in the stream: a finished write follows them, so the PNG starts at offset 3,
    // while a cancel removes them too.
    s.WriteBuffer("old", 3);
    bool cancel = false;
    PNGSaveToStream(s, pic.pBIHeader, pic.pBits, -1, c.interlace, 7, report.Callback(), cancel);
    EXPECT_EQ(report.percents, c.percents);
    EXPECT_EQ(cancel, c.cancelAt > 0);
    if (cancel) {
      EXPECT_EQ(s.Size(), 0);
    } else {
      const std::vector<uint8_t> written(s.Data().begin() + 3, s.Data().end());
      EXPECT_EQ(ChunkTypes(PngChunks(written)).back(), "IEND");
      EXPECT_TRUE(written == WritePng(pic, -1, c.interlace)) << c.interlace;
    }
  }
}

// The file form replaces the destination only after a complete write.
TEST(PngWrite, FileFormKeepsTheOldFileOnFailureAndCancel) {
  std::string path = TempFile("keep.png");
  WriteFileBytes(path, {'o', 'l', 'd'});
  TrecPicture pic = MakePicture(8, 16, 8, 16);
  TPictureGuard guard(pic);
  bool cancel;
  EXPECT_THROW(WritePngFile(path, pic.pBIHeader, pic.pBits, 5, false, 0, {}, cancel), EUserError);
  TReport report;
  // Sixteen rows give a first report after row 8, so the cancel arrives in the middle of the
  // picture.
  report.cancelAt = 1;
  WritePngFile(path, pic.pBIHeader, pic.pBits, -1, false, 7, report.Callback(), cancel);
  EXPECT_TRUE(cancel);
  // One comparison covers both attempts above, the refused iTransCol and the cancelled write.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  WritePngFile(path, pic.pBIHeader, pic.pBits, -1, false, 0, {}, cancel);
  EXPECT_EQ(ChunkTypes(PngChunks(ReadFileBytes(path))).back(), "IEND");
  // Counts names that begin with "keep.png", so a temporary file left beside the destination under
  // a longer name would make it more than one.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    files += entry.path().filename().string().rfind("keep.png", 0) == 0;
  EXPECT_EQ(files, 1);
}
