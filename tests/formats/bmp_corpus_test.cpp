// Every file of the BMP suite: the good ones and the questionable ones we accept load, and convert
// to 24 bits, with the reference picture's colours; every other file is refused with its code.
#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/bmp_file.h"
#include "picture/conversion.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

const std::string kSuite = std::string(PIKRA_TESTDATA_DIR) + "/bmpsuite/";

// Channel c of pixel (x, y) is at (y * width + x) * 4 + c, with red first and alpha last.
struct TReference {
  int width = 0, height = 0;
  std::vector<uint16_t> rgba;  // 16 bits per channel, top row first
};

// Decodes a reference PNG to 16-bit RGBA with libpng's low-level reader (no colour management).
bool ReadReference(const std::string& path, TReference& ref) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // Becomes true only after the last row is read, so an error on the way reports failure.
  bool ok = false;
  // libpng reports an error by jumping back to this point with a non-zero value, which skips the
  // decoding and goes on to the clean-up below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    // These conversions bring every kind of PNG to the same four 16-bit channels: tables and low
    // depths are expanded, grey is tripled, and an opaque alpha is added where the file has none.
    // The buffer size and the row pointers below count on exactly this layout.
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_swap(png);  // host order on little-endian machines
    // Has to follow the conversions above, since it makes the row layout reflect them before any
    // row is read.
    png_read_update_info(png, info);
    ref.width = static_cast<int>(png_get_image_width(png, info));
    ref.height = static_cast<int>(png_get_image_height(png, info));
    ref.rgba.assign(size_t(ref.width) * ref.height * 4, 0);
    // The rows point straight into ref.rgba, so libpng fills it in place. The buffer already has
    // its final size here and must not be resized before the read is done.
    for (int y = 0; y < ref.height; ++y)
      rows.push_back(reinterpret_cast<png_bytep>(ref.rgba.data() + size_t(y) * ref.width * 4));
    png_read_image(png, rows.data());
    ok = true;
  }
  // Reached after success and after an error alike, so neither the libpng structures nor the file
  // stay open.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

// Significant bits of each channel (blue, green, red) in the file.
void ChannelBits(const TBmpLayout& l, int bits[3]) {
  // The layout keeps its masks as red, green, blue while the pixels are blue first, hence 2 - c. A
  // 5-6-5 file gives 5, 6, 5; table and 24-bit pictures count as 8 bits per channel.
  for (int c = 0; c < 3; ++c) bits[c] = (l.sourceBitCount == 16 || l.sourceBitCount == 32) ? std::popcount(l.masks[2 - c]) : 8;
}

// A channel of n significant bits equals the reference when it is the reference rounded to n
// bits; channels wider than 8 bits are kept to 8 and may differ by one from rounding.
bool ChannelMatches(uint8_t ours, uint16_t ref16, int n) {
  if (n <= 8) {
    // Scales the reference to n bits with rounding and compares only our top n bits. With n = 5 a
    // reference of 33825 gives 16, so any of our values from 128 to 135 matches; how the low bits
    // are filled is left open.
    unsigned expected = (ref16 * ((1u << n) - 1) + 32767) / 65535;
    return unsigned(ours >> (8 - n)) == expected;
  }
  int expected = (ref16 * 255 + 32767) / 65535;
  return std::abs(int(ours) - expected) <= 1;
}

// Owns the two loaded blocks and frees them on every way out of the test, including the early
// return of a failed ASSERT. The source layout is kept beside them because the loaded header
// describes the converted picture and no longer the file's own masks.
struct TLoaded {
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  TBmpLayout source;
  ~TLoaded() { GlobalFreeV(header); GlobalFreeV(bits); }
};

// One file and its expected fate. A non-zero code means refusal and ends the test there; with code
// 0 the header is checked, and the pixels too if a reference is named.
struct TCorpusCase {
  const char* file;
  const char* reference;  // nullptr: refused with `code`, or loaded with code 0 (no reference to match)
  int code;
  const char* why;        // the decision for questionable and bad files
};

// Questionable (q/) and bad (b/) files: what we do and why.
const TCorpusCase kCases[] = {
    {"g/pal1.bmp", "pal1.png", 0, ""},
    {"g/pal1bg.bmp", "pal1bg.png", 0, ""},
    {"g/pal1wb.bmp", "pal1.png", 0, ""},
    {"g/pal4.bmp", "pal4.png", 0, ""},
    {"g/pal4gs.bmp", "pal4gs.png", 0, ""},
    {"g/pal4rle.bmp", "pal4.png", 0, ""},
    {"g/pal8-0.bmp", "pal8.png", 0, ""},
    {"g/pal8.bmp", "pal8.png", 0, ""},
    {"g/pal8gs.bmp", "pal8gs.png", 0, ""},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png", 0, ""},
    {"g/pal8os2.bmp", "pal8.png", 0, ""},
    {"g/pal8rle.bmp", "pal8.png", 0, ""},
    {"g/pal8topdown.bmp", "pal8.png", 0, ""},
    {"g/pal8v4.bmp", "pal8.png", 0, ""},
    {"g/pal8v5.bmp", "pal8.png", 0, ""},
    {"g/pal8w124.bmp", "pal8w124.png", 0, ""},
    {"g/pal8w125.bmp", "pal8w125.png", 0, ""},
    {"g/pal8w126.bmp", "pal8w126.png", 0, ""},
    {"g/rgb16-565.bmp", "rgb16-565.png", 0, ""},
    {"g/rgb16-565pal.bmp", "rgb16-565.png", 0, ""},
    {"g/rgb16.bmp", "rgb16.png", 0, ""},
    {"g/rgb16bfdef.bmp", "rgb16.png", 0, ""},
    {"g/rgb24.bmp", "rgb24.png", 0, ""},
    {"g/rgb24pal.bmp", "rgb24.png", 0, ""},
    {"g/rgb32.bmp", "rgb24.png", 0, ""},
    {"g/rgb32bf.bmp", "rgb24.png", 0, ""},
    {"g/rgb32bfdef.bmp", "rgb24.png", 0, ""},

    {"q/pal1huffmsb.bmp", nullptr, kBmpUnsupported, "OS/2 Huffman 1D compression is not decoded"},
    {"q/pal1p1.bmp", "pal1p1.png", 0, "one-entry table: loaded, every pixel uses it"},
    {"q/pal2.bmp", "pal2.png", 0, "2-bit pixels converted to 4-bit with the same table"},
    {"q/pal2color.bmp", "pal2color.png", 0, "2-bit pixels converted to 4-bit with the same table"},
    {"q/pal4rlecut.bmp", "pal4rlecut-0.png", 0, "RLE ending early: the rest is index 0"},
    {"q/pal4rletrns.bmp", "pal4rletrns-0.png", 0, "RLE deltas: skipped pixels are index 0"},
    {"q/pal8offs.bmp", "pal8.png", 0, "gap before the pixels: read from the stated offset"},
    {"q/pal8os2-hs.bmp", "pal8.png", 0, "file header's size and reserved fields are not used"},
    {"q/pal8os2-sz.bmp", "pal8.png", 0, "file header's size field is not used"},
    {"q/pal8os2sp.bmp", "pal8.png", 0, "OS/2 core table shorter than 256: the entries present"},
    {"q/pal8os2v2-16.bmp", "pal8.png", 0, "OS/2 2.x 16-byte header"},
    {"q/pal8os2v2-40sz.bmp", "pal8.png", 0, "OS/2 2.x 40-byte header reads as the Windows one"},
    {"q/pal8os2v2-sz.bmp", "pal8.png", 0, "OS/2 2.x 64-byte header, wrong file size field"},
    {"q/pal8os2v2.bmp", "pal8.png", 0, "OS/2 2.x 64-byte header"},
    {"q/pal8oversizepal.bmp", nullptr, kBmpInvalidHeader, "a colour table of more than 256 entries"},
    {"q/pal8rlecut.bmp", "pal8rlecut-0.png", 0, "RLE ending early: the rest is index 0"},
    {"q/pal8rletrns.bmp", "pal8rletrns-0.png", 0, "RLE deltas: skipped pixels are index 0"},
    {"q/rgb16-231.bmp", "rgb16-231.png", 0, "narrow 16-bit masks kept"},
    {"q/rgb16-3103.bmp", "rgb16-3103.png", 0, "a 10-bit mask is kept to its top 8 bits"},
    {"q/rgb16faketrns.bmp", nullptr, 0,
     "the unused 16th bit is ignored; the reference shows it as transparency"},
    {"q/rgb24jpeg.bmp", nullptr, kBmpUnsupported, "JPEG inside a BMP is not decoded"},
    {"q/rgb24largepal.bmp", "rgb24.png", 0, "a 24-bit file's table is not used"},
    {"q/rgb24lprof.bmp", "rgb24.png", 0, "linked colour profile ignored"},
    {"q/rgb24png.bmp", nullptr, kBmpUnsupported, "PNG inside a BMP is not decoded"},
    {"q/rgb24prof.bmp", "rgb24.png", 0, "embedded colour profile ignored"},
    {"q/rgb24prof2.bmp", nullptr, 0,
     "embedded colour profile not applied: its raw channels differ from the reference on purpose"},
    {"q/rgb24rle24.bmp", nullptr, kBmpUnsupported, "OS/2 RLE24 is not decoded"},
    {"q/rgb32-111110.bmp", "rgb24.png", 0, "32-bit masks repacked, 8 bits kept per channel"},
    {"q/rgb32-7187.bmp", "rgb32-7187.png", 0, "32-bit masks repacked"},
    {"q/rgb32-xbgr.bmp", "rgb24.png", 0, "32-bit masks repacked"},
    {"q/rgb32fakealpha.bmp", "rgb24.png", 0, "the fourth byte of BI_RGB 32-bit pixels is ignored"},
    {"q/rgb32h52.bmp", "rgb24.png", 0, "52-byte header with masks"},
    {"q/rgba16-1924.bmp", "rgba16-1924.png", 0, "alpha mask ignored"},
    {"q/rgba16-4444.bmp", "rgba16-4444.png", 0, "alpha mask ignored"},
    {"q/rgba16-5551.bmp", nullptr, 0, "alpha mask ignored; the reference is composited over a checkerboard"},
    {"q/rgba32-1.bmp", "rgba32.png", 0, "alpha mask ignored"},
    {"q/rgba32-1010102.bmp", "rgba32-1010102.png", 0, "alpha mask ignored"},
    {"q/rgba32-2.bmp", "rgba32.png", 0, "alpha mask ignored"},
    {"q/rgba32-61754.bmp", "rgba32-61754.png", 0, "alpha mask ignored"},
    {"q/rgba32-81284.bmp", "rgba32-81284.png", 0, "alpha mask ignored"},
    {"q/rgba32abf.bmp", "rgba32.png", 0, "BI_ALPHABITFIELDS: four masks after the header"},
    {"q/rgba32h56.bmp", "rgba32.png", 0, "56-byte header with masks"},
    {"q/rgba64.bmp", nullptr, kBmpUnsupported, "64-bit pixels are not decoded"},

    {"b/badbitcount.bmp", nullptr, kBmpInvalidHeader, "depth 30000"},
    {"b/badbitssize.bmp", "pal1.png", 0, "biSizeImage is not used for uncompressed pixels"},
    {"b/baddens1.bmp", "pal1.png", 0, "the densities are not used"},
    {"b/baddens2.bmp", "pal1.png", 0, "the densities are not used"},
    {"b/badfilesize.bmp", "pal1.png", 0, "the file header's size field is not used"},
    {"b/badheadersize.bmp", nullptr, kBmpInvalidHeader, "a header size of 66"},
    {"b/badpalettesize.bmp", nullptr, kBmpInvalidHeader, "biClrUsed 305402420"},
    {"b/badplanes.bmp", nullptr, kBmpInvalidHeader, "30000 planes"},
    {"b/badrle.bmp", nullptr, kBmpPixelsDamaged, "runs past the row end"},
    {"b/badrle4.bmp", nullptr, kBmpPixelsDamaged, "runs past the row end"},
    {"b/badrle4bis.bmp", nullptr, kBmpPixelsDamaged, "a delta leaving the picture"},
    {"b/badrle4ter.bmp", nullptr, kBmpPixelsDamaged, "a delta leaving the picture"},
    {"b/badrlebis.bmp", nullptr, kBmpPixelsDamaged, "a delta leaving the picture"},
    {"b/badrleter.bmp", nullptr, kBmpPixelsDamaged, "a delta leaving the picture"},
    {"b/badwidth.bmp", nullptr, kBmpInvalidHeader, "negative width"},
    {"b/pal8badindex.bmp", nullptr, kBmpPixelsDamaged, "indices beyond the 101-entry table"},
    {"b/reallybig.bmp", nullptr, kBmpInvalidHeader, "3000000 x 2000000: larger than a record holds"},
    {"b/rgb16-880.bmp", nullptr, kBmpInvalidHeader, "a zero blue mask"},
    {"b/rletopdown.bmp", nullptr, kBmpInvalidHeader, "run-length data with a top-down height"},
    {"b/shortfile.bmp", nullptr, kBmpPixelsTruncated, "pixels cut short"},

    {"x/ba-bm.bmp", nullptr, kBmpNotBmp, "an OS/2 bitmap array, signature \"BA\""},
};

// Carries no state of its own; it exists so that the table above can be handed to the test as
// parameters.
class BmpSuite : public testing::TestWithParam<TCorpusCase> {};

TEST_P(BmpSuite, LoadsWithReferenceColoursOrRefuses) {
  const TCorpusCase& c = GetParam();
  TLoaded loaded;
  int code = ReadBmpFile(kSuite + c.file, loaded.header, loaded.bits, &loaded.source);
  // A refusal must also leave both pointers null, so that a caller has nothing to free.
  if (c.code != 0) {
    EXPECT_EQ(code, c.code) << c.why;
    EXPECT_EQ(loaded.header, nullptr);
    EXPECT_EQ(loaded.bits, nullptr);
    return;
  }
  ASSERT_EQ(code, 0) << c.why;
  const BITMAPINFOHEADER* h = loaded.header;
  // Whatever header the file had, the loaded picture has one shape: 40 bytes, a positive height,
  // no run lengths left, and masks for 16 and 32 bits. Code that works on loaded pictures can then
  // do without the file's variants.
  EXPECT_EQ(h->biSize, 40u);
  EXPECT_GT(h->biHeight, 0);
  // The block is sized by the depth, not by the number of colours the file states.
  EXPECT_EQ(GlobalSizeV(loaded.header), BmpHeaderSizeForDepth(h->biBitCount));
  EXPECT_EQ(GlobalSizeV(loaded.bits), BmpImageSize(*h));
  EXPECT_EQ(h->biSizeImage, BmpImageSize(*h));
  EXPECT_EQ(h->biCompression, (h->biBitCount == 16 || h->biBitCount == 32) ? BI_BITFIELDS : BI_RGB);

  // Some accepted files differ from their reference by decision, so for them only the header
  // checks above count.
  if (!c.reference) return;
  TReference ref;
  ASSERT_TRUE(ReadReference(kSuite + "html/" + c.reference, ref));
  ASSERT_EQ(h->biWidth, ref.width);
  ASSERT_EQ(h->biHeight, ref.height);
  // This record only borrows the blocks; the loaded object stays their owner.
  TrecPicture picture{nullptr, loaded.header, loaded.bits, {}}, rgb;
  RecPictureConvertTo24(rgb, picture, false);
  TPictureGuard guard(rgb);
  // Without the release the guard and the destructor of the loaded object would both free the same
  // blocks. At other depths rgb has blocks of its own and the guard has to free them.
  if (h->biBitCount == 24) guard.Release();  // rgb names the loaded blocks
  int bits[3];
  // Taken from the source layout, because after the conversion each channel has 8 bits and the
  // file's real precision can't be seen any more.
  ChannelBits(loaded.source, bits);
  int mismatches = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      // Both sides count y from the top here, although the loaded rows are stored bottom first.
      const uint8_t* bgr = RecPicturePixelAddress(rgb, x, y);
      const uint16_t* r = &ref.rgba[(size_t(y) * ref.width + x) * 4];
      if (r[3] == 0) continue;  // a transparent reference pixel shows no colour
      for (int ch = 0; ch < 3; ++ch)
        if (!ChannelMatches(bgr[ch], r[2 - ch], bits[ch]) && mismatches++ < 3)
          ADD_FAILURE() << "(" << x << ", " << y << ") channel " << ch << ": " << int(bgr[ch]) << " vs "
                        << r[2 - ch];
    }
  EXPECT_EQ(mismatches, 0);
}

// Test names may hold only letters, digits and underscores, so g/rgb16-565.bmp becomes
// g_rgb16_565. The folder letter stays in the name, and two files that differ only in punctuation
// or extension would collide.
std::string CaseName(const testing::TestParamInfo<TCorpusCase>& info) {
  std::string name;
  // The cast keeps characters above 127 from reaching isalnum as negative numbers, for which it is
  // undefined.
  for (const char* p = info.param.file; *p && *p != '.'; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
  return name;
}

// Each table row becomes a test of its own, so one bad file does not hide the others and can be
// run alone by its name.
INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuite, testing::ValuesIn(kCases), CaseName);

}  // namespace
