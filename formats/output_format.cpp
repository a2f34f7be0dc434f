#include "formats/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "formats/bmp_file.h"
#include "formats/gif_file.h"
#include "formats/avif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/png_optimise.h"
#include "formats/webp_file.h"
#include "picture/conversion.h"
#include "platform/user_error.h"

namespace {

void EncodePng(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  const BITMAPINFOHEADER* header = f.picture->pBIHeader;
  if (f.optimize)
    PNGSaveOptimised(stream, header, f.picture->pBits, PngTransIndex(f), f.interlace, index, progress, cancel);
  else
    PNGSaveToStream(stream, header, f.picture->pBits, PngTransIndex(f), f.interlace, index, progress, cancel);
}

void EncodeGif(TStream& stream, const TVariantFile& f, int, TProgressCallback, bool&) {
  GifSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, f.hasTrans ? 0 : -1, f.interlace);
}

// 2- to 16-colour pictures are packed to 4 bits in a copy; others are written as they are.
void EncodeBmp(TStream& stream, const TVariantFile& f, int, TProgressCallback, bool&) {
  const TrecPicture& v = *f.picture;
  if (f.fullColour || v.pBIHeader->biBitCount != 8 || v.pBIHeader->biClrUsed > 16) {
    BmpSaveToStream(stream, v.pBIHeader, v.pBits, false);
    return;
  }
  TrecPicture copy;
  TPictureGuard guard(copy);
  RecPictureCopy(copy, v, false);
  ConvBmpTo4(copy.pBIHeader, copy.pBits);
  BmpSaveToStream(stream, copy.pBIHeader, copy.pBits, false);
}

void EncodeJpeg(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  JpegSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, static_cast<uint8_t>(f.jpegQuality),
                   f.progressive, index, progress, cancel, f.optimize);
}

void EncodeWebp(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  WebPSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, {f.maskTopLeft, f.maskStride}, {f.jpegQuality, f.lossless, f.webpMethod},
                   index, progress, cancel);
}

void EncodeAvif(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  AvifSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, {f.maskTopLeft, f.maskStride}, {f.jpegQuality, f.avifSpeed, f.chroma444, 0},
                   index, progress, cancel);
}

void DecodeJpegPart(TStream& stream, const TRect& part, const TPictureRowSink& sink, int index,
                    TProgressCallback progress, bool& cancel) {
  JpegDecodePart(stream, part, sink, index, progress, cancel);
}

// WebP and AVIF files are decoded whole, then the part's rows handed on.
using TStillLoader = void (*)(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits);
template <TStillLoader load>
void DecodeStillPart(TStream& stream, const TRect& part, const TPictureRowSink& sink, int, TProgressCallback,
                     bool& cancel) {
  cancel = false;
  TrecPicture picture{};
  TPictureGuard guard(picture);
  load(stream, picture.pBIHeader, picture.pBits);
  const TRect p = ClipPart(part, picture.pBIHeader->biWidth, picture.pBIHeader->biHeight);
  for (int y = p.Top; y < p.Bottom; ++y) sink(y, RecPicturePixelAddress(picture, p.Left, y), p.Right - p.Left);
}

constexpr TOutputFormat kFormats[] = {
    {TFileFormat::Jpeg, "jpg", {".jpg", ".jpeg", nullptr}, 0, true, true, EncodeJpeg, DecodeJpegPart},
    {TFileFormat::Png, "png", {".png", nullptr, nullptr}, 1, false, true, EncodePng, nullptr},
    {TFileFormat::Bmp, "bmp", {".bmp", nullptr, nullptr}, 2, false, true, EncodeBmp, nullptr},
    {TFileFormat::Gif, "gif", {".gif", nullptr, nullptr}, 3, false, false, EncodeGif, nullptr},
    {TFileFormat::Webp, "webp", {".webp", nullptr, nullptr}, 4, true, true, EncodeWebp, DecodeStillPart<WebPLoadFromStream>},
    {TFileFormat::Avif, "avif", {".avif", nullptr, nullptr}, 5, true, true, EncodeAvif, DecodeStillPart<AvifLoadFromStream>},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::span<const TOutputFormat> OutputFormats() { return kFormats; }

const TOutputFormat& OutputFormatOf(TFileFormat format) {
  for (const TOutputFormat& f : kFormats)
    if (f.format == format) return f;
  throw EUserError("OutputFormatOf: Invalid Format");
}

std::optional<TFileFormat> FileFormatOf(const std::string& fileName) {
  const std::string ext = Lower(std::filesystem::path(fileName).extension().string());
  for (const TOutputFormat& f : kFormats)
    for (const char* e : f.extensions)
      if (e && ext == e) return f.format;
  return std::nullopt;
}

std::optional<TFileFormat> FileFormatNamed(const std::string& word) {
  const std::string w = Lower(word);
  for (const TOutputFormat& f : kFormats) {
    if (w == f.name) return f.format;
    for (const char* e : f.extensions)
      if (e && "." + w == e) return f.format;
  }
  return std::nullopt;
}

std::optional<TFileFormat> FileFormatOfBatchKind(int kind) {
  for (const TOutputFormat& f : kFormats)
    if (f.batchKind == kind) return f.format;
  return std::nullopt;
}

const char* FileFormatExtension(TFileFormat format) { return OutputFormatOf(format).extensions[0]; }

std::string FileFormatExtensionList() {
  // In the order users know them: the lossless formats first.
  std::string list;
  for (TFileFormat format :
       {TFileFormat::Png, TFileFormat::Gif, TFileFormat::Bmp, TFileFormat::Jpeg, TFileFormat::Webp, TFileFormat::Avif})
    for (const char* e : OutputFormatOf(format).extensions)
      if (e) list += (list.empty() ? "" : ", ") + std::string(e);
  return list;
}

std::string FormatRefusal(TFileFormat format, bool fullColour) {
  return fullColour && !OutputFormatOf(format).takesFullColour ? kGifFullColourText : "";
}

int PngTransIndex(const TVariantFile& file) { return (file.fullColour || !file.hasTrans) ? -1 : 0; }

TRect ClipPart(const TRect& part, int width, int height) {
  TRect clipped{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, width),
                std::min(part.Bottom, height)};
  if (clipped.Left >= clipped.Right || clipped.Top >= clipped.Bottom) return {};
  return clipped;
}
