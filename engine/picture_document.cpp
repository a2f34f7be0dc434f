/*
 * Holds one loaded picture and keeps everything derived from it in step: the working picture,
 * mask, trimmed picture, colour count and the trimmed picture with opacity. Data flows one way,
 * from the loaded picture through ApplySize to the range model, and from there through
 * TrimToRange, which AcceptRange and ApplyMaskPicture also end in. After each cut the colours are
 * counted and the alpha picture is made anew, since both read the trimmed picture. The quality
 * methods change none of this; they compare a made variant, or a file decoded again, with the
 * trimmed picture under the current mask.
 */
#include "engine/picture_document.h"

#include <cmath>
#include <filesystem>

#include "engine/opacity_plane.h"
#include "engine/work_picture.h"
#include "formats/png_file.h"
#include "picture/psnr.h"
#include "picture/colour_count.h"
#include "picture/ssim.h"
#include "platform/stream.h"
#include "platform/user_error.h"
#include "range/range_rect.h"

namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

TPictureDocument::~TPictureDocument() { Clear(); }

// The model goes first, because its working picture may share the bits of loaded_.
void TPictureDocument::Clear() {
  RangeModelFree(range_);
  RecPictureFree(loaded_);
}

bool TPictureDocument::Load(const std::string& fileName, TReadFailure& failure, const TPictureLoader& loader) {
  TrecPicture picture{};
  std::vector<uint8_t> opacity;
  // A failed read returns before anything is replaced, so the document keeps its present picture.
  if (!LoadPicture24WithOpacity(fileName, picture, opacity, failure, loader)) return false;
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(fileName, error);
  // A file size that cannot be read is stored as 0, which switches off the comparison with the
  // source file in the panel texts.
  Take(picture, error ? 0 : static_cast<int64_t>(bytes), std::move(opacity));
  return true;
}

void TPictureDocument::Take(TrecPicture& picture, int64_t sourceFileBytes, std::vector<uint8_t> opacity) {
  TrecPicture full = TakeAs24Bits(picture);
  // The working picture may be the old loaded picture itself, so the model lets go of it first.
  Clear();
  // The opacity plane is stored along with the picture it belongs to, as later steps index it by
  // the width and height of loaded_.
  loaded_ = full;
  opacity_ = std::move(opacity);
  sourceFileBytes_ = sourceFileBytes;
  // The size setting of the previous picture must not carry over, so it is reset before ApplySize
  // uses it.
  ResetSizeToDefault();
  ApplySize();
}

void TPictureDocument::ApplySize() {
  if (!loaded_.pBits) return;
  // At its own size the working picture is loaded_ itself, not a copy; ownSize tells the model so.
  // Otherwise a new picture is made and handed over.
  const bool ownSize = KeepsOwnSize(loaded_, currentSize_);
  TrecPicture work{};
  if (ownSize) {
    work = loaded_;
  } else {
    // Frees a half-made picture if the resampling raises; released once the picture is complete.
    TPictureGuard guard(work);
    MakeWorkPicture(work, loaded_, currentSize_);
    guard.Release();
  }
  RangeSetWorkPicture(range_, work, ownSize);
  workOpacity_.clear();
  if (!opacity_.empty()) {
    // The mask has to carry the picture's own transparency before the cut, and the cut here spans
    // the whole view, so a change of size drops an earlier trim range.
    ApplyOpacityPlane(range_, opacity_, RecPictureWidth(loaded_), RecPictureHeight(loaded_));
    CutTrimmedPicture(range_, RecPictureGetRect(range_.View));
    // Left empty when opacity is only 0 and 255; CutTrimmedAlpha then makes no alpha picture and
    // the mask alone decides.
    if (HasPartialOpacity(opacity_)) workOpacity_ = ResampleOpacity(opacity_, loaded_, currentSize_);
  }
  CountSourceColors();
  CutAlpha();
}

void TPictureDocument::CutAlpha() {
  // The size passed is that of loaded_, since opacity_ is never resampled; only workOpacity_ has
  // the working size.
  CutTrimmedAlpha(range_, workOpacity_, opacity_, RecPictureWidth(loaded_), RecPictureHeight(loaded_));
}

int TPictureDocument::SizeTransCol() const {
  // Partial opacity takes precedence over the mask; without it the result is 0 when there is
  // transparency and −1 when there is none.
  if (range_.TrimmedAlpha.pBits) return kPngAlpha;
  return range_.HasTrans ? 0 : -1;
}

void TPictureDocument::TrimToRange(const TRect& range) {
  // Checked before the cut, so an invalid range leaves the current trimmed picture in place.
  if (!RangeLiesWithin(range, RecPictureWidth(range_.View), RecPictureHeight(range_.View)))
    throw EUserError("TrimToRange: Invalid Range");
  CutTrimmedPicture(range_, range);
  CountSourceColors();
  CutAlpha();
}

void TPictureDocument::AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor,
                                   const TRect& range) {
  // All checks come before the first take, so a refusal changes neither the model nor the caller's
  // pictures. The range is tested here too, because the test in TrimToRange would come only after
  // mask and view were replaced.
  if (RecPictureWidth(mask) != RecPictureWidth(view) || RecPictureHeight(mask) != RecPictureHeight(view) ||
      RecPictureWidth(view) != RecPictureWidth(range_.WorkPicture) ||
      RecPictureHeight(view) != RecPictureHeight(range_.WorkPicture) || RecPictureBitCount(mask) != 8 ||
      RecPictureBitCount(view) != 24)
    throw EUserError("AcceptRange: Mask and View do not match");
  if (!RangeLiesWithin(range, RecPictureWidth(view), RecPictureHeight(view)))
    throw EUserError("TrimToRange: Invalid Range");
  RangeTakePicture(range_.Mask, mask);
  RangeTakeView(range_, view);
  range_.HasTrans = hasTrans;
  range_.TransColor = transColor;
  TrimToRange(range);
}

TMaskPictureFit TPictureDocument::ApplyMaskPicture(const TrecPicture* maskPicture, TColorRef transColor,
                                                   const TRect& range) {
  const TMaskPictureFit fit = ::ApplyMaskPicture(range_, maskPicture, transColor, range);
  // On a misfit nothing is trimmed or recounted; MisfitReason puts the returned value into words.
  if (fit != TMaskPictureFit::Fits) return fit;
  // Without a mask picture the picture's own transparency stays, in the new colour.
  if (!maskPicture && !opacity_.empty())
    ApplyOpacityPlane(range_, opacity_, RecPictureWidth(loaded_), RecPictureHeight(loaded_));
  TrimToRange(range);
  return fit;
}

std::string TPictureDocument::MisfitReason(TMaskPictureFit fit, const TrecPicture* maskPicture) const {
  const std::string picture = SizeText(RecPictureWidth(range_.WorkPicture), RecPictureHeight(range_.WorkPicture));
  switch (fit) {
    case TMaskPictureFit::MaskSize:
      // maskPicture is read only in this case, so it may be null for the others.
      return "the mask is " + SizeText(RecPictureWidth(*maskPicture), RecPictureHeight(*maskPicture)) +
             ", the picture " + picture;
    case TMaskPictureFit::RangeOutside:
      return "the range lies outside the " + picture + " picture";
    case TMaskPictureFit::Fits:
      break;
  }
  return {};
}

void TPictureDocument::CountSourceColors() {
  const TrecPicture& trimmed = range_.TrimmedPicture;
  if (!trimmed.pBits) return;
  // The mask covers the whole working picture, so counting starts at the trim range's corner in it
  // and steps by the mask's stride, not the trimmed picture's.
  sourceColorCount_ = BmpGetUsedColorNum(trimmed.pBIHeader, trimmed.pBits, TrimMaskTopLeft(range_),
                                         static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)), &sourceColors_);
  // Below the limit the count is exact; from the limit on the text only says "or more".
  std::string count = sourceColorCount_ < kUsedColorLimit ? std::to_string(sourceColorCount_) + "色" : "4096色以上";
  conditionLine_ = "選択部分の色数 = " + count + ", サイズ = (" + std::to_string(RecPictureWidth(trimmed)) + ", " +
                   std::to_string(RecPictureHeight(trimmed)) + ")";
}

TVariantSettings TPictureDocument::PaletteSettings(int colours, bool dither, const TReductionQuality& quality,
                                                   bool ownColours) const {
  TVariantSettings settings;
  settings.form = TVariantForm::Palette;
  TReduceOptions& options = settings.reduce;
  options.colours = colours;
  options.dither = dither;
  options.quality = quality;
  options.transparency = TrimmedTransparency(range_);
  // With 12 colours in the selection, a palette of 16 uses them as they are, while one of 8 has to
  // reduce. The pointer refers to this document's sourceColors_, so the settings are valid only
  // while the document lives and the list is not counted anew.
  if (ownColours && sourceColorCount_ > 0 && sourceColorCount_ <= colours) options.fixedColours = &sourceColors_;
  return settings;
}

TPsnr TPictureDocument::QualityOf(const TrecPicture& made) const {
  const TrecPicture& source = range_.TrimmedPicture;
  // Without transparency no mask is passed, so the comparison has no marked pixels to consider.
  const uint8_t* mask = range_.HasTrans ? TrimMaskTopLeft(range_) : nullptr;
  return PicturePsnr(source.pBIHeader, source.pBits, made.pBIHeader, made.pBits, mask,
                     static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)));
}

TPsnr TPictureDocument::LossyQuality(TFileFormat format, const std::vector<uint8_t>& bytes, int index,
                                     TProgressCallback progress, bool& cancel) const {
  const TrecPicture& source = range_.TrimmedPicture;
  const uint8_t* mask = range_.HasTrans ? TrimMaskTopLeft(range_) : nullptr;
  TPsnrRows figure(source.pBIHeader, source.pBits, mask, static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)));
  TByteView stream(bytes);
  const TRect whole{0, 0, RecPictureWidth(source), RecPictureHeight(source)};
  // Rows are compared as the decoder delivers them, so no second full picture is held here. The
  // figure is returned even when cancel was set during decoding, so it counts only while cancel is
  // false.
  OutputFormatOf(format).decodePart(stream, whole, [&](int y, const uint8_t* bgr, int width) {
    figure.AddRow(y, bgr, width);
  }, index, progress, cancel);
  return figure.Result();
}

TPsnr TPictureDocument::FileQuality(const TVariantSettings& settings, TFileFormat format, TProgressCallback progress,
                                    bool& cancel) const {
  TVariantSettings made = settings;
  // The file format overrides the form: full-colour settings saved as JPEG are measured as JPEG,
  // not skipped by the test for full colour below.
  if (format == TFileFormat::Jpeg) made.form = TVariantForm::Jpeg;
  if (format == TFileFormat::Webp) made.form = TVariantForm::Webp;
  if (format == TFileFormat::Avif) made.form = TVariantForm::Avif;
  if (made.form == TVariantForm::FullColour) return TPsnr{};
  if (made.form != TVariantForm::Palette) {
    const TFileBytes bytes = LossyBytes(Trimmed(), made, 0, progress, cancel);
    // The empty figure also stands for a cancelled or failed encoding, so callers look at cancel
    // before they use it.
    if (!bytes) return TPsnr{};
    return LossyQuality(LossyFormatOf(made.form), *bytes, 0, progress, cancel);
  }
  // Palette variants are compared directly as pictures, without writing and decoding a file.
  TrecPicture variant = MakeVariant(Trimmed(), made, 0, progress, cancel).picture;
  TPictureGuard guard(variant);
  if (cancel || !variant.pBits) return TPsnr{};
  return QualityOf(variant);
}

std::optional<double> TPictureDocument::SsimOf(const TrecPicture& made) const {
  const TrecPicture& source = range_.TrimmedPicture;
  const uint8_t* mask = range_.HasTrans ? TrimMaskTopLeft(range_) : nullptr;
  const double ssim = PictureSsim(source.pBIHeader, source.pBits, made.pBIHeader, made.pBits, mask,
                                  static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)));
  // NaN means there is no figure; it becomes an empty optional, so that it cannot slip into
  // comparisons, where NaN is always false against a limit.
  if (std::isnan(ssim)) return std::nullopt;
  return ssim;
}
