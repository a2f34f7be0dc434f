/*
 * Makes one variant from a source picture and its settings, and encodes, measures or partly
 * decodes files in memory. MakeVariant chooses the path by form: full colour is a copy, a palette
 * goes through ReduceColours, and the lossy forms go through LossyBytes, which describes the file
 * and runs the encoder of its format. DecodeLossyPart goes the other way, from encoded bytes to a
 * 24-bit picture of one rectangle. A cancel shows as an empty picture, null bytes or a size of −1,
 * so results have to be tested before use.
 */
#include "engine/variant_maker.h"

#include <cstring>
#include <vector>

#include "engine/variant_save.h"
#include "formats/jpeg_file.h"
#include "formats/output_format.h"
#include "formats/png_file.h"
#include "formats/png_optimise.h"
#include "picture/colour_reduction.h"
#include "picture/palette_alpha.h"
#include "platform/stream.h"
#include "platform/user_error.h"

TReduceTransparency TrimmedTransparency(const TRangeModel& model) {
  // The result borrows from the model, whose mask and alpha picture must stay in place while a
  // reduction or an encoder uses it.
  return {model.HasTrans, TrimMaskTopLeft(model), static_cast<ptrdiff_t>(RecPictureStride(model.Mask)),
          model.TransColor, model.TrimmedAlpha.pBits ? &model.TrimmedAlpha : nullptr};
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
  // With an opacity picture the reduction reads that one, and source gives only the origin. The
  // mask, the fixed colours, cpType, nearest, quality and splits play no part on this path.
  if (t.opacity) {
    result = ReduceColoursWithAlpha(*t.opacity, options.colours, options.dither, t.colour, index, progress);
    result.ptOrigin = source.ptOrigin;
    return result;
  }
  BmpConv24toNHigh(result.pBIHeader, result.pBits, source.pBIHeader, source.pBits, options.colours, options.cpType,
                   options.dither, options.nearest, t.enabled, t.mask, t.stride, t.colour,
                   options.fixedColours ? fixed.data() : nullptr, static_cast<int>(fixed.size()), index, progress,
                   options.quality, options.splits);
  // The reduction fills in only the header and the pixels, so the position is carried over here.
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
      // Hands the copy over to result; until here the guard frees it if copying throws, and
      // without the release it would free it at the end of the block.
      guard.Release();
      break;
    }
    case TVariantForm::Palette:
      result.picture = ReduceColours(source, settings.reduce, index, progress);
      // ReduceColours has no cancel flag and shows a cancel only by missing pixels, so it is
      // passed on to the run's flag here.
      if (!result.picture.pBits) cancel = true;
      break;
    case TVariantForm::Jpeg:
    case TVariantForm::Webp:
    case TVariantForm::Avif:
      result.bytes = LossyBytes(source, settings, index, progress, cancel);
      // After a cancel there are no bytes and the size keeps its −1.
      if (result.bytes) result.size = static_cast<int32_t>(result.bytes->size());
      break;
  }
  return result;
}

bool LossyForm(TVariantForm form) {
  return form == TVariantForm::Jpeg || form == TVariantForm::Webp || form == TVariantForm::Avif;
}

// Call it only for a form that LossyForm accepts: any form other than Jpeg and Webp comes out as
// Avif.
TFileFormat LossyFormatOf(TVariantForm form) {
  return form == TVariantForm::Jpeg ? TFileFormat::Jpeg : form == TVariantForm::Webp ? TFileFormat::Webp
                                                                                      : TFileFormat::Avif;
}

TFileBytes LossyBytes(const TrecPicture& source, const TVariantSettings& settings, int index,
                      TProgressCallback progress, bool& cancel) {
  const TVariantFile file = DescribeVariantFile(settings, source, nullptr, false);
  TMemoryStream stream;
  OutputFormatOf(LossyFormatOf(settings.form)).encode(stream, file, index, progress, cancel);
  // Whatever the encoder wrote before the cancel is dropped, so a partial file never leaves here.
  if (cancel) return nullptr;
  std::vector<uint8_t> coded = stream.Take();
  // Kept as long as its variant: without the room the stream grew by.
  coded.shrink_to_fit();
  return std::make_shared<const std::vector<uint8_t>>(std::move(coded));
}

namespace {

[[noreturn]] void RaisePartOutside() { throw EUserError("DecodeLossyPart: the part leaves the picture"); }

}  // namespace

TrecPicture DecodeLossyPart(TFileFormat format, const std::vector<uint8_t>& bytes, const TRect& part,
                            const TPoint& origin) {
  TrecPicture picture{};
  // An empty or reversed part ends here, before anything is allocated or decoded.
  if (part.Left >= part.Right || part.Top >= part.Bottom) return picture;
  TPictureGuard guard(picture);
  RecPictureCreate(picture, {origin.X + part.Left, origin.Y + part.Top}, part.Right - part.Left,
                   part.Bottom - part.Top, 24, false);
  const int width = part.Right - part.Left;
  const size_t stride = RecPictureStride(picture);
  int rows = 0;
  TByteView stream(bytes);
  bool cancel = false;
  OutputFormatOf(format).decodePart(stream, part, [&](int y, const uint8_t* bgr, int count) {
    // Has to come before the copy, which takes width pixels whatever count says: a shorter row
    // would be read past its end.
    if (count != width) RaisePartOutside();
    // y counts from the top of the whole picture, as part does. With origin.Y 20 and part.Top 5
    // the new picture starts at 25, and y = 5 gives 20 + 5 = 25, its top row.
    uint8_t* row = RecPicturePixelAddress(picture, picture.ptOrigin.X, origin.Y + y);
    std::memcpy(row, bgr, size_t(3) * size_t(width));
    // A part 3 pixels wide has 9 bytes of colour in a DIB row of 12, so 3 bytes are cleared.
    std::memset(row + size_t(3) * size_t(width), 0, stride - size_t(3) * size_t(width));  // defined padding
    ++rows;
  }, 0, {}, cancel);
  // Too few rows would leave some of the picture unfilled. The guard still owns the picture here
  // and frees it when this raises.
  if (rows != part.Bottom - part.Top) RaisePartOutside();
  guard.Release();
  return picture;
}

int32_t JpegByteSize(const TrecPicture& source, int quality, bool progressive, int index, TProgressCallback progress,
                     bool& cancel, bool optimize) {
  TMemoryStream stream;
  JpegSaveToStream(stream, source.pBIHeader, source.pBits, static_cast<uint8_t>(quality), progressive, index, progress,
                   cancel, optimize);
  // The stream may hold part of a file after a cancel, so its length counts only without one.
  return cancel ? -1 : static_cast<int32_t>(stream.Size());
}

int32_t PngByteSize(const TrecPicture& picture, int transCol, bool interlace, int index, TProgressCallback progress,
                    bool& cancel, bool optimize) {
  // The file is really encoded and held in memory just to be counted; a cancel gives null bytes
  // and so −1.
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
