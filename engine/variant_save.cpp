#include "engine/variant_save.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/variant_catalog.h"
#include "formats/bmp_file.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "picture/conversion.h"
#include "platform/user_error.h"

namespace {

constexpr const char* kPaletteFilter =
    "Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp";
constexpr const char* kGifFilter = "|Graphics Interchange Format(*.gif)|*.gif";

// The BMP writer reports a file it cannot create by its result (errno says why).
void WriteBmp(const std::string& fileName, const BITMAPINFOHEADER* header, const uint8_t* bits) {
  errno = 0;
  if (!SaveBmpFile(fileName, header, bits, false))
    throw EUserError("ファイルを保存できませんでした: " + fileName + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

std::string SavePng(const std::string& fileName, const TVariantFile& f) {
  bool cancel = false;
  const int trans = (f.fullColour || !f.hasTrans) ? -1 : 0;
  WritePngFile(fileName, f.picture->pBIHeader, f.picture->pBits, trans, f.interlace, 0, {}, cancel);
  return {};
}

std::string SaveGif(const std::string& fileName, const TVariantFile& f) {
  if (f.fullColour) return kGifFullColourText;
  WriteGifFile(fileName, f.picture->pBIHeader, f.picture->pBits, f.hasTrans ? 0 : -1, f.interlace);
  return {};
}

// 2- to 16-colour pictures are packed to 4 bits in a copy; others are written as they are.
std::string SaveBmp(const std::string& fileName, const TVariantFile& f) {
  const TrecPicture& v = *f.picture;
  if (f.fullColour || v.pBIHeader->biBitCount != 8 || v.pBIHeader->biClrUsed > 16) {
    WriteBmp(fileName, v.pBIHeader, v.pBits);
    return {};
  }
  TrecPicture copy;
  TPictureGuard guard(copy);
  RecPictureCopy(copy, v, false);
  ConvBmpTo4(copy.pBIHeader, copy.pBits);
  WriteBmp(fileName, copy.pBIHeader, copy.pBits);
  return {};
}

std::string SaveJpeg(const std::string& fileName, const TVariantFile& f) {
  bool cancel = false;
  WriteJpegFile(fileName, f.picture->pBIHeader, f.picture->pBits, static_cast<uint8_t>(f.jpegQuality), f.progressive,
                0, {}, cancel);
  return {};
}

struct TWriter {
  const char* extension;
  TFileFormat format;
  std::string (*save)(const std::string& fileName, const TVariantFile& file);
};

constexpr TWriter kWriters[] = {{".png", TFileFormat::Png, SavePng},   {".gif", TFileFormat::Gif, SaveGif},
                                {".bmp", TFileFormat::Bmp, SaveBmp},   {".jpg", TFileFormat::Jpeg, SaveJpeg},
                                {".jpeg", TFileFormat::Jpeg, SaveJpeg}};

const TWriter& WriterOf(TFileFormat format) {
  for (const TWriter& w : kWriters)
    if (w.format == format) return w;
  throw EUserError("WriteVariantFile: Invalid Format");
}

}  // namespace

std::optional<TFileFormat> FileFormatOf(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const TWriter& w : kWriters)
    if (ext == w.extension) return w.format;
  return std::nullopt;
}

const char* FileFormatExtension(TFileFormat format) { return WriterOf(format).extension; }

std::string WriteVariantFile(const std::string& fileName, TFileFormat format, const TVariantFile& file) {
  if (!file.picture || !file.picture->pBIHeader) throw EUserError("WriteVariantFile: no picture");
  return WriterOf(format).save(fileName, file);
}

std::string SaveVariantFile(const std::string& fileName, bool jpeg, const TVariantFile& file) {
  if (jpeg) return WriteVariantFile(fileName, TFileFormat::Jpeg, file);
  const std::optional<TFileFormat> format = FileFormatOf(fileName);
  if (!format || *format == TFileFormat::Jpeg) return kExtensionText;
  return WriteVariantFile(fileName, *format, file);
}

std::string SaveDialogTitle(int tag, int patternBits) {
  if (VariantKind(tag) == TVariantKind::Jpeg)
    return "JPEG画像(画質=" + std::to_string(JpegQuality(tag)) + "%）の保存";
  if (tag == kFullColourTag) return "1600万色(24bit)画像の保存";
  int bits = VariantKind(tag) == TVariantKind::Pattern ? patternBits : tag;
  return std::to_string(1 << bits) + "色画像の保存";
}

std::string SaveDialogFilter(int tag) {
  if (VariantKind(tag) == TVariantKind::Jpeg) return "JPEG(*.jpg)|*.jpg|";
  return tag == kFullColourTag ? kPaletteFilter : std::string(kPaletteFilter) + kGifFilter;
}

std::string SaveProposedName(int tag, const std::string& currentFileName) {
  if (VariantKind(tag) == TVariantKind::Jpeg || currentFileName.empty()) return {};
  return std::filesystem::path(currentFileName).replace_extension().string();
}
