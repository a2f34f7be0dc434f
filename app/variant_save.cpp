/*
 * Supplies the texts for the save dialog and writes a variant to disk. SaveVariantFile first
 * decides by tag: a JPEG variant is encoded afresh from the trimmed picture, and others go to the
 * PNG, GIF or BMP writer by extension. Refusals come back as message text, while write errors
 * leave as exceptions.
 */
#include "app/variant_save.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/variant_catalog.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/bmp_file.h"
#include "picture/conversion.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

constexpr const char* kPaletteFilter =
    "Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp";
constexpr const char* kGifFilter = "|Graphics Interchange Format(*.gif)|*.gif";

std::string LowerExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which bytes of non-ASCII names can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

void WriteBmp(const std::string& fileName, const BITMAPINFOHEADER* header, const uint8_t* bits) {
  if (!SaveBmpFile(fileName, header, bits, false)) throw EUserError("ファイルを保存できませんでした: " + fileName);
}

// 2- to 16-colour variants are packed to 4 bits in a copy; others are written as they are.
void SavePaletteBmp(const std::string& fileName, const TSaveRequest& r) {
  const TrecPicture& v = *r.variant;
  if (r.tag == kFullColourTag || v.pBIHeader->biClrUsed > 16) {
    WriteBmp(fileName, v.pBIHeader, v.pBits);
    return;
  }
  TrecPicture copy;
  TPictureGuard guard(copy);
  // The packing works in place, so it runs on a copy and the panel's picture keeps its depth. The
  // guard frees the copy even when writing throws.
  RecPictureCopy(copy, v, false);
  ConvBmpTo4(copy.pBIHeader, copy.pBits);
  WriteBmp(fileName, copy.pBIHeader, copy.pBits);
}

}  // namespace

std::string SaveDialogTitle(int tag, int patternBits) {
  if (VariantKind(tag) == TVariantKind::Jpeg)
    return "JPEG画像(画質=" + std::to_string(JpegQuality(tag)) + "%）の保存";
  if (tag == kFullColourTag) return "1600万色(24bit)画像の保存";
  // A palette tag is itself the bit count, so tag 4 gives 1 << 4 = 16 colours; a pattern tag takes
  // its count from patternBits.
  int bits = VariantKind(tag) == TVariantKind::Pattern ? patternBits : tag;
  return std::to_string(1 << bits) + "色画像の保存";
}

std::string SaveDialogFilter(int tag) {
  if (VariantKind(tag) == TVariantKind::Jpeg) return "JPEG(*.jpg)|*.jpg|";
  return tag == kFullColourTag ? kPaletteFilter : std::string(kPaletteFilter) + kGifFilter;
}

std::string SaveProposedName(int tag, const std::string& currentFileName) {
  if (VariantKind(tag) == TVariantKind::Jpeg || currentFileName.empty()) return {};
  // Just the last extension goes: a.b.png becomes a.b.
  return std::filesystem::path(currentFileName).replace_extension().string();
}

std::string SaveVariantFile(const std::string& fileName, const TSaveRequest& r) {
  bool cancel = false;
  // Tested before the extension, so a JPEG variant is written as JPEG whatever the name ends in.
  if (VariantKind(r.tag) == TVariantKind::Jpeg) {
    WriteJpegFile(fileName, r.trimmed->pBIHeader, r.trimmed->pBits, static_cast<uint8_t>(JpegQuality(r.tag)),
                  r.progressive, 0, {}, cancel);
    return {};
  }
  std::string ext = LowerExtension(fileName);
  const TrecPicture& v = *r.variant;
  if (ext == ".png") {
    // Index 0 is the transparent palette entry and -1 means none; a full-colour picture has no
    // palette to index.
    int trans = (r.tag == kFullColourTag || !r.hasTrans) ? -1 : 0;
    WritePngFile(fileName, v.pBIHeader, v.pBits, trans, r.interlace, 0, {}, cancel);
    return {};
  }
  if (ext == ".gif") {
    if (r.tag == kFullColourTag) return kGifFullColourText;
    WriteGifFile(fileName, v.pBIHeader, v.pBits, r.hasTrans ? 0 : -1, r.interlace);
    return {};
  }
  if (ext == ".bmp") {
    SavePaletteBmp(fileName, r);
    return {};
  }
  return kExtensionText;
}
