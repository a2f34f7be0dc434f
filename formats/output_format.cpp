/*
 * Ties each output format to its extensions, batch kind, encoder and part decoder in one constant
 * table, and searches it by format, file name, word or batch kind. The encoders adapt one
 * TVariantFile to what each codec takes: they pick the picture with or without opacity, turn the
 * transparency into an index or a mask, and for GIF and BMP flatten a palette with opacity into a
 * copy. An entry found by a lookup is used through its function pointers.
 */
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

const TrecPicture& AlphaPictureOf(const TVariantFile& f) { return PictureWithAlpha(f, *f.picture); }

// The transparency argument comes from f and not from p: for a full-colour file it is −1, so a
// 32-bit alphaPicture brings its opacity in its pixels alone.
void EncodePng(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  const TrecPicture& p = AlphaPictureOf(f);
  if (f.optimize)
    PNGSaveOptimised(stream, p.pBIHeader, p.pBits, PngTransIndex(f), f.interlace, index, progress, cancel);
  else
    PNGSaveToStream(stream, p.pBIHeader, p.pBits, PngTransIndex(f), f.interlace, index, progress, cancel);
}

// The mask the still-picture codecs take: none when the picture carries opacity, which holds the
// marks already.
TPictureMask CodecMask(const TVariantFile& f) {
  // The third member is true only for a palette with opacity. Other files without an alphaPicture
  // in use keep their mask, which may itself be null.
  if ((f.fullColour && f.alphaPicture) || (!f.fullColour && f.paletteAlpha)) return {nullptr, 0, !f.fullColour};
  return {f.maskTopLeft, f.maskStride, false};
}

// A palette whose entries carry their opacity, for a format without it (GIF, BMP): a copy of the
// 8-bit picture whose mask pixels (less than half opaque, or marked) take one entry of their own,
// a copy of entry 0 (the lowest opacity, the transparent colour when the picture has invisible
// pixels) after the palette's, or entry 0 itself when the palette is full; the entries' fourth
// bytes 0. Gives that entry's index, −1 when the mask marks nothing (the copy then is the picture).
int MaskedPaletteCopy(const TVariantFile& f, TrecPicture& copy) {
  RecPictureCopy(copy, *f.picture, false);
  BITMAPINFOHEADER& h = *copy.pBIHeader;
  const uint32_t entries = std::min<uint32_t>(h.biClrUsed ? h.biClrUsed : 256, 256);
  RGBQUAD* table = BmpColorTable(&h);
  // Done before the early return below, so that a copy without a mask also loses its opacity
  // bytes.
  for (uint32_t k = 0; k < entries; ++k) table[k].rgbReserved = 0;
  if (!f.maskTopLeft || h.biBitCount != 8) return -1;
  // 16 entries give own = 16, a new entry; 256 entries give own = 0, as an 8-bit pixel cannot hold
  // 256.
  const uint8_t own = entries < 256 ? uint8_t(entries) : 0;
  bool marked = false;
  const size_t stride = RecPictureStride(copy);
  for (int y = 0; y < h.biHeight; ++y) {
    // y counts from the top for both pointers: with 3 rows, y = 0 writes memory row 2, the last
    // one, while the mask starts at its top row and steps by −maskStride.
    uint8_t* row = copy.pBits + size_t(h.biHeight - 1 - y) * stride;
    const uint8_t* mask = f.maskTopLeft - y * f.maskStride;
    for (int x = 0; x < h.biWidth; ++x) {
      if (!mask[x]) continue;
      row[x] = own;
      marked = true;
    }
  }
  if (!marked) return -1;
  // With a full palette own is 0 and entries 256, so nothing is added. The palette grows only when
  // a pixel was marked.
  if (own == entries) {
    table[own] = table[0];
    h.biClrUsed = entries + 1;
  }
  return own;
}

void EncodeGif(TStream& stream, const TVariantFile& f, int, TProgressCallback, bool&) {
  if (f.paletteAlpha && !f.fullColour) {
    TrecPicture copy;
    TPictureGuard guard(copy);
    const int transparent = MaskedPaletteCopy(f, copy);
    GifSaveToStream(stream, copy.pBIHeader, copy.pBits, transparent, f.interlace);
    return;
  }
  GifSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, f.hasTrans ? 0 : -1, f.interlace);
}

// 2- to 16-colour pictures are packed to 4 bits in a copy; others are written as they are. A
// palette with opacity is written as MaskedPaletteCopy makes it.
void EncodeBmp(TStream& stream, const TVariantFile& f, int, TProgressCallback, bool&) {
  const TrecPicture& v = *f.picture;
  const bool opacity = !f.fullColour && f.paletteAlpha;
  if (!opacity && (f.fullColour || v.pBIHeader->biBitCount != 8 || v.pBIHeader->biClrUsed > 16)) {
    BmpSaveToStream(stream, v.pBIHeader, v.pBits, false);
    return;
  }
  TrecPicture copy;
  TPictureGuard guard(copy);
  if (opacity)
    MaskedPaletteCopy(f, copy);
  else
    RecPictureCopy(copy, v, false);
  // Tested on the copy, since MaskedPaletteCopy may have added an entry: 15 colours become 16 and
  // are packed, 16 become 17 and stay at 8 bits.
  if (copy.pBIHeader->biBitCount == 8 && copy.pBIHeader->biClrUsed <= 16) ConvBmpTo4(copy.pBIHeader, copy.pBits);
  BmpSaveToStream(stream, copy.pBIHeader, copy.pBits, false);
}

// Takes f.picture even when alphaPicture is set, as JPEG holds no opacity. jpegQuality is narrowed
// to a byte, so it has to lie within 0 … 255.
void EncodeJpeg(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  JpegSaveToStream(stream, f.picture->pBIHeader, f.picture->pBits, static_cast<uint8_t>(f.jpegQuality),
                   f.progressive, index, progress, cancel, f.optimize);
}

void EncodeWebp(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  const TrecPicture& p = AlphaPictureOf(f);
  WebPSaveToStream(stream, p.pBIHeader, p.pBits, CodecMask(f), {f.jpegQuality, f.lossless, f.webpMethod},
                   index, progress, cancel);
}

void EncodeAvif(TStream& stream, const TVariantFile& f, int index, TProgressCallback progress, bool& cancel) {
  const TrecPicture& p = AlphaPictureOf(f);
  AvifSaveToStream(stream, p.pBIHeader, p.pBits, CodecMask(f), {f.jpegQuality, f.avifSpeed, f.chroma444, 0},
                   index, progress, cancel);
}

void DecodeJpegPart(TStream& stream, const TRect& part, const TPictureRowSink& sink, int index,
                    TProgressCallback progress, bool& cancel) {
  JpegDecodePart(stream, part, sink, index, progress, cancel);
}

// WebP and AVIF files are decoded whole, then the part's rows handed on.
using TStillLoader = void (*)(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits);
// The loader is a template argument so that each instance has the plain signature of
// TFormatPartDecoder and fits the table. Index and progress go unused, and nothing here sets
// cancel to true.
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

// The lookups return the first match, so extensions and batch kinds must stay unique. The first
// extension of a line must not be null, as FileFormatExtension returns it.
constexpr TOutputFormat kFormats[] = {
    {TFileFormat::Jpeg, "jpg", {".jpg", ".jpeg", nullptr}, 0, true, true, EncodeJpeg, DecodeJpegPart, true},
    {TFileFormat::Png, "png", {".png", nullptr, nullptr}, 1, false, true, EncodePng, nullptr, false},
    {TFileFormat::Bmp, "bmp", {".bmp", nullptr, nullptr}, 2, false, true, EncodeBmp, nullptr, false},
    {TFileFormat::Gif, "gif", {".gif", nullptr, nullptr}, 3, false, false, EncodeGif, nullptr, false},
    {TFileFormat::Webp, "webp", {".webp", nullptr, nullptr}, 4, true, true, EncodeWebp, DecodeStillPart<WebPLoadFromStream>, false},
    {TFileFormat::Avif, "avif", {".avif", nullptr, nullptr}, 5, true, true, EncodeAvif, DecodeStillPart<AvifLoadFromStream>, false},
};

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of a UTF-8 name can be as plain char.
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
    // Finds words that are not the format's name: "jpeg" becomes ".jpeg". A word given with its
    // dot, ".png", becomes "..png" and is not found.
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
  // Listed by hand, so a format added to the table is missing from this text until it is added
  // here too.
  for (TFileFormat format :
       {TFileFormat::Png, TFileFormat::Gif, TFileFormat::Bmp, TFileFormat::Jpeg, TFileFormat::Webp, TFileFormat::Avif})
    for (const char* e : OutputFormatOf(format).extensions)
      if (e) list += (list.empty() ? "" : ", ") + std::string(e);
  return list;
}

std::string FormatRefusal(TFileFormat format, bool fullColour) {
  return fullColour && !OutputFormatOf(format).takesFullColour ? kGifFullColourText : "";
}

const TrecPicture& PictureWithAlpha(const TVariantFile& file, const TrecPicture& made) {
  return file.fullColour && file.alphaPicture ? *file.alphaPicture : made;
}

int PngTransIndex(const TVariantFile& file) {
  if (file.fullColour) return -1;
  // Opacity in the entries wins over hasTrans, which can mark entry 0 only.
  if (file.paletteAlpha) return kPngAlpha;
  return file.hasTrans ? 0 : -1;
}

TRect ClipPart(const TRect& part, int width, int height) {
  TRect clipped{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, width),
                std::min(part.Bottom, height)};
  // Within 40 × 200, a part {−5, 10, 50, 300} becomes {0, 10, 40, 200}; {50, 0, 60, 10} has Left
  // 50 ≥ Right 40 and gives the zero rectangle, for which DecodeStillPart hands on no row.
  if (clipped.Left >= clipped.Right || clipped.Top >= clipped.Bottom) return {};
  return clipped;
}
