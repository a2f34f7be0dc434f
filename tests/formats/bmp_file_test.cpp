/*
 * Drives the BMP writer and reader through real files in a temporary folder. Most tests build a
 * small file in memory, send it through the fixture's Read and compare either the result code or
 * the exact stored rows. The rest save a picture and look at the bytes on disk, read it back, or
 * make the write fail half-way. The fixture holds the picture loaded last, so a test looks at it
 * before the next Read.
 */
#include "formats/bmp_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "formats/bmp_builder.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before anyone reads it. An existing file is replaced.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The top byte is widened first, since shifting a value of 128 or more by 24 would not fit a
// signed int.
uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Owns the loaded header and pixels. They are freed before each new load and once more after the
// test.
class BmpFileTest : public testing::Test {
 protected:
  void TearDown() override {
    GlobalFreeV(header_);
    GlobalFreeV(bits_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Pointers taken from header_ or bits_ before this call are stale after it, even if the new file
  // is refused.
  int Read(const std::vector<uint8_t>& file) {
    WriteAll(Path("in.bmp"), file);
    GlobalFreeV(header_);
    GlobalFreeV(bits_);
    return ReadBmpFile(Path("in.bmp"), header_, bits_);
  }
  // Pixel rows of the loaded picture, bottom row first, each `stride` bytes.
  std::vector<uint8_t> Bits() const { return {bits_, bits_ + BmpImageSize(*header_)}; }

  TTempFolder temp_;
  // Initialised from temp_, which therefore has to be declared first.
  fs::path dir_ = temp_.Path();
  BITMAPINFOHEADER* header_ = nullptr;
  uint8_t* bits_ = nullptr;
};

TEST_F(BmpFileTest, SavedTableLengthFollowsClrUsedUnlessFull) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 3, 2, 8, false);
  rec.pBIHeader->biClrUsed = 2;
  // The fill covers the padding bytes too, so the zeros expected in the file show that the writer
  // does not copy them from memory.
  std::memset(rec.pBits, 1, RecPictureImageSize(rec));
  struct Case { bool full; uint32_t offset; };
  // The pixels start after 54 header bytes and the table: 54 + 2 * 4 = 62 with the two colours in
  // use, 54 + 256 * 4 = 1078 with the full table.
  for (Case c : {Case{false, 62}, Case{true, 1078}}) {
    ASSERT_TRUE(SaveBmpFile(Path("out.bmp"), rec.pBIHeader, rec.pBits, c.full));
    std::vector<uint8_t> file = ReadAll(Path("out.bmp"));
    ASSERT_EQ(file.size(), c.offset + 8u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32At(file, 2), c.offset + 8u);
    EXPECT_EQ(Le32At(file, 6), 0u);
    EXPECT_EQ(Le32At(file, 10), c.offset);
    // Each 3-pixel row is padded to 4 bytes with a zero.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + c.offset, file.end()),
              (std::vector<uint8_t>{1, 1, 1, 0, 1, 1, 1, 0}));
  }
}

TEST_F(BmpFileTest, SavedFilesReadBackUnchangedAtEveryWrittenDepth) {
  for (int depth : {1, 4, 8, 24}) {
    TrecPicture rec;
    TPictureGuard guard(rec);
    RecPictureCreate(rec, {}, 5, 3, depth, false);
    for (int i = 0; i < (depth <= 8 ? 1 << depth : 0); ++i)
      BmpColorTable(rec.pBIHeader)[i] = {uint8_t(i), uint8_t(3 * i), uint8_t(255 - i), 0};
    const size_t stride = RecPictureStride(rec);
    // The pattern differs from row to row, so swapped rows would show. The clean copy matters
    // because saved padding is zero, and leftover pattern bits behind the fifth pixel would fail
    // the comparison below.
    for (int y = 0; y < 3; ++y) BmpCopyRowClean(rec.pBits + y * stride,
                                                std::vector<uint8_t>(stride, uint8_t(0x5A + y)).data(), 5, depth, stride);
    ASSERT_TRUE(SaveBmpFile(Path("rt.bmp"), rec.pBIHeader, rec.pBits, true));
    GlobalFreeV(header_);
    GlobalFreeV(bits_);
    ASSERT_EQ(ReadBmpFile(Path("rt.bmp"), header_, bits_), 0) << depth;
    EXPECT_EQ(0, std::memcmp(header_, rec.pBIHeader, GlobalSizeV(rec.pBIHeader))) << depth;
    EXPECT_EQ(Bits(), std::vector<uint8_t>(rec.pBits, rec.pBits + RecPictureImageSize(rec))) << depth;
  }
}

TEST_F(BmpFileTest, FailedWriteLeavesTheEarlierFileAndRaisesNamingIt) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 200, 200, 24, false);
  std::memset(rec.pBits, 7, RecPictureImageSize(rec));
  const std::string target = Path("keep.bmp");
  WriteAll(target, {1, 2, 3});
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // The picture takes 120000 bytes, so the write breaks off well before its end. Only the soft
  // limit is lowered, which lets the process raise it again afterwards.
  small.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, the write
  // merely returns an error.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    SaveBmpFile(target, rec.pBIHeader, rec.pBits, true);
  } catch (const EUserError& e) {
    message = e.what();
  }
  // Limit and handler are restored before the checks, so a failing check can't leave them in force
  // for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find("SaveBmpFile"), std::string::npos) << message;
  EXPECT_NE(message.find(target), std::string::npos) << message;
  EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
  // Only the earlier file is in the folder: no partly written one stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_FALSE(SaveBmpFile(Path("missing/x.bmp"), rec.pBIHeader, rec.pBits, true));
}

TEST_F(BmpFileTest, ShortAndMissingFilesGiveTheirCodes) {
  EXPECT_EQ(ReadBmpFile(Path("none.bmp"), header_, bits_), kBmpCannotOpen);
  EXPECT_EQ(ReadBmpFile(temp_.Path(), header_, bits_), kBmpCannotOpen);
  EXPECT_EQ(Read(std::vector<uint8_t>(10, 'B')), kBmpNoFileHeader);
  std::vector<uint8_t> good = MakeBmp(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0});
  std::vector<uint8_t> lowOffset = good;
  // A pixel offset of 14 leaves no room for an info header between the file header and the pixels.
  lowOffset[10] = 14;
  EXPECT_EQ(Read(lowOffset), kBmpHeaderIncomplete);
  EXPECT_EQ(Read(std::vector<uint8_t>(good.begin(), good.begin() + 40)), kBmpHeaderIncomplete);
  std::vector<uint8_t> notBmp = good;
  notBmp[1] = 'A';
  EXPECT_EQ(Read(notBmp), kBmpNotBmp);
  EXPECT_EQ(header_, nullptr);
  EXPECT_EQ(Read(good), kBmpOk);
}

TEST_F(BmpFileTest, ImpossibleSizesAreRefusedBeforeAllocating) {
  struct Case { const char* what; std::vector<uint8_t> file; int code; };
  std::vector<uint8_t> huge32 = MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, {}, {0, 0, 0, 0});
  std::vector<uint8_t> withMasks = MakeBmp(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0, 0, 0, 0});
  std::vector<uint8_t> badHeaderSize = MakeBmp(1, 1, 24, BI_RGB, {}, {0, 0, 0, 0});
  // Byte 14 is the low byte of the info header's size, which is now 200.
  badHeaderSize[14] = 200;
  // The reader has to find these from the numbers alone. 60000 x 60000 at 8 bits is 3.6 billion
  // bytes, which still fits 32 bits, yet is refused for two bytes of data. 0x0FE0 shares bit 11
  // with 0xF800, and a file cut at 58 bytes holds one of its three masks.
  const Case cases[] = {
      {"rows x stride beyond 32 bits", huge32, kBmpInvalidHeader},
      {"more pixel bytes than the file holds", MakeBmp(1000, 1000, 24, BI_RGB, {}, {1, 2, 3, 0}), kBmpPixelsTruncated},
      {"a height of -2^31", MakeBmp(1, INT32_MIN, 24, BI_RGB, {}, {1, 2, 3, 0}), kBmpInvalidHeader},
      {"257 colours", MakeBmp(1, 1, 8, BI_RGB, std::vector<uint32_t>(257), {0, 0, 0, 0}, 257), kBmpInvalidHeader},
      {"an unknown header size", badHeaderSize, kBmpInvalidHeader},
      {"RLE expanding a few bytes to gigabytes", MakeBmp(60000, 60000, 8, BI_RLE8, std::vector<uint32_t>(256), {0, 1}),
       kBmpInvalidHeader},
      {"RLE data length beyond the file", MakeBmp(4, 1, 8, BI_RLE8, std::vector<uint32_t>(256), {0, 1}, 0, 100),
       kBmpPixelsTruncated},
      {"overlapping masks", MakeBmp(1, 1, 16, BI_BITFIELDS, {0xF800, 0x0FE0, 0x001F}, {0, 0, 0, 0}), kBmpInvalidHeader},
      {"a mask with a gap", MakeBmp(1, 1, 32, BI_BITFIELDS, {0xF0F000, 0xFF, 0x0F000000}, {0, 0, 0, 0}),
       kBmpInvalidHeader},
      {"masks cut off", std::vector<uint8_t>(withMasks.begin(), withMasks.begin() + 58), kBmpHeaderIncomplete},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.file), c.code) << c.what;
}

TEST_F(BmpFileTest, TopDownRowsAreStoredBottomUp) {
  ASSERT_EQ(Read(MakeBmp(1, -3, 24, BI_RGB, {}, {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0})), 0);
  EXPECT_EQ(header_->biHeight, 3);
  EXPECT_EQ(Bits(), (std::vector<uint8_t>{3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0}));
}

TEST_F(BmpFileTest, Rle8RunsDeltasAndUnwrittenPixels) {
  // Bottom row: a run of 2 x 7, then a delta (+1, +1) to (3, 1) and a run of 1 x 9, end of line;
  // in the top row an absolute run of 3 bytes (padded to 4), end of bitmap. Pixels never
  // written are index 0.
  const std::vector<uint8_t> rle = {2, 7, 0, 2, 1, 1, 1, 9, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1};
  ASSERT_EQ(Read(MakeBmp(5, 3, 8, BI_RLE8, std::vector<uint32_t>(256, 0x010203), rle)), 0);
  EXPECT_EQ(header_->biCompression, BI_RGB);
  EXPECT_EQ(Bits(), (std::vector<uint8_t>{7, 7, 0, 0, 0, 0, 0, 0,  // bottom row
                                          0, 0, 0, 9, 0, 0, 0, 0,
                                          4, 5, 6, 0, 0, 0, 0, 0}));
}

TEST_F(BmpFileTest, Rle4NibblesAlternateAndAbsoluteRunsArePadded) {
  // 3 x 0x12 alternates 1, 2, 1; the absolute run of 5 nibbles 3..7 takes 3 bytes, padded to 4.
  const std::vector<uint8_t> rle = {3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
  ASSERT_EQ(Read(MakeBmp(8, 1, 4, BI_RLE4, std::vector<uint32_t>(16), rle)), 0);
  // After three pixels the absolute run starts in the low half of a byte, so its nibbles 3 to 7
  // are stored shifted against their place in the file.
  EXPECT_EQ(Bits(), (std::vector<uint8_t>{0x12, 0x13, 0x45, 0x67}));
}

TEST_F(BmpFileTest, DamagedRunLengthDataIsRefused) {
  struct Case { const char* what; std::vector<uint8_t> rle; int code; };
  // For a picture of 5 x 2. Data that says something impossible counts as damaged, data that ends
  // inside a command as truncated.
  const Case cases[] = {
      {"run past the row end", {6, 1, 0, 1}, kBmpPixelsDamaged},
      {"absolute run past the row end", {0, 6, 1, 2, 3, 4, 5, 6, 0, 1}, kBmpPixelsDamaged},
      {"delta beyond the picture", {0, 2, 6, 0, 0, 1}, kBmpPixelsDamaged},
      {"pixels below the last row", {0, 0, 0, 0, 1, 1, 0, 1}, kBmpPixelsDamaged},
      {"absolute run cut short", {0, 4, 1, 2}, kBmpPixelsTruncated},
      {"delta cut short", {0, 2, 1}, kBmpPixelsTruncated},
      {"a lone last byte", {1, 1, 0}, kBmpPixelsTruncated},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(MakeBmp(5, 2, 8, BI_RLE8, std::vector<uint32_t>(256), c.rle)), c.code) << c.what;
}

TEST_F(BmpFileTest, IndicesBeyondTheTableAreRefused) {
  EXPECT_EQ(Read(MakeBmp(2, 1, 8, BI_RGB, {0x112233, 0x445566}, {1, 0, 0, 0}, 2)), kBmpOk);
  EXPECT_EQ(header_->biClrUsed, 2u);
  // The word 0x445566 is stored as 66 55 44 00, in the order blue, green, red, so red is 0x44.
  EXPECT_EQ(BmpColorTable(header_)[1].rgbRed, 0x44);
  EXPECT_EQ(Read(MakeBmp(2, 1, 8, BI_RGB, {0x112233, 0x445566}, {2, 0, 0, 0}, 2)), kBmpPixelsDamaged);
}

TEST_F(BmpFileTest, ThirtyTwoBitMasksAreRepackedToBlueGreenRed) {
  // Red in the low byte, green next, blue in the third: 0x00332211 is red 0x11, green 0x22, blue 0x33.
  ASSERT_EQ(Read(MakeBmp(1, 1, 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {0x11, 0x22, 0x33, 0x44})), 0);
  // The fourth byte, 0x44, belongs to no mask and comes out as zero.
  EXPECT_EQ(Bits(), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0}));
  const uint32_t* masks = reinterpret_cast<const uint32_t*>(header_ + 1);
  EXPECT_EQ(masks[0], 0xFF0000u);
  // A 16-bit file keeps its own masks for the depth conversion.
  ASSERT_EQ(Read(MakeBmp(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0})), 0);
  // Fetched again because Read has replaced the header block.
  masks = reinterpret_cast<const uint32_t*>(header_ + 1);
  EXPECT_EQ(masks[1], 0x07E0u);
  ASSERT_EQ(Read(MakeBmp(1, 1, 16, BI_RGB, {}, {0xE0, 0x03, 0, 0})), 0);
  EXPECT_EQ(header_->biCompression, BI_BITFIELDS);
  // A 16-bit file without masks is given the 5-5-5 ones, so later code finds masks at this depth
  // in either case.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(header_ + 1)[0], 0x7C00u);
}

}  // namespace
