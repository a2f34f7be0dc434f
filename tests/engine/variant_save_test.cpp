/*
 * Checks saving a variant to disk and the texts the save dialog shows for it. The save tests build
 * small pictures in TVariants, write into a temporary folder and read the raw file bytes back.
 * They tell three outcomes apart: an empty string for success, a message text for a refusal, and
 * EUserError when the file cannot be created. The remaining tests compare extension lookup,
 * titles, filters and proposed names with fixed values.
 */
#include "engine/variant_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/temp_folder.h"
#include "platform/user_error.h"

namespace {

// A file that cannot be opened reads as an empty string, so check the size before indexing.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads little-endian: 46 00 00 00 in hex gives 70. The uint8_t casts stop bytes from 0x80 up
// being sign-extended, and the top byte is widened first so that its shift stays unsigned.
uint32_t U32(const std::string& bytes, size_t at) {
  return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

struct TVariants {
  TVariants() {
    RecPictureCreate(trimmed, {}, 5, 3, 24, false);
    for (size_t i = 0; i < RecPictureImageSize(trimmed); ++i) trimmed.pBits[i] = uint8_t(i * 11);
  }
  // Runs for both pictures even when Palette was never called; palette is then still
  // zero-initialised.
  ~TVariants() {
    RecPictureFree(trimmed);
    RecPictureFree(palette);
  }
  // An 8-bit variant using `colours` palette entries.
  const TrecPicture* Palette(int colours) {
    RecPictureCreate(palette, {}, 5, 3, 8, false);
    palette.pBIHeader->biClrUsed = colours;
    for (size_t i = 0; i < RecPictureImageSize(palette); ++i) palette.pBits[i] = uint8_t(i % colours);
    return &palette;
  }
  TrecPicture trimmed{}, palette{};
};

TEST(SaveVariantFile, BmpPacksUpToSixteenColoursToFourBits) {
  TTempFolder folder;
  TVariants v;
  struct Case { int tag; int colours; int depth; uint32_t offset; };
  // Offsets are file header, info header and palette at 4 bytes an entry: 4 colours take a
  // 16-entry-or-smaller table of 16 bytes, giving 70; 64 colours take 256 bytes, giving 310.
  for (Case c : {Case{2, 4, 4, 14 + 40 + 16}, Case{6, 64, 8, 14 + 40 + 256}}) {
    std::string name = folder.Path() + "/a.bmp";
    EXPECT_EQ(SaveVariantFile(name, std::nullopt, {v.Palette(c.colours)}), "");
    std::string bytes = Bytes(name);
    // Byte 28 holds the low byte of the bits per pixel, and the four bytes from 10 the offset of
    // the pixel data.
    EXPECT_EQ(uint8_t(bytes[28]), c.depth) << c.tag;
    EXPECT_EQ(U32(bytes, 10), c.offset) << c.tag;
  }
}

TEST(SaveVariantFile, RefusalsWriteNothing) {
  TTempFolder folder;
  TVariants v;
  EXPECT_EQ(SaveVariantFile(folder.Path() + "/a.gif", std::nullopt, {&v.trimmed, true}), kGifFullColourText);
  EXPECT_EQ(SaveVariantFile(folder.Path() + "/a.jpg", std::nullopt, {v.Palette(16)}), kExtensionText);
  // An empty folder shows that the refusal comes before any file is created.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(SaveVariantFile, JpegVariantWritesJpegWhateverTheName) {
  TTempFolder folder;
  TVariants v;
  std::string name = folder.Path() + "/a.png";
  EXPECT_EQ(SaveVariantFile(name, TFileFormat::Jpeg, {&v.trimmed}), "");
  std::string bytes = Bytes(name);
  ASSERT_GE(bytes.size(), 2u);
  // FF D8 is the marker that starts a JPEG stream; the explicit format wins over the .png
  // extension.
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
}

TEST(SaveVariantFile, UncreatableBmpIsReported) {
  TVariants v;
  EXPECT_THROW(SaveVariantFile("/nonexistent-folder/a.bmp", std::nullopt, {v.Palette(16)}), EUserError);
}

TEST(FileFormatOf, OneTableOfExtensionsInAnyCase) {
  struct Case { const char* name; std::optional<TFileFormat> format; };
  // The last two cases have no extension: one lacks a dot, and the other's dot belongs to the
  // folder.
  for (Case c : {Case{"a.png", TFileFormat::Png}, Case{"A.GIF", TFileFormat::Gif}, Case{"x/b.Bmp", TFileFormat::Bmp},
                 Case{"c.jpg", TFileFormat::Jpeg}, Case{"d.JPEG", TFileFormat::Jpeg}, Case{"e.tif", std::nullopt},
                 Case{"png", std::nullopt}, Case{"dir.png/f", std::nullopt}})
    EXPECT_EQ(FileFormatOf(c.name), c.format) << c.name;
}

TEST(SaveDialog, TitlesFiltersAndProposedName) {
  EXPECT_EQ(SaveDialogTitle(8, 0), "256色画像の保存");
  EXPECT_EQ(SaveDialogTitle(9, 0), "1600万色(24bit)画像の保存");
  EXPECT_EQ(SaveDialogTitle(11, 3), "8色画像の保存");
  EXPECT_EQ(SaveDialogTitle(35, 0), "JPEG画像(画質=85%）の保存");
  EXPECT_EQ(SaveDialogFilter(9), "Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp");
  // Cuts off as many characters as tag 9's filter has, leaving the GIF entry that tag 4 adds after
  // it.
  EXPECT_EQ(SaveDialogFilter(4).substr(SaveDialogFilter(9).size()), "|Graphics Interchange Format(*.gif)|*.gif");
  EXPECT_EQ(SaveDialogFilter(20), "JPEG(*.jpg)|*.jpg|");
  EXPECT_EQ(SaveProposedName(4, "/pics/photo.jpg"), "/pics/photo");
  EXPECT_EQ(SaveProposedName(4, ""), "");
  struct Case { int tag; const char* title; const char* filter; };
  const Case fixed[] = {
      {54, "WebP画像(画質=80%）の保存", "WebP(*.webp)|*.webp|"},
      {59, "WebP画像(ロスレス）の保存", "WebP(*.webp)|*.webp|"},
      {68, "AVIF画像(画質=50%）の保存", "AVIF(*.avif)|*.avif|"},
  };
  for (const Case& c : fixed) {
    EXPECT_EQ(SaveDialogTitle(c.tag, 0), c.title);
    EXPECT_EQ(SaveDialogFilter(c.tag), c.filter);
    // These tags propose no name even though a source path is given, unlike tag 4, which keeps the
    // path without its extension.
    EXPECT_EQ(SaveProposedName(c.tag, "/pics/photo.jpg"), "");
  }
}

}  // namespace
