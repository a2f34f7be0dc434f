// GIF files written by our GIF writer come back through the shipped plug-in with exactly the
// indices and colours that were written.
#include <gtest/gtest.h>

#include "formats/gif_file.h"
#include "formats/spi_host.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "spi_test_support.h"

namespace {

// Transparent is a colour index below Colors, or -1, which matches no index.
struct TGifCase {
  int Width, Height, Colors, Transparent;
  bool Interlace;
};

// The sizes and counts sit at awkward places: a single pixel, colour counts that are no power of
// two (5, 129), a full table of 256, a width beyond one byte (300), and 17 interlaced rows, enough
// for all four GIF passes to have rows.
const TGifCase kGifCases[] = {
    {1, 1, 2, -1, false}, {13, 7, 5, -1, false}, {10, 17, 16, 0, true}, {64, 33, 256, -1, true}, {300, 2, 129, 3, false},
};

TEST(ShippedGifPlugin, ReadsBackWhatOurWriterWrote) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, PIKRA_BIN_DIR);
  TTempFolder folder;
  for (const TGifCase& c : kGifCases) {
    TrecPicture source{};
    TPictureGuard sourceGuard(source);
    RecPictureCreate(source, {}, c.Width, c.Height, 8, false);
    source.pBIHeader->biClrUsed = static_cast<uint32_t>(c.Colors);
    RGBQUAD* table = BmpColorTable(source.pBIHeader);
    // RGBQUAD starts with blue, then green and red. The casts wrap modulo 256: entry 40 becomes
    // blue 24, green 215, red 9. Green alone already makes every entry different, so a shifted
    // table is noticed.
    for (int i = 0; i < c.Colors; ++i) table[i] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 1), 0};
    for (int y = 0; y < c.Height; ++y) {
      // The remainder keeps each index inside the filled part of the table; with 5 colours, pixel
      // (3, 2) gets 21 % 5 = 1.
      for (int x = 0; x < c.Width; ++x) *BmpPixelAddress(source.pBIHeader, source.pBits, x, y) = uint8_t((x * 5 + y * 3) % c.Colors);
    }
    std::string path = folder.Path() + "/written.gif";
    WriteGifFile(path, source.pBIHeader, source.pBits, c.Transparent, c.Interlace);

    TrecPicture loaded{};
    TPictureGuard loadedGuard(loaded);
    ASSERT_EQ(LoadPictureWithPlugins(registry, path, loaded.pBIHeader, loaded.pBits, {}), kLoadOk) << c.Width;
    ASSERT_EQ(loaded.pBIHeader->biWidth, c.Width);
    ASSERT_EQ(loaded.pBIHeader->biHeight, c.Height);
    ASSERT_EQ(loaded.pBIHeader->biBitCount, 8);
    // GIF colour tables have a power of two as their size, so 5 colours may come back as 8 and 129
    // as 256.
    EXPECT_GE(loaded.pBIHeader->biClrUsed, static_cast<uint32_t>(c.Colors));
    const RGBQUAD* back = BmpColorTable(loaded.pBIHeader);
    for (int i = 0; i < c.Colors; ++i) {
      EXPECT_EQ(back[i].rgbBlue, table[i].rgbBlue) << i;
      EXPECT_EQ(back[i].rgbGreen, table[i].rgbGreen) << i;
      EXPECT_EQ(back[i].rgbRed, table[i].rgbRed) << i;
    }
    // Mismatches are counted so that a bad picture gives one message instead of thousands. The
    // size checks above must come first, as both pictures are addressed with the same coordinates.
    int wrong = 0;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        wrong += *BmpPixelAddress(loaded.pBIHeader, loaded.pBits, x, y) != *BmpPixelAddress(source.pBIHeader, source.pBits, x, y);
      }
    }
    EXPECT_EQ(wrong, 0) << c.Width << "x" << c.Height;
  }
}

}  // namespace
