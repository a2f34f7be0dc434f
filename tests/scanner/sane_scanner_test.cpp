// Scans of the library's virtual device through the scanning helper, compared with the library's own
// front end; the assembly of what a device sends into a packed DIB.
#include "scanner/scan_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/sane_test_config.h"
#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"
#include "scanner/scan_dib.h"

namespace {

// The defaulted comparison lets EXPECT_EQ compare single pixels and std::vector compare whole
// pictures in one expression.
struct TRgb {
  uint8_t r, g, b;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// A decoded picture: width, height and top-down pixels.
struct TImage {
  int width = 0, height = 0;
  std::vector<TRgb> pixels;
  // Rows follow one another from the top, so pixel (2, 7) of a picture 157 wide is element 7 * 157
  // + 2 = 1101. Nothing checks the range; callers test the size first or pass coordinates they
  // know to be inside.
  TRgb At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Reads the packed DIB directly (1, 8 and 24 bits), independent of the picture code.
TImage DecodeDib(const void* block) {
  // The block must hold the header, a full colour table for its depth and then bottom-up rows,
  // with nothing between them. The size is taken from biWidth and biHeight as they stand, so a
  // positive height is expected.
  auto* h = static_cast<const BITMAPINFOHEADER*>(block);
  TImage image{h->biWidth, h->biHeight, {}};
  const RGBQUAD* table = BmpColorTable(h);
  // A table has 2 entries (8 bytes) at 1 bit and 256 entries (1024 bytes) at 8 bits, and there is
  // none at 24 bits. The number of colours in use is not looked at, so a shortened table would
  // shift every pixel.
  size_t tableSize = h->biBitCount <= 8 ? sizeof(RGBQUAD) << h->biBitCount : 0;
  const uint8_t* bits = static_cast<const uint8_t*>(block) + sizeof(BITMAPINFOHEADER) + tableSize;
  // DIB rows are padded to whole 32-bit words: 157 pixels of 24 bits are 3768 bits, (3768 + 31) /
  // 32 = 118 words, hence 472 bytes for 471 bytes of pixels.
  size_t stride = ((size_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
  for (int y = 0; y < image.height; ++y) {
    // The last row stored is the top of the picture, so reading from the end gives the top-down
    // order that TImage promises.
    const uint8_t* row = bits + size_t(image.height - 1 - y) * stride;
    for (int x = 0; x < image.width; ++x) {
      if (h->biBitCount == 24) {
        // A 24-bit DIB stores blue, green, red; the order is turned round here.
        image.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      // At 1 bit the leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted right by 7
      // - 2 = 5. Both depths then go through the table, so the comparison covers the table's
      // colours as well as the indices.
      int index = h->biBitCount == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1;
      image.pixels.push_back({table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue});
    }
  }
  return image;
}

// The same scan taken by the library's own command-line front end, as PNM (P4, P5 or P6 with
// 8-bit samples); an empty image when the front end is not installed. The front end is killed when
// it has not ended after a while: the virtual device can leave it hanging in its exit, after the
// picture was written.
TImage ScanimageReference(const std::string& arguments) {
  // popen hands the line to a shell, so values with spaces, such as Color pattern, must arrive
  // already quoted in the arguments.
  std::string command = "timeout -s KILL 10 scanimage -d test:0 --format=pnm " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string data;
  char buffer[65536];
  // The count is passed to append because the samples are binary and may contain zero bytes.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) data.append(buffer, n);
  pclose(pipe);
  TImage image;
  if (data.size() < 2 || data[0] != 'P') return image;
  char kind = data[1];
  size_t pos = 2;
  // Reads the next decimal number of the PNM header, skipping white space and # comments before
  // it. std::stoi reports how many characters it used, counted from the start of the substring,
  // which is why that is added to pos.
  auto number = [&] {
    while (pos < data.size() && (isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
      if (data[pos] == '#') pos = data.find('\n', pos);
      ++pos;
    }
    size_t end = pos;
    int value = std::stoi(data.substr(pos), &end);
    pos += end;
    return value;
  };
  image.width = number();
  image.height = number();
  // P5 and P6 have a third number, the largest sample value, which must be passed over; P4 has
  // none, and reading one there would eat into the picture.
  if (kind != '4') number();
  // Exactly one white-space character separates header and samples. Skipping more would lose
  // leading samples whose value happens to be that of a space or line feed.
  ++pos;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + pos;
  // PNM rows are not padded to words as DIB rows are: 157 pixels take 20 bytes in P4, 157 in P5
  // and 471 in P6.
  size_t rowBytes = kind == '4' ? (size_t(image.width) + 7) / 8 : size_t(image.width) * (kind == '6' ? 3 : 1);
  // Output that was cut short gives an empty image, so the caller's size comparison fails instead
  // of samples being read past the end.
  if (data.size() - pos < rowBytes * image.height) return {};
  for (int y = 0; y < image.height; ++y, p += rowBytes)
    for (int x = 0; x < image.width; ++x) {
      if (kind == '6') image.pixels.push_back({p[3 * x], p[3 * x + 1], p[3 * x + 2]});
      else if (kind == '5') image.pixels.push_back({p[x], p[x], p[x]});
      else {
        uint8_t v = (p[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;  // PBM: 1 is black
        image.pixels.push_back({v, v, v});
      }
    }
  return image;
}

// Each session starts a helper of its own, in which the virtual device has the configuration's
// defaults.
std::unique_ptr<TScanSession> OpenFresh(const char* name = "test:0") { return std::make_unique<TScanSession>(name); }

// Runs a scan to its end, since nobody sets this cancel flag. The caller owns the returned block
// and frees it with GlobalFreeV; an EScanError passes through.
void* Scan(TScanSession& session) {
  std::atomic<bool> cancel{false};
  return session.Acquire(cancel);
}

class SaneScannerTest : public ::testing::Test {
 protected:
  TWatchdog watchdog_{120, "a scan of the virtual device"};
};

TEST_F(SaneScannerTest, ListsOnlyTheVirtualDevicesOfTheTestConfiguration) {
  ASSERT_TRUE(ScanHelperStarts());
  std::vector<TScanDevice> devices = ScanDeviceList();
  // The size is asserted, not just expected, because the lines below index the list.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  EXPECT_EQ(devices[1].name, "test:1");
  EXPECT_EQ(devices[0].vendor, "Noname");
  EXPECT_EQ(devices[0].model, "frontend-tester");
  EXPECT_EQ(devices[0].type, "virtual device");
}

TEST_F(SaneScannerTest, ColourPatternHasTheBackendsSizeAndColours) {
  auto session = OpenFresh();
  session->SetOption("mode", "Color");
  session->SetOption("test-picture", "Color pattern");
  void* dib = Scan(*session);
  ASSERT_NE(dib, nullptr);
  auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  EXPECT_EQ(h->biBitCount, 24);
  // 50 dots per inch / 0.0254 m = 1968.5 dots per metre, rounded up.
  EXPECT_EQ(h->biXPelsPerMeter, 1969);  // 50 dpi
  TImage image = DecodeDib(dib);
  // 80 x 100 mm at 50 dpi; stripes of red, green and blue squares on a black ground in a grey grid.
  EXPECT_EQ(image.width, 157);
  // Partial pixels are cut off, not rounded: 100 mm at 50 dpi is 196.85 rows, and 80 mm is 157.48
  // columns.
  EXPECT_EQ(image.height, 196);
  EXPECT_EQ(image.At(0, 0), (TRgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(image.At(2, 2), (TRgb{0, 0, 0}));
  // The three samples lie ten rows apart, one square each. Together they would show a picture
  // delivered upside down as well as swapped red and blue.
  EXPECT_EQ(image.At(2, 7), (TRgb{0xFF, 0, 0}));
  EXPECT_EQ(image.At(2, 17), (TRgb{0, 0xFF, 0}));
  EXPECT_EQ(image.At(2, 27), (TRgb{0, 0, 0xFF}));
  GlobalFreeV(dib);
}

// Each scan compared pixel by pixel with the library's own front end scanning the same way.
struct TScanCase {
  const char* label;
  // Applied in this order to the session and, from the same list, turned into the front end's
  // arguments, so both sides scan alike.
  std::vector<std::pair<const char*, const char*>> options;
  int bitCount;
};

TEST_F(SaneScannerTest, ScansMatchTheLibrarysFrontEnd) {
  // Besides the depths, the cases vary how the data arrives: three separate colour frames in the
  // order GBR, a hand scanner, and reads of 1000 bytes, which split the 471-byte colour rows (two
  // rows and 58 bytes).
  const TScanCase cases[] = {
      {"colour", {{"mode", "Color"}, {"test-picture", "Color pattern"}}, 24},
      {"three-pass colour", {{"mode", "Color"}, {"three-pass", "1"}, {"three-pass-order", "GBR"}, {"test-picture", "Color pattern"}}, 24},
      {"grey grid", {{"mode", "Gray"}, {"test-picture", "Grid"}}, 8},
      {"line-art grid", {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}}, 1},
      {"hand scanner", {{"mode", "Gray"}, {"hand-scanner", "1"}, {"test-picture", "Grid"}}, 8},
      {"reads in small pieces", {{"mode", "Color"}, {"read-limit", "1"}, {"read-limit-size", "1000"}, {"test-picture", "Grid"}}, 24},
  };
  for (const TScanCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string arguments;
    // A new session for each case keeps the options of one case out of the next.
    auto fresh = OpenFresh();
    TScanSession& session = *fresh;
    for (auto [name, value] : c.options) {
      session.SetOption(name, value);
      std::string v = value;
      // The value 1 stands for a switch and becomes, for example, --three-pass=yes. Depth is the
      // exception, being a number, and gives --depth '1'. Other values are quoted for the shell.
      arguments += std::string(" --") + name + (v == "1" && std::string(name) != "depth" ? "=yes" : " '" + v + "'");
    }
    void* dib = Scan(session);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount, c.bitCount);
    TImage ours = DecodeDib(dib);
    GlobalFreeV(dib);
    // Checked after our own scan, so its depth is still tested for the first case on a machine
    // without the front end. The skip leaves the whole test, not just this case.
    if (system("command -v scanimage >/dev/null") != 0) GTEST_SKIP() << "scanimage is not installed";
    TImage reference = ScanimageReference(arguments);
    ASSERT_EQ(ours.width, reference.width);
    ASSERT_EQ(ours.height, reference.height);
    EXPECT_TRUE(ours.pixels == reference.pixels);
  }
}

TEST_F(SaneScannerTest, DepthsOtherThanEightBecomeDibDepths) {
  auto session = OpenFresh();
  session->SetOption("mode", "Color");
  // One bit per colour channel still needs a 24-bit DIB, as that is the depth that keeps the three
  // channels apart.
  session->SetOption("depth", "1");
  session->SetOption("test-picture", "Color pattern");
  void* dib = Scan(*session);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount, 24);
  GlobalFreeV(dib);

  // The same session goes on after a scan, so this also checks that options can be changed between
  // scans.
  session->SetOption("mode", "Gray");
  session->SetOption("depth", "16");
  session->SetOption("test-picture", "Solid white");
  dib = Scan(*session);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount, 8);
  TImage image = DecodeDib(dib);
  GlobalFreeV(dib);
  EXPECT_EQ(image.width, 157);
  EXPECT_EQ(image.At(0, 0), (TRgb{255, 255, 255}));
  // The last pixel of the 157 x 196 picture; with (0, 0) it covers both ends of the data.
  EXPECT_EQ(image.At(156, 195), (TRgb{255, 255, 255}));
}

TEST_F(SaneScannerTest, SettingsOfferModeResolutionAndAreaAndApplyThem) {
  auto fresh = OpenFresh();
  TScanSession& session = *fresh;
  TScanSettings settings = session.Settings();
  EXPECT_EQ(settings.modes, (std::vector<std::string>{"Gray", "Color"}));
  EXPECT_EQ(settings.mode, "Gray");
  ASSERT_TRUE(settings.resolution.present);
  EXPECT_EQ(settings.resolution.value, 50);
  EXPECT_EQ(settings.resolution.min, 1);
  EXPECT_EQ(settings.resolution.max, 1200);
  ASSERT_TRUE(settings.area[3].present);
  EXPECT_FALSE(settings.areaInPixels);
  EXPECT_EQ(settings.area[2].value, 80);
  EXPECT_EQ(settings.area[3].max, 200);

  settings.mode = "Color";
  settings.resolution.value = 100;
  // The area is left, top, right, bottom in millimetres: 10 to 30 across and 20 to 50 down leave
  // 20 x 30 mm.
  settings.area[0].value = 10;
  settings.area[1].value = 20;
  settings.area[2].value = 30;
  settings.area[3].value = 50;
  session.Apply(settings);
  EXPECT_EQ(session.Settings().mode, "Color");
  void* dib = Scan(session);
  ASSERT_NE(dib, nullptr);
  auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  // 20 x 30 mm at 100 dpi.
  EXPECT_EQ(h->biWidth, 78);
  // 30 mm at 100 dpi is 118.1 rows and 20 mm is 78.7 columns, again cut off to whole pixels.
  EXPECT_EQ(h->biHeight, 118);
  EXPECT_EQ(h->biBitCount, 24);
  GlobalFreeV(dib);
}

TEST_F(SaneScannerTest, CancelMidwayDeliversNothingAndTheDeviceScansAgain) {
  auto fresh = OpenFresh();
  TScanSession& session = *fresh;
  session.SetOption("read-limit", "1");
  // In the default grey mode a row is 157 bytes, one per pixel, so progress moves in small steps
  // and the cancel falls well inside the 196 rows.
  session.SetOption("read-limit-size", "157");  // one row a read
  std::atomic<bool> cancel{false};
  int last = -1;
  void* dib = session.Acquire(cancel, [&](int percent) {
    last = percent;
    if (percent >= 20) cancel = true;
  });
  EXPECT_EQ(dib, nullptr);
  EXPECT_GE(last, 20);
  // Bounded on both sides: the scan got as far as the request and was stopped before its end.
  EXPECT_LT(last, 100);
  // Scan brings a flag of its own, so the request above does not carry over; the full height shows
  // that nothing of the broken-off scan is left.
  dib = Scan(session);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biHeight, 196);
  GlobalFreeV(dib);
}

TEST_F(SaneScannerTest, FailuresRaiseTextsForTheUser) {
  try {
    TScanSession session("test:9");
    FAIL() << "opened";
  } catch (const EScanError& e) {
    EXPECT_STREQ(e.what(), "スキャナー「test:9」を開けません: Invalid argument");
  }
  auto fresh = OpenFresh();
  // The session must survive a refused option, as the steps below go on using it.
  EXPECT_THROW(fresh->SetOption("no-such-option", "1"), EScanError);
  try {
    fresh->SetOption("mode", "Lineart");  // not one of its modes
    FAIL() << "set";
  } catch (const EScanError& e) {
    // The text names the option by its title, Scan mode, not by the name mode under which it was
    // set.
    EXPECT_STREQ(e.what(), "スキャナーの設定「Scan mode」を変えられません: Invalid argument");
  }
  // Makes the device's reads return this status, so the failure comes during the scan and not
  // while it is being set up.
  fresh->SetOption("read-return-value", "SANE_STATUS_JAMMED");
  try {
    Scan(*fresh);
    FAIL() << "scanned";
  } catch (const EScanError& e) {
    EXPECT_STREQ(e.what(), "スキャン中にエラーが起きました: Document feeder jammed");
  }
}

// Frames the builder is handed directly: what no virtual device sends.
SANE_Parameters Params(SANE_Frame format, int depth, int ppl, int lines, int bpl) {
  // The library's struct has an order of its own: format, last frame, bytes per line, pixels per
  // line, lines, depth. Every frame made here is marked as the last one.
  return SANE_Parameters{format, SANE_TRUE, bpl, ppl, lines, depth};
}

TEST(ScanDibBuilderTest, SixteenBitSamplesRoundToEightBits) {
  TScanDibBuilder builder;
  builder.BeginFrame(Params(SANE_FRAME_GRAY, 16, 4, 1, 8));
  const uint16_t samples[4] = {0, 128, 32896, 65535};  // 128/65535·255 = 0.498, 32896 → 128.0
  builder.Append(reinterpret_cast<const uint8_t*>(samples), sizeof samples);
  void* dib = builder.Finish();
  // Skips the 40-byte header and the 256-entry grey table. The single row of four pixels fills a
  // word, so there is no padding to step over.
  const uint8_t* bits = static_cast<const uint8_t*>(dib) + 40 + 1024;
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t>{0, 0, 128, 255}));
  GlobalFreeV(dib);
}

TEST(ScanDibBuilderTest, EarlyEndKeepsTheRowsAndExtraRowsAreDropped) {
  const uint8_t rows[4][4] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}};  // padded
  for (int lines : {3, 5}) {  // four rows arrive
    SCOPED_TRACE(lines);
    TScanDibBuilder builder;
    builder.BeginFrame(Params(SANE_FRAME_GRAY, 8, 3, lines, 4));
    // The first piece ends inside row one and the second carries on from there, so the builder has
    // to remember its place within a row.
    builder.Append(&rows[0][0], 2);  // pieces that split rows
    builder.Append(&rows[0][2], sizeof rows - 2);
    // Three announced rows are complete and the fourth is surplus; of five announced, four have
    // come, 4 / 5 = 80 %.
    EXPECT_EQ(builder.Percent(), lines == 3 ? 100 : 80);
    void* dib = builder.Finish();
    TImage image = DecodeDib(dib);
    GlobalFreeV(dib);
    // The height follows what arrived: 3 when three were announced, 4 when five were.
    ASSERT_EQ(image.height, std::min(lines, 4));
    EXPECT_EQ(image.At(0, 0).r, 1);
    EXPECT_EQ(image.At(2, 2).r, 3);
  }
}

TEST(ScanDibBuilderTest, RefusesWhatIsNoPicture) {
  const SANE_Parameters bad[] = {
      Params(SANE_FRAME_GRAY, 4, 10, 10, 5),              // depth 4
      Params(SANE_FRAME_RGB, 8, 10, 10, 29),              // rows shorter than their pixels
      Params(SANE_FRAME_GRAY, 8, 0, 10, 0),               // no width
      Params(SANE_Frame(7), 8, 10, 10, 10),               // unknown format
      Params(SANE_FRAME_RGB, 8, 1 << 20, 1 << 20, 3 << 20),  // larger than a scan may be
  };
  for (const SANE_Parameters& p : bad) {
    // A new builder for each case, so a refusal cannot be the result of an earlier one.
    TScanDibBuilder builder;
    EXPECT_THROW(builder.BeginFrame(p), EScanError);
  }
  TScanDibBuilder empty;
  // A line count of -1 is how the library says that the height is not known in advance. No rows
  // are appended, so Finish has nothing to make a picture of and must throw.
  empty.BeginFrame(Params(SANE_FRAME_GRAY, 8, 4, -1, 4));
  EXPECT_EQ(empty.Percent(), -1);  // height unknown
  EXPECT_THROW(empty.Finish(), EScanError);
}

}  // namespace
