#include "engine/variant_maker.h"

#include <vector>

#include "engine/variant_save.h"
#include "formats/avif_file.h"
#include "formats/jpeg_file.h"
#include "formats/output_format.h"
#include "formats/png_file.h"
#include "formats/png_optimise.h"
#include "formats/webp_file.h"
#include "picture/colour_reduction.h"
#include "platform/stream.h"

TReduceTransparency TrimmedTransparency(const TRangeModel& model) {
  return {model.HasTrans, TrimMaskTopLeft(model), static_cast<ptrdiff_t>(RecPictureStride(model.Mask)),
          model.TransColor};
}

TrecPicture ReduceColours(const TrecPicture& source, const TReduceOptions& options, int index,
                          TProgressCallback progress) {
  std::vector<TColorRef> fixed;
  if (options.fixedColours) {
    fixed.reserve(options.fixedColours->Count());
    for (int i = 0; i < options.fixedColours->Count(); ++i)
      fixed.push_back(static_cast<TColorRef>(options.fixedColours->Items(i)));
  }
  TrecPicture result{};
  const TReduceTransparency& t = options.transparency;
  BmpConv24toNHigh(result.pBIHeader, result.pBits, source.pBIHeader, source.pBits, options.colours, options.cpType,
                   options.dither, options.nearest, t.enabled, t.mask, t.stride, t.colour,
                   options.fixedColours ? fixed.data() : nullptr, static_cast<int>(fixed.size()), index, progress,
                   options.quality, options.splits);
  result.ptOrigin = source.ptOrigin;
  return result;
}

TVariantResult MakeVariant(const TrecPicture& source, const TVariantSettings& settings, int index,
                           TProgressCallback progress, bool& cancel) {
  TVariantResult result;
  switch (settings.form) {
    case TVariantForm::FullColour: {
      TPictureGuard guard(result.picture);
      RecPictureCopy(result.picture, source, false);
      guard.Release();
      break;
    }
    case TVariantForm::Palette:
      result.picture = ReduceColours(source, settings.reduce, index, progress);
      if (!result.picture.pBits) cancel = true;
      break;
    case TVariantForm::Jpeg:
      JpegRoundTrip(source, settings.jpegQuality, settings.progressive, index, progress, cancel, result.picture,
                    result.size, &result.bytes, settings.optimize);
      break;
    case TVariantForm::Webp:
    case TVariantForm::Avif:
      StillRoundTrip(source, settings, index, progress, cancel, result.picture, result.size, &result.bytes);
      break;
  }
  return result;
}

TrecPicture DecodeLossyFile(TFileFormat format, const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  TrecPicture picture{};
  TPictureGuard guard(picture);
  bool cancel = false;
  if (format == TFileFormat::Jpeg)
    JpegLoadFromStream(stream, picture.pBIHeader, picture.pBits, 0, 0, {}, cancel);
  else
    (format == TFileFormat::Webp ? WebPLoadFromStream : AvifLoadFromStream)(stream, picture.pBIHeader, picture.pBits);
  guard.Release();
  return picture;
}

bool StillRoundTrip(const TrecPicture& source, const TVariantSettings& settings, int index, TProgressCallback progress,
                    bool& cancel, TrecPicture& decoded, int32_t& size, TFileBytes* bytes) {
  const bool webp = settings.form == TVariantForm::Webp;
  const TVariantFile file = DescribeVariantFile(settings, source, nullptr, false);
  TMemoryStream stream;
  OutputFormatOf(webp ? TFileFormat::Webp : TFileFormat::Avif).encode(stream, file, index, progress, cancel);
  if (cancel) return false;
  const int32_t length = static_cast<int32_t>(stream.Size());
  std::vector<uint8_t> coded = stream.Take();
  decoded = DecodeLossyFile(webp ? TFileFormat::Webp : TFileFormat::Avif, coded);
  decoded.ptOrigin = source.ptOrigin;
  size = length;
  if (bytes) *bytes = std::make_shared<const std::vector<uint8_t>>(std::move(coded));
  return true;
}

bool JpegRoundTrip(const TrecPicture& source, int quality, bool progressive, int index, TProgressCallback progress,
                   bool& cancel, TrecPicture& decoded, int32_t& size, TFileBytes* bytes, bool optimize) {
  TMemoryStream stream;
  JpegSaveToStream(stream, source.pBIHeader, source.pBits, static_cast<uint8_t>(quality), progressive, index, progress,
                   cancel, optimize);
  if (cancel) return false;
  const int32_t length = static_cast<int32_t>(stream.Size());
  stream.SetPosition(0);
  TrecPicture picture{};
  TPictureGuard guard(picture);
  JpegLoadFromStream(stream, picture.pBIHeader, picture.pBits, 0, index, progress, cancel);
  if (cancel || !picture.pBits) return false;
  guard.Release();
  picture.ptOrigin = source.ptOrigin;
  decoded = picture;
  size = length;
  if (bytes) *bytes = std::make_shared<const std::vector<uint8_t>>(stream.Take());
  return true;
}

int32_t JpegByteSize(const TrecPicture& source, int quality, bool progressive, int index, TProgressCallback progress,
                     bool& cancel, bool optimize) {
  TMemoryStream stream;
  JpegSaveToStream(stream, source.pBIHeader, source.pBits, static_cast<uint8_t>(quality), progressive, index, progress,
                   cancel, optimize);
  return cancel ? -1 : static_cast<int32_t>(stream.Size());
}

int32_t PngByteSize(const TrecPicture& picture, int transCol, bool interlace, int index, TProgressCallback progress,
                    bool& cancel, bool optimize) {
  const TFileBytes bytes = PngBytes(picture, transCol, interlace, index, progress, cancel, optimize);
  return bytes ? static_cast<int32_t>(bytes->size()) : -1;
}

TFileBytes PngBytes(const TrecPicture& picture, int transCol, bool interlace, int index, TProgressCallback progress,
                    bool& cancel, bool optimize) {
  TMemoryStream stream;
  if (optimize)
    PNGSaveOptimised(stream, picture.pBIHeader, picture.pBits, transCol, interlace, index, progress, cancel);
  else
    PNGSaveToStream(stream, picture.pBIHeader, picture.pBits, transCol, interlace, index, progress, cancel);
  if (cancel) return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(stream.Take());
}
