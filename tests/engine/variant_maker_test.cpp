/*
 * Checks lossy variants by comparing decoded parts and quality figures with an independent decode
 * of the same bytes. The JPEG test trims and masks a synthetic picture, encodes it, has the
 * external djpeg program decode the file, and holds each part and the error sum against those
 * pixels. The WebP and AVIF test has no outside decoder, so it compares a cut part with the
 * project's own whole decode. Parts are given relative to the variant, while decoded pixels are
 * addressed in outer coordinates, shifted by the origin passed in.
 */
#include "engine/variant_maker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "engine/picture_document.h"
#include "platform/user_error.h"

namespace {

// djpeg's decode of a JPEG file's bytes: red, green, blue per pixel, top row first.
struct TDjpeg {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // No range check: x and y count from zero, and the picture must have been decoded, or the index
  // runs outside rgb.
  const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};
// Goes through files in a temporary folder. If djpeg fails, the result keeps width and height 0,
// which the caller's size assertions catch before any pixel is read.
TDjpeg Djpeg(const std::vector<uint8_t>& bytes) {
  TTempFolder folder;
  const std::string file = folder.Path() + "/in.jpg", decoded = folder.Path() + "/out.ppm";
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before djpeg
  // opens the file.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  TDjpeg out;
  if (std::system(("djpeg -pnm -outfile '" + decoded + "' '" + file + "'").c_str()) != 0) return out;
  std::ifstream in(decoded, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> out.width >> out.height >> maxValue;
  // Extraction stops right after the maximum value. Exactly one whitespace byte separates it from
  // the pixels; skipping more could swallow pixel bytes that look like blanks.
  in.get();
  out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
  in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
  return out;
}

TrecPicture Photo(int w, int h) {
  TrecPicture p{};
  RecPictureCreate(p, TPoint{}, w, h, 24, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = BmpPixelAddress(p.pBIHeader, p.pBits, x, y);
      // Stored blue, green, red; each value wraps at 256, so x = 40, y = 3 gives blue 283 - 256 =
      // 27.
      px[0] = uint8_t(x * 7 + y), px[1] = uint8_t(y * 5 ^ x), px[2] = uint8_t(x * y);
    }
  return p;
}

// A lossy variant is its file's bytes: the parts painted from them are djpeg's pixels of the whole
// file at the variant's outer coordinates, and its quality figure, summed while decoding, is the
// figure of djpeg's picture against the source, marked pixels left out.
TEST(LossyVariant, PartsAndFigureAreThoseOfTheDecodedFile) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg missing";
  TPictureDocument doc;
  TrecPicture picture = Photo(61, 45);
  doc.Take(picture);
  // Marked pixels (the mask pairs with the trimmed picture's pixels) are left out of the figure.
  TrecPicture mask{}, view{};
  RecPictureCopy(mask, doc.Range().Mask, false);
  RecPictureCopy(view, doc.Range().View, true);
  for (int x = 3; x < 40; ++x) *RecPicturePixelAddress(mask, x, 9) = 255;
  // Right and bottom are inclusive here: 58 - 2 + 1 = 57 columns and 41 - 3 + 1 = 39 rows, with
  // the origin at (2, 3).
  doc.AcceptRange(mask, view, true, 0x00FF00FF, TRect{2, 3, 58, 41});
  const TrecPicture& trimmed = doc.Trimmed();
  TVariantSettings settings;
  settings.form = TVariantForm::Jpeg;
  settings.jpegQuality = 60;
  // Starts as true so that the check below proves LossyBytes resets it.
  bool cancel = true;
  const TFileBytes bytes = LossyBytes(trimmed, settings, 0, {}, cancel);
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(cancel);
  EXPECT_EQ(bytes->capacity(), bytes->size());
  const TDjpeg whole = Djpeg(*bytes);
  ASSERT_EQ(whole.width, 57);
  ASSERT_EQ(whole.height, 39);

  // The whole picture, an inner part, and the single last pixel. Right and bottom are exclusive in
  // these rectangles.
  for (const TRect& part : {TRect{0, 0, 57, 39}, TRect{20, 17, 41, 30}, TRect{56, 38, 57, 39}}) {
    TrecPicture decoded = DecodeLossyPart(TFileFormat::Jpeg, *bytes, part, trimmed.ptOrigin);
    TPictureGuard guard(decoded);
    EXPECT_EQ(decoded.ptOrigin, (TPoint{2 + part.Left, 3 + part.Top}));
    ASSERT_EQ(RecPictureWidth(decoded), part.Right - part.Left);
    ASSERT_EQ(RecPictureHeight(decoded), part.Bottom - part.Top);
    for (int y = part.Top; y < part.Bottom; ++y)
      for (int x = part.Left; x < part.Right; ++x) {
        const uint8_t* p = RecPicturePixelAddress(decoded, 2 + x, 3 + y);
        const unsigned char* q = whole.At(x, y);
        // p is in blue, green, red order and q in red, green, blue, hence the crossed indexes.
        ASSERT_TRUE(p[2] == q[0] && p[1] == q[1] && p[0] == q[2]) << x << "," << y;
      }
  }
  // An empty part (left equals right) yields a picture without bits, whereas one reaching column
  // 58 of a 57-wide picture throws.
  EXPECT_EQ(DecodeLossyPart(TFileFormat::Jpeg, *bytes, TRect{5, 5, 5, 9}, {}).pBits, nullptr);
  EXPECT_THROW(DecodeLossyPart(TFileFormat::Jpeg, *bytes, TRect{50, 30, 58, 39}, {}), EUserError);

  uint64_t squared = 0, samples = 0;
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 57; ++x) {
      // Mask row 9 less the top 3 is row 6; columns 3 to 39 less the left 2 are 1 to 37.
      if (y == 6 && x >= 1 && x < 38) continue;  // the marked row, in trimmed coordinates
      const uint8_t* s = RecPicturePixelAddress(trimmed, 2 + x, 3 + y);
      const unsigned char* q = whole.At(x, y);
      for (int c = 0; c < 3; ++c) squared += uint64_t((s[c] - q[2 - c]) * (s[c] - q[2 - c]));
      samples += 3;
    }
  // The sums must match exactly: 57 * 39 - 37 = 2186 unmarked pixels, so 6558 samples.
  const TPsnr figure = doc.LossyQuality(TFileFormat::Jpeg, *bytes, 0, {}, cancel);
  EXPECT_FALSE(cancel);
  EXPECT_EQ(figure.samples, samples);
  EXPECT_EQ(figure.squaredError, squared);
}

// WebP and AVIF variants are decoded whole and cut: a part holds the whole picture's pixels there.
TEST(LossyVariant, StillPartsAreCutFromTheWholePicture) {
  TrecPicture source = Photo(40, 30);
  TPictureGuard sourceGuard(source);
  for (TVariantForm form : {TVariantForm::Webp, TVariantForm::Avif}) {
    SCOPED_TRACE(int(form));
    TVariantSettings settings;
    settings.form = form;
    settings.jpegQuality = 50;
    bool cancel = false;
    const TFileBytes bytes = LossyBytes(source, settings, 0, {}, cancel);
    ASSERT_TRUE(bytes);
    TrecPicture whole = DecodeLossyPart(LossyFormatOf(form), *bytes, {0, 0, 40, 30}, {});
    TPictureGuard wholeGuard(whole);
    const TRect part{11, 7, 33, 30};
    TrecPicture cut = DecodeLossyPart(LossyFormatOf(form), *bytes, part, {});
    TPictureGuard cutGuard(cut);
    for (int y = part.Top; y < part.Bottom; ++y)
      ASSERT_EQ(std::memcmp(RecPicturePixelAddress(cut, part.Left, y), RecPicturePixelAddress(whole, part.Left, y),
                            size_t(3) * size_t(part.Right - part.Left)),
                0)
          << y;
  }
}

}  // namespace
