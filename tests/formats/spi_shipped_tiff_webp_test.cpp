// The shipped TIFF and WebP plug-ins, loaded through the host from the program folder. The test
// writes its files with libtiff and libwebp.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <vector>

#include "formats/spi_host.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "spi_test_support.h"

namespace {

// Loads one file in the constructor and keeps what the host returned. The object owns both blocks
// and frees them in its destructor, so it is handed on by reference, as ExpectRgb takes it.
struct TPicture {
  int Result = 1;
  BITMAPINFOHEADER* Header = nullptr;
  uint8_t* Bits = nullptr;
  explicit TPicture(const std::string& file) {
    // The folder is scanned anew for each picture, so no load depends on a registry left by an
    // earlier one.
    TSpiRegistry registry;
    ScanSpiFolder(registry, PIKRA_BIN_DIR);
    Result = LoadPictureWithPlugins(registry, file, Header, Bits, {});
  }
  ~TPicture() {
    GlobalFreeV(Header);
    GlobalFreeV(Bits);
  }
  // Row 0 is the top row. In a 24-bit picture the three bytes at the address are blue, green, red;
  // in an 8-bit one the byte is the colour table index.
  const uint8_t* Pixel(int x, int y) const { return BmpPixelAddress(Header, Bits, x, y); }
  // Reads through Header, so Result has to be checked before this is called.
  const RGBQUAD& Entry(int i) const { return BmpColorTable(Header)[i]; }
};

// A sample value that differs from pixel to pixel and channel to channel.
uint8_t Sample(int x, int y, int channel) { return static_cast<uint8_t>(x * 37 + y * 101 + channel * 53); }

// The defaults describe an uncompressed 5 × 3 grey picture of 8 bits in strips, and a test names
// just the fields that differ. Designated initialisers must follow the order of declaration here.
struct TTiffLayout {
  int Width = 5, Height = 3;
  uint16_t BitsPerSample = 8, Samples = 1, Photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t Compression = COMPRESSION_NONE;
  bool Tiled = false;
};

// Writes a TIFF whose rows are given packed as the layout says (row r = rows[r]); fewer rows than
// the height leave the rest of the file without data.
void WriteTiff(const std::string& path, const TTiffLayout& layout, const std::vector<std::vector<uint8_t>>& rows,
               const std::vector<uint16_t>& colormap = {}) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  // A failed ASSERT leaves WriteTiff but not the test that called it, which then goes on to load a
  // file that was not written.
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.Width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.Height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.BitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.Samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
  // The samples of a pixel lie side by side, the order in which RgbRows builds its rows.
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
  // The fourth sample has to be declared as extra. Unassociated alpha means that the colour
  // samples are not multiplied by it, so they can be compared unchanged.
  if (layout.Samples == 4) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (!colormap.empty()) {
    // The map is one run of reds, then greens, then blues. With 4 bits it has 48 values, so n is
    // 16 and the runs start at 0, 16 and 32. libtiff takes 1 << BitsPerSample values from each,
    // which is why that field is set earlier.
    size_t n = colormap.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + n, colormap.data() + 2 * n);
  }
  if (layout.Tiled) {
    // TIFF wants tile sides that are multiples of 16.
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    size_t rowBytes = rows[0].size();
    for (int ty = 0; ty < layout.Height; ty += 16) {
      for (int tx = 0; tx < layout.Width; tx += 16) {
        // Pixels are copied as whole bytes, so a tiled layout needs at least 8 bits per pixel and
        // a row for each line of the height. For 40 RGB pixels, 120 / 40 gives 3 bytes.
        size_t pixelBytes = rowBytes / layout.Width;
        // Each tile is written at full size. A 40 × 20 picture takes 3 × 2 tiles, and the parts
        // beyond its right and lower edges stay zero.
        std::vector<uint8_t> tile(16 * 16 * pixelBytes, 0);
        for (int y = ty; y < std::min(ty + 16, layout.Height); ++y) {
          for (int x = tx; x < std::min(tx + 16, layout.Width); ++x) {
            // Pixel (33, 17) belongs to the tile at (32, 16), where it is pixel (1, 1) and starts
            // at byte (1 · 16 + 1) · 3 = 51.
            std::copy_n(rows[y].data() + x * pixelBytes, pixelBytes, tile.data() + ((y - ty) * 16 + (x - tx)) * pixelBytes);
          }
        }
        TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
      }
    }
  } else {
    // The loop runs over the rows given, not over Height, which lets a test claim more lines than
    // it writes. The cast is there because libtiff takes a pointer to non-const data.
    for (size_t y = 0; y < rows.size(); ++y) TIFFWriteScanline(tiff, const_cast<uint8_t*>(rows[y].data()), static_cast<uint32_t>(y), 0);
  }
  // Closing writes the directory, so the file can be read only after this.
  TIFFClose(tiff);
}

// Alpha is a constant 255, so the expected colours are the same as for three samples.
std::vector<std::vector<uint8_t>> RgbRows(int width, int height, int samples) {
  std::vector<std::vector<uint8_t>> rows(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < samples; ++c) rows[y].push_back(c == 3 ? 255 : Sample(x, y, c));
    }
  }
  return rows;
}

// Compares every pixel with Sample and stops at the first that differs. The channels are crossed
// because Sample counts red as 0 while the bitmap stores blue first.
void ExpectRgb(const TPicture& p, int width, int height) {
  ASSERT_EQ(p.Result, kLoadOk);
  ASSERT_EQ(p.Header->biBitCount, 24);
  ASSERT_EQ(p.Header->biWidth, width);
  ASSERT_EQ(p.Header->biHeight, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = p.Pixel(x, y);
      ASSERT_EQ(px[2], Sample(x, y, 0)) << x << "," << y;
      ASSERT_EQ(px[1], Sample(x, y, 1)) << x << "," << y;
      ASSERT_EQ(px[0], Sample(x, y, 2)) << x << "," << y;
    }
  }
}

class ShippedTiffPlugin : public testing::Test {
 protected:
  TTempFolder folder_;
  std::string File(const char* name) const { return folder_.Path() + "/" + name; }
};

TEST_F(ShippedTiffPlugin, ColourImagesBecome24Bits) {
  TTiffLayout rgb{.Samples = 3, .Photometric = PHOTOMETRIC_RGB};
  WriteTiff(File("rgb.tif"), rgb, RgbRows(5, 3, 3));
  ExpectRgb(TPicture(File("rgb.tif")), 5, 3);

  // Neither side is a multiple of 16, so tiles at the right and lower edges are only partly used.
  // The name also tries the extension in capitals.
  TTiffLayout tiled{.Width = 40, .Height = 20, .Samples = 3, .Photometric = PHOTOMETRIC_RGB,
                    .Compression = COMPRESSION_LZW, .Tiled = true};
  WriteTiff(File("tiled.TIFF"), tiled, RgbRows(40, 20, 3));
  ExpectRgb(TPicture(File("tiled.TIFF")), 40, 20);

  // The alpha sample has to disappear: ExpectRgb asks for 24 bits here too.
  TTiffLayout rgba{.Samples = 4, .Photometric = PHOTOMETRIC_RGB};
  WriteTiff(File("rgba.tif"), rgba, RgbRows(5, 3, 4));
  ExpectRgb(TPicture(File("rgba.tif")), 5, 3);
}

TEST_F(ShippedTiffPlugin, PaletteImagesKeepTheirIndicesAndColours) {
  for (uint16_t bits : {uint16_t{4}, uint16_t{8}}) {
    int entries = 1 << bits;
    std::vector<uint16_t> colormap(3 * entries);
    for (int i = 0; i < entries; ++i) {
      // Times 257 repeats a byte in both halves of the 16-bit value: 200 becomes 0xC8C8, and >> 8
      // gives 200 back. Red rises, green falls and blue steps by 7, so exchanged channels show up.
      colormap[i] = static_cast<uint16_t>(i * 257);
      colormap[entries + i] = static_cast<uint16_t>((entries - 1 - i) * 257);
      colormap[2 * entries + i] = static_cast<uint16_t>((i * 7 % entries) * 257);
    }
    std::vector<std::vector<uint8_t>> rows(3);
    auto index = [entries](int x, int y) { return (x * 3 + y * 5) % entries; };
    for (int y = 0; y < 3; ++y) {
      // The step is the number of pixels in a byte: two at 4 bits, one at 8. The width is even, so
      // x + 1 stays inside the row.
      for (int x = 0; x < 6; x += 8 / bits) {
        // The left pixel goes into the high half. In row 1 at 4 bits the first indices are 5 and
        // 8, which pack to 0x58.
        rows[y].push_back(static_cast<uint8_t>(bits == 8 ? index(x, y) : index(x, y) << 4 | index(x + 1, y)));
      }
    }
    WriteTiff(File("palette.tif"), {.Width = 6, .BitsPerSample = bits, .Photometric = PHOTOMETRIC_PALETTE}, rows,
              colormap);
    TPicture p(File("palette.tif"));
    ASSERT_EQ(p.Result, kLoadOk) << bits;
    ASSERT_EQ(p.Header->biBitCount, 8);
    // Indices of 4 bits are widened to 8, yet the count of used colours stays 16.
    EXPECT_EQ(p.Header->biClrUsed, static_cast<uint32_t>(entries));
    for (int i = 0; i < entries; ++i) {
      EXPECT_EQ(p.Entry(i).rgbRed, colormap[i] >> 8);
      EXPECT_EQ(p.Entry(i).rgbGreen, colormap[entries + i] >> 8);
      EXPECT_EQ(p.Entry(i).rgbBlue, colormap[2 * entries + i] >> 8);
    }
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 6; ++x) EXPECT_EQ(*p.Pixel(x, y), index(x, y)) << bits << ": " << x << "," << y;
    }
  }
}

TEST_F(ShippedTiffPlugin, GreyImagesBecome8BitsWithTheGreyRamp) {
  std::vector<std::vector<uint8_t>> grey(3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) grey[y].push_back(Sample(x, y, 0));
  }
  // The empty layout takes all defaults, which match the 5 × 3 rows above.
  WriteTiff(File("grey.tif"), {}, grey);
  TPicture p(File("grey.tif"));
  ASSERT_EQ(p.Result, kLoadOk);
  ASSERT_EQ(p.Header->biBitCount, 8);
  EXPECT_EQ(p.Entry(200).rgbRed, 200);
  EXPECT_EQ(p.Entry(200).rgbBlue, 200);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(*p.Pixel(x, y), Sample(x, y, 0));
  }

  // One bit, 0 = white: 0b10100000 in each row.
  WriteTiff(File("bilevel.tif"), {.Width = 3, .BitsPerSample = 1, .Photometric = PHOTOMETRIC_MINISWHITE},
            {{0xA0}, {0xA0}, {0xA0}});
  TPicture b(File("bilevel.tif"));
  ASSERT_EQ(b.Result, kLoadOk);
  // 0xA0 starts with the bits 1, 0, 1, and with 0 as white a set bit is black. The plug-in has to
  // turn them into the indices 0, 255, 0.
  EXPECT_EQ(*b.Pixel(0, 1), 0);
  EXPECT_EQ(*b.Pixel(1, 1), 255);
  EXPECT_EQ(*b.Pixel(2, 1), 0);
}

TEST_F(ShippedTiffPlugin, BrokenFilesAreRefused) {
  folder_.Put("text.tif", "II*\0 this is no TIFF");
  EXPECT_EQ(TPicture(File("text.tif")).Result, kLoadRefusedByPlugin);

  WriteTiff(File("whole.tif"), {.Width = 40, .Height = 20, .Samples = 3, .Photometric = PHOTOMETRIC_RGB},
            RgbRows(40, 20, 3));
  std::string whole = ReadText(File("whole.tif"));
  // The pixels alone take 40 · 20 · 3 = 2400 bytes, so the first cut keeps just the header and the
  // second ends early in the data. The third loses the end of the file, where libtiff puts the
  // directory.
  for (size_t keep : {size_t(8), size_t(100), whole.size() - 200}) {
    folder_.Put("cut.tif", whole.substr(0, keep));
    EXPECT_NE(TPicture(File("cut.tif")).Result, kLoadOk) << keep;
  }

  // A header claiming 100000 × 100000 pixels over a few bytes of data.
  WriteTiff(File("claims.tif"), {.Width = 100000, .Height = 100000, .Compression = COMPRESSION_LZW},
            std::vector<std::vector<uint8_t>>(1, std::vector<uint8_t>(100000)));
  // One row of 100000 bytes stands against 10,000,000,000 claimed, more than 32 bits can count.
  EXPECT_NE(TPicture(File("claims.tif")).Result, kLoadOk);
}

TEST(ShippedWebpPlugin, LosslessPictureLoadsExactlyAs24Bits) {
  TTempFolder folder;
  constexpr int kWidth = 7, kHeight = 4;
  std::vector<uint8_t> bgr;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The encoder wants blue, green, red, so the channels are pushed from 2 down to 0. Rows are
      // not padded: the stride is 7 · 3 = 21.
      for (int c : {2, 1, 0}) bgr.push_back(Sample(x, y, c));
    }
  }
  uint8_t* encoded = nullptr;
  size_t size = WebPEncodeLosslessBGR(bgr.data(), kWidth, kHeight, kWidth * 3, &encoded);
  ASSERT_GT(size, 0u);
  // The bytes are copied because the encoder's buffer is released on the next line.
  std::string bytes(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  std::string path = folder.Put("picture.webp", bytes);
  ExpectRgb(TPicture(path), kWidth, kHeight);

  std::string cut = folder.Put("cut.webp", bytes.substr(0, bytes.size() / 2));
  EXPECT_NE(TPicture(cut).Result, kLoadOk);
  // The RIFF and WEBP marks stand in their proper places, so a look at the signature alone would
  // accept this text.
  std::string text = folder.Put("text.webp", "RIFF....WEBPVP8 nothing");
  EXPECT_EQ(TPicture(text).Result, kLoadRefusedByPlugin);
}

}  // namespace
