/*
 * Tests JPEG reading and writing against independent references: the djpeg, cjpeg and jpegtran
 * tools where they are installed, and libjpeg called directly for CMYK. Decode and Encode wrap the
 * stream functions and check the cancel flag and the outputs on the way, so the tests themselves
 * mostly compare pixels, marker segments or error texts. Pictures are compared as 0xRRGGBB values,
 * whatever their storage. TReport records progress and can request a cancel, which drives the
 * tests of interrupted work.
 */
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "formats/jpeg_file.h"
#include "platform/global_memory.h"
#include "test_util.h"

using namespace testutil;

namespace {

const std::string kJpegDir = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/";

// Codec failures are recognised by libjpeg's message number alone, so the tests can name the JERR_
// constants.
std::string ErrorText(int code) { return "uLibJPeg Error #" + std::to_string(code); }

// Decodes; "" on success, else the exception's text (and the outputs must be empty).
std::string Decode(const std::vector<uint8_t>& bytes, TBlocks& b, int shift = 0, TProgressCallback cb = {},
                   bool* cancelled = nullptr) {
  TMemoryStream s(bytes);
  // Starts as true so that a successful decode has to clear it; if it stayed true, the check below
  // would demand empty outputs and fail.
  bool cancel = true;
  std::string error;
  try {
    // The 5 is the progress index that TReport::Progress expects to get back.
    JpegLoadFromStream(s, b.header, b.bits, shift, 5, cb, cancel);
  } catch (const EUserError& e) {
    error = e.what();
  }
  // A failed and a cancelled decode follow the same rule: neither may leave a block behind, so
  // callers can reuse the same TBlocks after a failure.
  if (!error.empty() || cancel) {
    EXPECT_EQ(b.header, nullptr);
    EXPECT_EQ(b.bits, nullptr);
  }
  if (cancelled) *cancelled = cancel;
  return error;
}

std::vector<uint8_t> Encode(const TrecPicture& pic, int quality, bool progressive = false, bool optimize = false) {
  TMemoryStream s;
  // Preset to true, so the check below fails unless the writer clears the flag.
  bool cancel = true;
  JpegSaveToStream(s, pic.pBIHeader, pic.pBits, static_cast<uint8_t>(quality), progressive, 0, {}, cancel, optimize);
  EXPECT_FALSE(cancel);
  return s.Data();
}

// The marker segments of a JPEG up to the first SOS (marker, payload), then every SOS marker.
struct TSegment {
  int marker;
  std::vector<uint8_t> data;
};
// Walks the file from just after the two-byte SOI. Segments with a length are collected, including
// tables that stand between scans; after an SOS the entropy-coded bytes are stepped over one at a
// time until the next marker.
std::vector<TSegment> Segments(const std::vector<uint8_t>& jpg) {
  std::vector<TSegment> out;
  for (size_t p = 2; p + 4 <= jpg.size();) {
    if (jpg[p] != 0xFF) {
      ++p;
      continue;
    }
    int marker = jpg[p + 1];
    // These codes have no length field: 0x00 marks a stuffed 0xFF data byte, 0xFF is fill, and
    // 0xD0 to 0xD9 are the restart markers, SOI and EOI. Reading a length here would jump to an
    // arbitrary place.
    if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD9)) {
      p += 2;
      continue;
    }
    // The length is big-endian and counts its own two bytes but not the marker. A length of 16
    // thus gives 14 payload bytes, from p + 4 up to p + 18; the end is clamped for a truncated
    // file.
    size_t length = size_t(jpg[p + 2]) << 8 | jpg[p + 3];
    out.push_back({marker, std::vector<uint8_t>(jpg.begin() + p + 4, jpg.begin() + std::min(jpg.size(), p + 2 + length))});
    p += 2 + length;
  }
  return out;
}

// Reference decoding of a CMYK or YCCK file straight through libjpeg, then the inverted-ink formula.
std::vector<uint32_t> ReferenceCmyk(const std::vector<uint8_t>& bytes, int& width, int& height) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal error, so this function is only for
  // files that are known to decode.
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), bytes.size());
  jpeg_read_header(&c, TRUE);
  // Must be set between reading the header and starting the decompression. It makes libjpeg turn
  // YCCK into CMYK as well, so both kinds reach the formula in the same form.
  c.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&c);
  width = static_cast<int>(c.output_width);
  height = static_cast<int>(c.output_height);
  std::vector<uint8_t> row(4 * c.output_width);
  std::vector<uint32_t> pixels;
  while (c.output_scanline < c.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&c, &r, 1);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &row[4 * x];
      // The stored inks are inverted, 255 meaning no ink. With K = 100, a value of 200 gives 200 +
      // 100 - 255 = 45, while 100 would give -55 and is clamped to 0.
      auto ink = [&](int v) { return uint32_t(std::max(0, v + p[3] - 255)); };
      pixels.push_back(ink(p[0]) << 16 | ink(p[1]) << 8 | ink(p[2]));
    }
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return pixels;
}

// A two-component JPEG, which no picture kind can hold.
std::vector<uint8_t> TwoComponentJpeg() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 2;
  // Has to precede jpeg_set_defaults, which derives the colour space and the components of the
  // file from it.
  c.in_color_space = JCS_UNKNOWN;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(16, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // libjpeg allocates the buffer and sets its final address and size when compression finishes, so
  // the bytes are copied only now; the buffer is then the caller's to free.
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

// Builds a binary PPM as input for cjpeg; the packed 0xRRGGBB values are split into the red,
// green, blue byte order that P6 requires.
std::vector<uint8_t> Ppm(const TrecPicture& pic) {
  auto colours = PictureColours(pic.pBIHeader, pic.pBits);
  std::string head = "P6\n" + std::to_string(colours.width) + " " + std::to_string(colours.height) + "\n255\n";
  std::vector<uint8_t> ppm(head.begin(), head.end());
  for (uint32_t c : colours.pixels) ppm.insert(ppm.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  return ppm;
}

// Collects what a progress callback receives. The callback refers back to this object, so the
// object must outlive the operation it is passed to.
struct TReport {
  std::vector<int> percents;
  std::string phase;
  bool cancelAtFirst = false;
  void Progress(int index, int percent, const std::string& p, bool& cancel) {
    EXPECT_EQ(index, 5);
    phase = p;
    percents.push_back(percent);
    if (cancelAtFirst) cancel = true;
  }
  TProgressCallback Callback() { return TProgressCallback::Of<TReport, &TReport::Progress>(*this); }
};

}  // namespace

// Every 8-bit file of the corpus decodes to what djpeg gives (the same codec, so exactly); 12-bit
// files and the PNG named .jpg fail with the codec's message code; outputs stay empty on failure.
TEST(JpegRead, CorpusMatchesDjpeg) {
  const std::map<std::string, int> failing = {{"testorig12.jpg", JERR_BAD_PRECISION},
                                              {"monkey12.jpg", JERR_BAD_PRECISION},
                                              {"test_optimize_12b.jpg", JERR_BAD_PRECISION},
                                              {"jpg-size-6x6.jpg", JERR_NO_SOI}};
  bool haveDjpeg = HaveTool("djpeg");
  if (!haveDjpeg) std::printf("djpeg missing: pixels are not compared\n");
  int decoded = 0;
  for (const char* folder : {"jpeg/libjpeg-turbo", "jpeg/mozilla", "jpeg/cmyk"}) {
    for (const auto& path : CorpusFiles(folder, ".jpg")) {
      std::string name = path.filename().string();
      SCOPED_TRACE(name);
      TBlocks b;
      std::string error = Decode(ReadFileBytes(path), b);
      auto fail = failing.find(name);
      if (fail != failing.end()) {
        EXPECT_EQ(error, ErrorText(fail->second));
        continue;
      }
      ASSERT_EQ(error, "");
      // Counted before the pixel comparison can be skipped, so the total at the end is the same
      // with and without djpeg.
      ++decoded;
      // CMYK files only have to decode here; their pixels are checked against ReferenceCmyk in a
      // test of their own.
      if (std::string(folder) == "jpeg/cmyk" || !haveDjpeg) continue;
      auto out = RunTool({"djpeg", path.string()});
      ASSERT_TRUE(out);
      auto expected = ParsePnm(*out);
      ASSERT_TRUE(expected);
      EXPECT_EQ(FirstDifference(PictureColours(b.header, b.bits), *expected), "");
    }
  }
  // A fixed count catches corpus files that go missing; it has to be changed when decodable files
  // are added or removed.
  EXPECT_EQ(decoded, 29);
}

// A part of a picture decodes to exactly djpeg's pixels of the whole picture there, for baseline,
// progressive, arithmetic and grey files and parts at the corners, inside, along the edges, of one
// pixel and reaching out of the picture; rows come top first, once each; a part outside gives none.
TEST(JpegRead, PartMatchesTheWholeDecode) {
  if (!HaveTool("djpeg")) {
    std::printf("djpeg missing: not compared\n");
    return;
  }
  TrecPicture pic = MakePicture(301, 233, 24, 0);
  TPictureGuard guard(pic);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"baseline", Encode(pic, 80)},
      {"progressive", Encode(pic, 60, true)},
      {"testorig", ReadFileBytes(kJpegDir + "libjpeg-turbo/testorig.jpg")},
      {"arithmetic", ReadFileBytes(kJpegDir + "libjpeg-turbo/testimgari.jpg")},
      {"grey", ReadFileBytes(kJpegDir + "libjpeg-turbo/testimggray.jpg")}};
  // The parts are given as left, top, right, bottom with the last two exclusive. Clipping turns
  // {-5, 17, 12, 148} into {0, 17, 12, 148}; {220, 0, 227, 5} ends exactly at the right edge of
  // testorig, which is 227 wide; {500, 10, 600, 20} misses all the pictures.
  const TRect parts[] = {{0, 0, 40, 30},     {37, 45, 150, 101}, {100, 70, 101, 71}, {190, 120, 400, 300},
                         {-5, 17, 12, 148},  {0, 0, 400, 400},   {220, 0, 227, 5},   {500, 10, 600, 20}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string path = TempFile("part.jpg");
    WriteFileBytes(path, bytes);
    const auto out = RunTool({"djpeg", "-ppm", path});
    ASSERT_TRUE(out);
    const auto whole = ParsePnm(*out);
    ASSERT_TRUE(whole);
    for (const TRect& part : parts) {
      SCOPED_TRACE(std::to_string(part.Left) + "," + std::to_string(part.Top));
      const TRect inside = ClipPart(part, whole->width, whole->height);
      TMemoryStream stream(bytes);
      bool cancel = true;
      int nextRow = inside.Top;
      JpegDecodePart(stream, part, [&](int y, const uint8_t* bgr, int width) {
        // Comparing with a counter proves the order and that no row is skipped or repeated. A
        // failing ASSERT leaves only this callback, not the test, so decoding goes on.
        ASSERT_EQ(y, nextRow++);
        ASSERT_EQ(width, inside.Right - inside.Left);
        for (int x = inside.Left; x < inside.Right; ++x, bgr += 3) {
          const uint32_t expected = whole->pixels[size_t(y) * size_t(whole->width) + size_t(x)];
          ASSERT_EQ(uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0], expected) << x << "," << y;
        }
      }, 0, {}, cancel);
      EXPECT_FALSE(cancel);
      // Proves that the last row arrived. For the part outside the picture the callback never
      // runs, so the clipped part must have equal top and bottom.
      EXPECT_EQ(nextRow, inside.Bottom);
    }
  }
}

TEST(JpegRead, GreyIsEightBitsWithIdentityTable) {
  TBlocks b;
  ASSERT_EQ(Decode(ReadFileBytes(kJpegDir + "libjpeg-turbo/testimggray.jpg"), b), "");
  EXPECT_EQ(b.header->biBitCount, 8);
  EXPECT_EQ(b.header->biClrUsed, 256u);
  EXPECT_EQ(b.header->biSize, 40u);
  EXPECT_EQ(b.header->biPlanes, 1);
  EXPECT_EQ(b.header->biSizeImage, BmpImageSize(*b.header));
  // With entry i being the grey (i, i, i), a pixel byte is its own brightness.
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = BmpColorTable(b.header)[i];
    EXPECT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i && q.rgbReserved == 0) << i;
  }
}

// CMYK and YCCK files: blue = max(0, Y + K − 255), green from M, red from C.
TEST(JpegRead, CmykAndYcckByInvertedInkFormula) {
  for (const char* name : {"jpg-cmyk-1.jpg", "jpg-cmyk-2.jpg", "ycck.jpg"}) {
    SCOPED_TRACE(name);
    auto bytes = ReadFileBytes(kJpegDir + "cmyk/" + name);
    TBlocks b;
    ASSERT_EQ(Decode(bytes, b), "");
    EXPECT_EQ(b.header->biBitCount, 24);
    TRgbImage expected;
    // ReferenceCmyk also fills in the width and height, so a wrong size shows up in the comparison
    // too.
    expected.pixels = ReferenceCmyk(bytes, expected.width, expected.height);
    EXPECT_EQ(FirstDifference(PictureColours(b.header, b.bits), expected), "");
  }
}

TEST(JpegRead, ScalingRoundsUp) {
  auto bytes = ReadFileBytes(kJpegDir + "libjpeg-turbo/testorig.jpg");
  // Each shift halves the size once more, rounding up from the full size: for shift 3, 227 / 8 =
  // 28.4 becomes 29 and 149 / 8 = 18.6 becomes 19.
  const int sizes[][2] = {{227, 149}, {114, 75}, {57, 38}, {29, 19}};
  for (int shift = 0; shift < 4; ++shift) {
    TBlocks b;
    ASSERT_EQ(Decode(bytes, b, shift), "");
    EXPECT_EQ(b.header->biWidth, sizes[shift][0]);
    EXPECT_EQ(b.header->biHeight, sizes[shift][1]);
  }
  TrecPicture pic = MakePicture(100, 60, 24, 0);
  TPictureGuard guard(pic);
  TBlocks b;
  // 100 / 8 = 12.5 and 60 / 8 = 7.5, so both sides round up here, to 13 and 8.
  ASSERT_EQ(Decode(Encode(pic, 75), b, 3), "");
  EXPECT_EQ(b.header->biWidth, 13);
  EXPECT_EQ(b.header->biHeight, 8);
}

TEST(JpegRead, TruncatedDecodesAndBadInputFails) {
  auto bytes = ReadFileBytes(kJpegDir + "libjpeg-turbo/testorig.jpg");
  // Missing image data is no error: the picture keeps its full width even when only the first 700
  // bytes are there.
  for (size_t cut : {bytes.size() / 2, bytes.size() - 2, size_t(700)}) {
    TBlocks b;
    EXPECT_EQ(Decode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), b), "") << cut;
    ASSERT_NE(b.header, nullptr);
    EXPECT_EQ(b.header->biWidth, 227);
  }
  TBlocks b;
  EXPECT_EQ(Decode({'h', 'e', 'l', 'l', 'o'}, b), ErrorText(JERR_NO_SOI));
  EXPECT_EQ(Decode({}, b), ErrorText(JERR_INPUT_EMPTY));
  // The trailing 0 is libjpeg's JCS_UNKNOWN, the colour space of a file with two components.
  EXPECT_EQ(Decode(TwoComponentJpeg(), b), "JpegLoadFromStream: Not Support Color Space:0");
  // Dimensions far beyond what the bytes present could carry.
  auto huge = bytes;
  for (size_t p = 2; p + 9 < huge.size(); ++p)
    if (huge[p] == 0xFF && huge[p + 1] == 0xC0) {
      // In an SOF0 segment the marker, length and precision take five bytes, then come height and
      // width, two bytes each. Both become 0xFFF0 = 65520, above the 65500 that libjpeg allows for
      // a side.
      huge[p + 5] = huge[p + 7] = 0xFF;
      huge[p + 6] = huge[p + 8] = 0xF0;
      break;
    }
  EXPECT_EQ(Decode(std::vector<uint8_t>(huge.begin(), huge.begin() + 2000), b), ErrorText(JERR_IMAGE_TOO_BIG));
}

// The bytes equal cjpeg's for the same pixels and quality (baseline forced), progressive and with
// optimised Huffman tables too.
TEST(JpegWrite, SameBytesAsCjpeg) {
  if (!HaveTool("cjpeg")) {
    std::printf("cjpeg missing: not compared\n");
    return;
  }
  // Neither 61 nor 37 is a multiple of 8, so the padding of the partial blocks at the right and
  // bottom edges has to agree with cjpeg as well.
  TrecPicture pic = MakePicture(61, 37, 24, 0);
  TPictureGuard guard(pic);
  std::string ppm = TempFile("pic.ppm");
  WriteFileBytes(ppm, Ppm(pic));
  for (int quality : {10, 80, 100}) {
    for (bool progressive : {false, true}) {
      for (bool optimize : {false, true}) {
        SCOPED_TRACE(std::to_string(quality) + (progressive ? " progressive" : "") + (optimize ? " optimised" : ""));
        // The -baseline switch limits quantisation entries to 255. That matters at quality 10,
        // where the standard tables are multiplied by 5.
        std::vector<std::string> args = {"cjpeg", "-quality", std::to_string(quality), "-baseline"};
        if (progressive) args.push_back("-progressive");
        if (optimize) args.push_back("-optimize");
        args.push_back(ppm);
        auto expected = RunTool(args);
        ASSERT_TRUE(expected);
        EXPECT_EQ(Encode(pic, quality, progressive, optimize), *expected);
      }
    }
  }
}

// Optimised tables: no more bytes than jpegtran's optimisation of the plain file, and the pixels
// djpeg decodes are those of the plain file.
TEST(JpegWrite, OptimisedCodingIsSmallerWithTheSamePixels) {
  if (!HaveTool("jpegtran") || !HaveTool("djpeg")) {
    std::printf("jpegtran or djpeg missing: not compared\n");
    return;
  }
  TrecPicture pic = MakePicture(150, 97, 24, 0);
  TPictureGuard guard(pic);
  for (int quality : {30, 95}) {
    SCOPED_TRACE(quality);
    const std::string plain = TempFile("plain.jpg"), optimised = TempFile("optimised.jpg");
    WriteFileBytes(plain, Encode(pic, quality));
    WriteFileBytes(optimised, Encode(pic, quality, false, true));
    // Dropping the extra markers keeps the size comparison to the coding itself.
    auto jpegtran = RunTool({"jpegtran", "-optimize", "-copy", "none", plain});
    ASSERT_TRUE(jpegtran);
    EXPECT_LE(ReadFileBytes(optimised).size(), jpegtran->size());
    EXPECT_LT(ReadFileBytes(optimised).size(), ReadFileBytes(plain).size());
    EXPECT_EQ(RunTool({"djpeg", optimised}), RunTool({"djpeg", plain}));
  }
}

// JFIF 1.01 with density 1 : 1 and no unit, SOF0 or SOF2, the 10 scans of the simple progression,
// quantisation tables of ones at quality 100 and limited to 255 at quality 10.
TEST(JpegWrite, MarkersAndTables) {
  TrecPicture pic = MakePicture(40, 24, 24, 0);
  TPictureGuard guard(pic);
  for (bool progressive : {false, true}) {
    auto segments = Segments(Encode(pic, 100, progressive));
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments[0].marker, 0xE0);
    // After the name come version 1.01, unit 0, two densities of 1 and an empty 0 x 0 thumbnail.
    EXPECT_EQ(segments[0].data, (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    int scans = 0, sof = 0;
    for (const auto& s : segments) {
      scans += s.marker == 0xDA;
      if (s.marker == 0xC0 || s.marker == 0xC2) sof = s.marker;
      if (s.marker != 0xDB) continue;
      // One DQT segment may hold several tables, each a byte for precision and number followed by
      // 64 one-byte entries, hence the step of 65. Quality 100 scales the entries to 0, which
      // libjpeg raises to 1.
      for (size_t i = 0; i < s.data.size(); i += 65)
        for (int k = 1; k <= 64; ++k) EXPECT_EQ(s.data[i + k], 1);
    }
    EXPECT_EQ(sof, progressive ? 0xC2 : 0xC0);
    EXPECT_EQ(scans, progressive ? 10 : 1);
  }
  // Quality 10: the standard luminance table (first entries in zigzag order) times 5, limited to 255.
  for (const auto& s : Segments(Encode(pic, 10)))
    if (s.marker == 0xDB) {
      EXPECT_EQ(s.data[0] >> 4, 0);
      // Quality 10 scales by 5000 / 10 = 500 percent, so the standard entries 16, 11, 12, 14, 12
      // become 80, 55, 60, 70, 60.
      EXPECT_EQ(std::vector<uint8_t>(s.data.begin() + 1, s.data.begin() + 6), (std::vector<uint8_t>{80, 55, 60, 70, 60}));
      for (size_t k = 1; k <= 64; ++k) EXPECT_LE(s.data[k], 255);
      // Only the first table is the luminance one; chrominance would start with other values.
      break;
    }
}

TEST(JpegWrite, RefusesOtherDepthsAndEmptySizes) {
  TrecPicture pal = MakePicture(4, 4, 8, 16);
  TPictureGuard guard(pal);
  TMemoryStream s;
  bool cancel;
  try {
    JpegSaveToStream(s, pal.pBIHeader, pal.pBits, 80, false, 0, {}, cancel);
    ADD_FAILURE();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "JpegSaveToStream: biBitCount <> 24");
  }
  // GPTR zeroes the block, so biWidth stays 0. The depth is set to 24 to get past the depth check
  // and reach the size check.
  TGlobalBlock header(sizeof(BITMAPINFOHEADER), GPTR);
  header.as<BITMAPINFOHEADER>()->biBitCount = 24;
  header.as<BITMAPINFOHEADER>()->biHeight = 5;
  uint8_t pixel[4] = {};
  try {
    JpegSaveToStream(s, header.as<BITMAPINFOHEADER>(), pixel, 80, false, 0, {}, cancel);
    ADD_FAILURE();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "JpegSaveToStream: (Width = 0) or (Height = 0)");
  }
  // Both refusals must come before the first byte is written.
  EXPECT_EQ(s.Size(), 0);
}

// Progress starts with 0 % and rises; a cancel at the first report stops both directions and a
// cancelled decode leaves nothing.
TEST(JpegProgress, ReportsRiseAndCancelStops) {
  TrecPicture pic = MakePicture(2000, 1500, 24, 0);
  TPictureGuard guard(pic);
  TReport report;
  TMemoryStream s;
  bool cancel = true;
  JpegSaveToStream(s, pic.pBIHeader, pic.pBits, 90, true, 5, report.Callback(), cancel);
  EXPECT_FALSE(cancel);
  ASSERT_FALSE(report.percents.empty());
  EXPECT_EQ(report.percents[0], 0);
  EXPECT_EQ(report.phase, "JPEG 圧縮中");
  // Strictly greater, so no percentage may be reported twice, even across the passes of a
  // progressive file.
  for (size_t i = 1; i < report.percents.size(); ++i) EXPECT_GT(report.percents[i], report.percents[i - 1]);
  EXPECT_LE(report.percents.back(), 100);

  TReport decodeReport;
  TBlocks b;
  EXPECT_EQ(Decode(s.Data(), b, 0, decodeReport.Callback()), "");
  EXPECT_EQ(decodeReport.percents.at(0), 0);
  EXPECT_EQ(decodeReport.phase, "JPEG 展開中");

  TReport stop;
  stop.cancelAtFirst = true;
  TMemoryStream partial;
  JpegSaveToStream(partial, pic.pBIHeader, pic.pBits, 90, false, 5, stop.Callback(), cancel);
  EXPECT_TRUE(cancel);
  // Exactly one report shows that the writer stopped at once and did not call back after the
  // cancel.
  EXPECT_EQ(stop.percents, std::vector<int>{0});
  for (const char* file : {"libjpeg-turbo/testorig.jpg", "cmyk/jpg-cmyk-2.jpg"}) {
    TReport stopDecode;
    stopDecode.cancelAtFirst = true;
    TBlocks none;
    bool cancelled = false;
    // A cancel is not an error: no exception is thrown, and Decode itself checks that the outputs
    // are empty. The two files cover an ordinary and a CMYK picture.
    EXPECT_EQ(Decode(ReadFileBytes(kJpegDir + file), none, 0, stopDecode.Callback(), &cancelled), "");
    EXPECT_TRUE(cancelled);
  }
}

namespace {

// Accepts no bytes, like a full disk; the writer has to turn the short count into an EStreamError.
class TFullStream : public TMemoryStream {
 public:
  size_t Write(const void*, size_t) override { return 0; }
};

}  // namespace

TEST(JpegWrite, StreamErrorsAndFileForm) {
  TrecPicture pic = MakePicture(300, 300, 24, 0);
  TPictureGuard guard(pic);
  TFullStream full;
  bool cancel;
  EXPECT_THROW(JpegSaveToStream(full, pic.pBIHeader, pic.pBits, 80, false, 0, {}, cancel), EStreamError);

  std::string path = TempFile("keep.jpg");
  WriteFileBytes(path, {'o', 'l', 'd'});
  TReport stop;
  stop.cancelAtFirst = true;
  WriteJpegFile(path, pic.pBIHeader, pic.pBits, 80, false, 5, stop.Callback(), cancel);
  EXPECT_TRUE(cancel);
  // A cancelled write must leave the earlier file as it was, so the target may not be truncated
  // before the new data is complete.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  WriteJpegFile(path, pic.pBIHeader, pic.pBits, 80, false, 0, {}, cancel);
  TBlocks b;
  ReadJpegFile(path, b.header, b.bits, 0, 0, {}, cancel);
  EXPECT_EQ(b.header->biWidth, 300);
  if (HaveTool("djpeg")) {
    auto out = RunTool({"djpeg", path});
    ASSERT_TRUE(out);
    auto decoded = ParsePnm(*out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 300);
    EXPECT_EQ(decoded->height, 300);
  }
  // Counts names that begin with keep.jpg, so a temporary file left beside the target under such a
  // name would raise the count above 1.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    files += entry.path().filename().string().rfind("keep.jpg", 0) == 0;
  EXPECT_EQ(files, 1);
}
