// How pikra-cli reads pictures: turned upright by their EXIF orientation unless --no-auto-orient,
// their transparency kept with --keep-alpha and otherwise dropped with one note on stderr, and
// files whose names lie read by their content. Written files are read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_run.h"
#include "common/temp_folder.h"

namespace {

const std::string kPhoto = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg";  // 227 × 149

// Reads in binary mode so no byte is translated. A file that can't be opened gives an empty vector
// rather than an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // CLI run that follows finds the whole file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The JPEG with an EXIF segment (big-endian, one entry: the orientation) after its start marker.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation) {
  // The length field, 34, counts itself (2), the Exif signature (6), the TIFF header (8), the
  // entry count (2), one entry (12) and the next-directory offset (4), but not the two marker
  // bytes. The segment is thus 36 bytes long, and adding an entry means raising the length by 12.
  const std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                        0,    1,    1, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0, 0, 0,
                                        0,    0};
  // Offset 2 skips the two-byte start marker, so the input must hold at least those two bytes.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

struct TRgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGBA, top row first
};

// Returns false if the header or the pixels can't be read. A file without an alpha channel comes
// back with opacity 255 throughout, which the dropped-transparency checks rely on.
bool ReadRgba(const std::string& path, TRgba& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  picture.width = int(image.width);
  picture.height = int(image.height);
  // PNG_IMAGE_SIZE depends on the format, so the format must be set first. A 6 × 4 picture takes
  // 96 bytes.
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
}

// A row stride of 0 means tightly packed rows, so pixels must hold width × height × 4 bytes.
bool WriteRgba(const std::string& path, const TRgba& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

class CliLoadOptions : public ::testing::Test {
 protected:
  TCliResult Run(const std::vector<std::string>& args) { return RunCli(args, config_.Path()); }
  TTempFolder dir_, config_;
};

TEST_F(CliLoadOptions, AnExifOrientationTurnsThePictureUnlessTurnedOff) {
  struct TCase {
    int orientation;
    // Orientation 3 is a half turn and keeps the size; 6 and 8 are quarter turns and swap width
    // and height.
    const char* size;
  } cases[] = {{1, "width=227 height=149"}, {3, "width=227 height=149"}, {6, "width=149 height=227"},
               {8, "width=149 height=227"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string photo = dir_.Path() + "/photo.jpg";
    WriteBytes(photo, WithOrientation(ReadBytes(kPhoto), c.orientation));
    // rfind with position 0 can only match at the start, so this tests a prefix and ignores
    // whatever info prints after the size.
    EXPECT_EQ(Run({"info", photo}).out.rfind(c.size, 0), 0u);
    EXPECT_EQ(Run({"info", "--no-auto-orient", photo}).out.rfind("width=227 height=149", 0), 0u);
    // What is written is upright and carries no orientation of its own.
    const std::string out = dir_.Path() + "/upright.png";
    ASSERT_EQ(Run({"convert", photo, out}).code, 0);
    TRgba written;
    ASSERT_TRUE(ReadRgba(out, written));
    EXPECT_EQ("width=" + std::to_string(written.width) + " height=" + std::to_string(written.height), c.size);
    // Had the orientation been copied along, info would turn the upright picture again and, for 6
    // or 8, report 227 × 149.
    EXPECT_EQ(Run({"info", out}).out.rfind(c.size, 0), 0u);
  }
}

TEST_F(CliLoadOptions, TransparencyIsKeptOnRequestAndOtherwiseDroppedWithOneNote) {
  TRgba icon{6, 4, {}};
  for (int i = 0; i < 24; ++i) {
    const bool clear = i % 6 < 2 || i == 15;
    // Columns 0 and 1 are fully clear, pixel 15 (column 3, row 2) has opacity 100 and the rest are
    // opaque. Together that makes seven distinct RGBA colours.
    icon.pixels.insert(icon.pixels.end(), {uint8_t(40 * (i % 6)), 90, 200, uint8_t(clear ? (i == 15 ? 100 : 0) : 255)});
  }
  const std::string file = dir_.Path() + "/icon.png";
  ASSERT_TRUE(WriteRgba(file, icon));
  const std::string out = dir_.Path() + "/out.png";
  // Palette files keep the picture's own opacity (its few colours fit 16 entries, so exactly).
  TCliResult kept = Run({"convert", file, out, "--colors", "16", "--keep-alpha"});
  ASSERT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.err, "");
  TRgba written;
  ASSERT_TRUE(ReadRgba(out, written));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(written.pixels[4 * i + 3], icon.pixels[4 * i + 3]) << i;
  // A trim range alone keeps the picture's own transparency.
  ASSERT_EQ(Run({"convert", file, out, "--colors", "16", "--keep-alpha", "--range", "1,0,4,2"}).code, 0);
  ASSERT_TRUE(ReadRgba(out, written));
  ASSERT_EQ(written.width, 4);
  // The range covers columns 1 to 4 and rows 0 to 2, both ends included, so written column x is
  // icon column x + 1. The half-clear pixel 15 lands at column 2, row 2.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(written.pixels[4 * (y * 4 + x) + 3], icon.pixels[4 * (y * 6 + x + 1) + 3]) << x << y;
  for (const char* colours : {"16", "16M"}) {
    SCOPED_TRACE(colours);
    TCliResult dropped = Run({"convert", file, out, "--colors", colours});
    ASSERT_EQ(dropped.code, 0);
    // Comparing all of stderr proves that the note appears once, however many pixels lose their
    // transparency.
    EXPECT_EQ(dropped.err, "pikra-cli: " + file +
                               ": transparency dropped: transparent pixels are read as opaque (--keep-alpha keeps them)\n");
    ASSERT_TRUE(ReadRgba(out, written));
    // The partly transparent pixel 15 must become fully opaque too, not keep its 100.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(written.pixels[4 * i + 3], 255) << i;
  }
}

// A batch notes dropped transparency once for the run; with --keep-alpha every file keeps it.
TEST_F(CliLoadOptions, BatchKeepsTransparencyOnRequestAndNotesItsLossOnce) {
  TRgba icon{4, 3, {}};
  // The first five pixels, the top row and the first of the second, are clear.
  for (int i = 0; i < 12; ++i) icon.pixels.insert(icon.pixels.end(), {uint8_t(20 * i), 70, 9, uint8_t(i < 5 ? 0 : 255)});
  TTempFolder source;
  for (const char* name : {"a.png", "b.png"}) ASSERT_TRUE(WriteRgba(source.Path() + "/" + name, icon));
  const std::string note = "transparency dropped: transparent pixels are read as opaque (--keep-alpha keeps them)";
  TCliResult dropped = Run({"batch", source.Path(), "--condition", "16", "--format", "png", "--suffix", "_d", "--yes"});
  ASSERT_EQ(dropped.code, 0) << dropped.err;
  // Two files lose transparency, yet there is one note, and it names the folder instead of a file.
  EXPECT_EQ(dropped.err, "pikra-cli: " + source.Path() + ": " + note + "\n");
  TCliResult kept = Run({"batch", source.Path(), "--condition", "16", "--format", "png", "--suffix", "_k", "--yes",
                         "--keep-alpha", "--jobs", "2"});
  ASSERT_EQ(kept.code, 0) << kept.err;
  EXPECT_EQ(kept.err.find(note), std::string::npos);
  for (const char* name : {"a_k.png", "b_k.png", "a_d.png"}) {
    TRgba written;
    ASSERT_TRUE(ReadRgba(source.Path() + "/" + name, written)) << name;
    // The third character of the name tells the runs apart: k for the one with --keep-alpha, d for
    // the one without.
    const bool keeps = name[2] == 'k';
    for (int i = 0; i < 12; ++i) EXPECT_EQ(written.pixels[4 * i + 3], keeps && i < 5 ? 0 : 255) << name << i;
  }
}

TEST_F(CliLoadOptions, FilesWhoseNamesLieAreReadByTheirContent) {
  const std::string expected = Run({"info", kPhoto}).out;
  // Pins the reference output first; otherwise the comparisons below could pass with every run
  // printing the same wrong text.
  ASSERT_EQ(expected.rfind("width=227 height=149 bits=24", 0), 0u);
  for (const char* name : {"photo.png", "photo.bmp", "photo.gif", "photo"}) {
    const std::string copy = dir_.Path() + "/" + name;
    std::filesystem::copy_file(kPhoto, copy, std::filesystem::copy_options::overwrite_existing);
    TCliResult r = Run({"info", copy});
    EXPECT_EQ(r.code, 0) << name << r.err;
    EXPECT_EQ(r.out, expected) << name;
  }
}

}  // namespace
