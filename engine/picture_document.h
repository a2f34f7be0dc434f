// The document every front end works on, one picture and what a variant of it depends on: the
// loaded picture (24 bits), the output size, the range model (working picture, mask, composite view,
// trimmed picture) and the colours of the trimmed picture. The main window's engine holds one; the
// batch conversion makes one per file; both go the same way from a file to the trimmed picture:
// Load (or Take), then the size, then the mask and range.
// A picture stands for the working, view and trimmed pictures until they differ, and the loaded
// picture is the working picture at its own size: none of them is copied before it must be.
#pragma once
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture_file.h"
#include "engine/size_setting.h"
#include "engine/variant_maker.h"
#include "picture/quality_figure.h"
#include "picture/rec_picture.h"
#include "range/mask_picture.h"
#include "range/range_model.h"
#include "support/list_vex.h"

class TPictureDocument {
 public:
  TPictureDocument() = default;
  ~TPictureDocument();
  TPictureDocument(const TPictureDocument&) = delete;
  TPictureDocument& operator=(const TPictureDocument&) = delete;

  bool HasPicture() const { return range_.TrimmedPicture.pBits != nullptr; }
  const TrecPicture& LoadedPicture() const { return loaded_; }
  const TRangeModel& Range() const { return range_; }
  const TrecPicture& Trimmed() const { return range_.TrimmedPicture; }
  const TSizeSetting& CurrentSize() const { return currentSize_; }
  const TSizeSetting& DefaultSize() const { return defaultSize_; }
  void SetDefaultSize(const TSizeSetting& size) { defaultSize_ = size; }
  void ResetSizeToDefault() { currentSize_ = defaultSize_; }
  // Sets the size without resampling (ApplySize follows).
  void SetCurrentSize(const TSizeSetting& size) { currentSize_ = size; }
  int32_t SourceColorCount() const { return sourceColorCount_; }
  const TListPtrVex& SourceColors() const { return sourceColors_; }
  // "選択部分の色数 = 12色, サイズ = (24, 4)"; empty before the first picture.
  const std::string& ConditionLine() const { return conditionLine_; }
  // The byte size of the file the picture was opened from; 0 for a pasted or scanned picture.
  int64_t SourceFileBytes() const { return sourceFileBytes_; }

  // Reads the file at 24 bits; false with the reason when it cannot be read (the document then
  // stays as it was). Otherwise as Take with the file's byte size and the opacity of a 32-bit
  // picture the loader gives (see PictureFileLoader).
  bool Load(const std::string& fileName, TReadFailure& failure, const TPictureLoader& loader = PictureFileLoader());
  // A new picture (other depths converted to 24 bits, origin 0, 0), taken over and zeroed: the size
  // becomes the default size and the working picture is made (ApplySize). opacity is the picture's
  // own transparency (one byte a pixel, rows bottom first; empty: opaque), marked in the mask at
  // every size the picture is given; partial transparency is kept as well (Range().TrimmedAlpha).
  void Take(TrecPicture& picture, int64_t sourceFileBytes = 0, std::vector<uint8_t> opacity = {});
  // Frees every picture (before the working picture changes under whoever reads it).
  void Clear();
  // The loaded picture resampled into the working picture at the current size; range and mask
  // reset to the picture's own transparency, the colours counted.
  void ApplySize();
  // Mask and view move in (the caller's records are zeroed), then the picture is trimmed to the
  // inclusive range. Raises when they do not match the working picture or the range leaves it.
  void AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor, const TRect& range);
  // A mask picture (nullptr: none, the picture's own transparency stays) whose light pixels become
  // transparent in transColor, and the inclusive trim range; the document is unchanged when they
  // do not fit. Gives the fit.
  TMaskPictureFit ApplyMaskPicture(const TrecPicture* maskPicture, TColorRef transColor, const TRect& range);
  // The mask picture's misfit in words ("the mask is 24 x 4, the picture 5 x 5").
  std::string MisfitReason(TMaskPictureFit fit, const TrecPicture* maskPicture) const;

  // A reduction of the trimmed picture to a number of colours (2 … 256): the source's own colours
  // when they fit (ownColours), the mask's transparency, the diffusion and the reduction quality.
  TVariantSettings PaletteSettings(int colours, bool dither, const TReductionQuality& quality,
                                   bool ownColours = true) const;
  // The quality figure of a made picture against the trimmed one (marked pixels left out when
  // transparency is on). Read-only: workers call it.
  TPsnr QualityOf(const TrecPicture& made) const;
  // The same figure of a lossy file's picture (JPEG, WebP, AVIF: its bytes), summed while its rows
  // are decoded, without a decoded picture. cancel tells whether the progress callback cancelled
  // it. Decoder errors raise.
  TPsnr LossyQuality(TFileFormat format, const std::vector<uint8_t>& bytes, int index, TProgressCallback progress,
                     bool& cancel) const;
  // The quality figure of the file of a variant in a format: a lossy file (JPEG, WebP, AVIF) decoded
  // again, a palette variant as it is made, a full-colour file identical. cancel tells whether it
  // was cancelled.
  TPsnr FileQuality(const TVariantSettings& settings, TFileFormat format, TProgressCallback progress,
                    bool& cancel) const;
  // Its structural similarity, with the windows centred on marked pixels left out; nullopt when no
  // window fits the picture.
  std::optional<double> SsimOf(const TrecPicture& made) const;
  // The PNG transparency of the palette variants: their entries' opacity while the picture has
  // partial transparency (kept with KeepAlpha), else palette entry 0 transparent while transparency
  // is on, −1 otherwise.
  int SizeTransCol() const;

 private:
  void TrimToRange(const TRect& range);
  void CountSourceColors();
  void CutAlpha();

  TrecPicture loaded_{};  // at its own size also the range model's (borrowed) working picture
  std::vector<uint8_t> opacity_;  // the loaded picture's opacity plane, empty when opaque
  // The opacity plane at the working picture's size while the picture has partial transparency
  // (values between 0 and 255); empty otherwise, and the mask alone then stands for it.
  std::vector<uint8_t> workOpacity_;
  TRangeModel range_;
  TSizeSetting currentSize_, defaultSize_;
  int32_t sourceColorCount_ = 0;
  TListPtrVex sourceColors_;
  std::string conditionLine_;
  int64_t sourceFileBytes_ = 0;
};
