/*
 * Keeps a chain of pictures, from loaded to working to view to trimmed, and fills the variant
 * slots from the trimmed one. Slots are indexed by tag, while panels_ lists the tags on show; a
 * null pBits marks a missing variant and -1 an unknown size. Commands that alter pictures discard
 * the slots concerned and call GenerateVariants, which makes what is missing in panel order and
 * stops at the first failure. StopFlag carries that stop over to later calls. Source colours must
 * be counted before variants are made, because the palette reduction reads them.
 */
#include "app/variant_engine.h"

#include <cstring>
#include <utility>

#include "app/variant_maker.h"
#include "picture/colour_count.h"
#include "picture/conversion.h"
#include "app/work_picture.h"
#include "platform/message_box.h"
#include "platform/user_error.h"

namespace {

constexpr int kLastColourSlot = 19;

struct TPatternRule {
  uint8_t cpType;
  bool nearest;
};
// Patterns 1..4: range or variance split, through the palette tree or to the nearest colour.
constexpr TPatternRule kPatternRules[4] = {{1, false}, {1, true}, {0, false}, {0, true}};

// Moves ownership: the old pixels are freed and the source record is zeroed, so two records never
// own the same pixels.
void ReplacePicture(TrecPicture& slot, TrecPicture& with) {
  RecPictureFree(slot);
  slot = with;
  with = TrecPicture{};
}

}  // namespace

std::string GroupThousands(int64_t value) {
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in
  // int64_t.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text(value < 0 ? 1 : 0, '-');
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 12345, at i = 2, three are
    // left, giving 12,345.
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

TVariantEngine::TVariantEngine() {
  // The array has no initialiser of its own, and 0 would read as a known size.
  VariantSizes.fill(-1);
  panels_ = AssignPanels(Selection);
}

TVariantEngine::~TVariantEngine() {
  for (TrecPicture& p : VariantPictures) RecPictureFree(p);
  for (TrecPicture* p : {&LoadedPicture, &WorkPicture, &Mask, &View, &TrimmedPicture}) RecPictureFree(*p);
}

bool TVariantEngine::PanelButtonsEnabled(int panel) const {
  if (panel < 0 || panel >= static_cast<int>(panels_.tags.size())) return false;
  // Both tests are needed: DiscardVariants frees a picture without clearing the button flag of its
  // panel.
  return buttonsEnabled_[panel] && VariantPictures[panels_.tags[panel]].pBits != nullptr;
}

std::string TVariantEngine::SizeLabel(int panel) const {
  if (panel < 0 || panel >= static_cast<int>(panels_.tags.size())) return kNotComputedText;
  int32_t size = VariantSizes[panels_.tags[panel]];
  if (size < 0) return kNotComputedText;
  std::string label = "(";
  label += GroupThousands(size);
  label += "Byte)";
  return label;
}

void TVariantEngine::Notify(int panel) const {
  if (PanelChanged) PanelChanged(panel);
}

void TVariantEngine::DiscardVariants(int first, int last) {
  // Sends no notification. Callers either notify the panels themselves or rely on
  // GenerateVariants, which reports each panel it reaches.
  for (int tag = first; tag <= last; ++tag) {
    RecPictureFree(VariantPictures[tag]);
    VariantSizes[tag] = -1;
  }
}

void TVariantEngine::InvalidateColorSizes() {
  // The pictures stay, as just their PNG byte counts are out of date. JPEG sizes lie in the later
  // slots and are kept.
  for (int tag = 0; tag <= kLastColourSlot; ++tag) VariantSizes[tag] = -1;
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] <= kLastColourSlot) Notify(static_cast<int>(panel));
}

void TVariantEngine::TakeLoadedPicture(TrecPicture& picture) {
  // Later steps rely on 24 bits: TrimToRange copies three bytes per pixel. The header test comes
  // first so that the depth of an empty record is not read.
  if (picture.pBIHeader && RecPictureBitCount(picture) != 24) {
    TrecPicture full{};
    RecPictureConvertTo24(full, picture, false);
    RecPictureFree(picture);
    picture = full;
  }
  ReplacePicture(LoadedPicture, picture);
  ResetSizeToDefault();
  ApplySize();
}

void TVariantEngine::ApplySize() {
  if (!LoadedPicture.pBits) return;
  TrecPicture work{}, view{}, trimmed{}, mask{};
  // All four pictures are built in guarded locals before one of the engine's own is replaced. If a
  // step throws, the guards free the locals and the old set stays consistent.
  TPictureGuard guardWork(work), guardView(view), guardTrimmed(trimmed), guardMask(mask);
  MakeWorkPicture(work, LoadedPicture, CurrentSize);
  RecPictureCopy(view, work, true);
  RecPictureCopy(trimmed, work, true);
  // The mask has the size of the working picture, and so of the view, because CountSourceColors
  // addresses it with view coordinates.
  RecPictureCreate(mask, TPoint{}, RecPictureWidth(work), RecPictureHeight(work), 8, false);
  std::memset(mask.pBits, 0, RecPictureImageSize(mask));
  for (TPictureGuard* guard : {&guardWork, &guardView, &guardTrimmed, &guardMask}) guard->Release();
  ReplacePicture(WorkPicture, work);
  ReplacePicture(View, view);
  ReplacePicture(TrimmedPicture, trimmed);
  ReplacePicture(Mask, mask);
  HasTrans = false;
  ResetVariants(true);
}

void TVariantEngine::ResetVariants(bool resetRangeView) {
  DiscardVariants(0, kVariantSlots - 1);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) Notify(static_cast<int>(panel));
  // Counting comes before generating because MakeFarecPicture decides by SourceColorCount whether
  // the source colours can serve as the palette.
  CountSourceColors();
  GenerateVariants();
  if (resetRangeView) {
    RangeZoom = 100;
    RangeScroll = TPoint{};
  }
}

void TVariantEngine::TrimToRange(const TRect& range) {
  const int w = RecPictureWidth(View), h = RecPictureHeight(View);
  if (range.Left < 0 || range.Top < 0 || range.Right < range.Left || range.Bottom < range.Top ||
      range.Right >= w || range.Bottom >= h)
    throw EUserError("TrimToRange: Invalid Range");
  TrecPicture trimmed{};
  TPictureGuard guard(trimmed);
  // Both edges belong to the range: Left 10 and Right 19 give a width of 10, and Left = Right
  // gives 1.
  const int tw = range.Right - range.Left + 1, th = range.Bottom - range.Top + 1;
  // The origin records where the cut lies in the view; CountSourceColors and MakeFarecPicture use
  // it to find the matching part of the mask.
  RecPictureCreate(trimmed, TPoint{range.Left, range.Top}, tw, th, 24, true);
  for (int y = 0; y < th; ++y)
    std::memcpy(BmpPixelAddress(trimmed.pBIHeader, trimmed.pBits, 0, y),
                RecPicturePixelAddress(View, range.Left, range.Top + y), static_cast<size_t>(tw) * 3);
  guard.Release();
  ReplacePicture(TrimmedPicture, trimmed);
  CountSourceColors();
}

void TVariantEngine::AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, uint32_t transColor,
                                 const TRect& range) {
  // Checked before either picture is moved, so after a mismatch the caller still owns both
  // records.
  if (RecPictureWidth(mask) != RecPictureWidth(view) || RecPictureHeight(mask) != RecPictureHeight(view) ||
      RecPictureBitCount(mask) != 8 || RecPictureBitCount(view) != 24)
    throw EUserError("AcceptRange: Mask and View do not match");
  ReplacePicture(Mask, mask);
  ReplacePicture(View, view);
  HasTrans = hasTrans;
  TransColor = transColor;
  StopFlag = false;
  // Mask and View must already be replaced here, since trimming reads the view and the count that
  // follows reads the mask.
  TrimToRange(range);
  DiscardVariants(0, kVariantSlots - 1);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) Notify(static_cast<int>(panel));
  GenerateVariants();
}

void TVariantEngine::CountSourceColors() {
  if (!TrimmedPicture.pBits) return;
  const TPoint o = TrimmedPicture.ptOrigin;
  // The mask pointer is shifted to the trimmed origin, so trimmed pixel (0, 0) meets mask pixel
  // (o.X, o.Y). The mask's own stride is passed because its rows are as wide as the whole view.
  SourceColorCount = BmpGetUsedColorNum(TrimmedPicture.pBIHeader, TrimmedPicture.pBits,
                                        RecPicturePixelAddress(Mask, o.X, o.Y),
                                        static_cast<ptrdiff_t>(RecPictureStride(Mask)), &SourceColors);
  std::string count = SourceColorCount < kUsedColorLimit ? std::to_string(SourceColorCount) + "色" : "4096色以上";
  ConditionLine = "選択部分の色数 = " + count + ", サイズ = (" + std::to_string(RecPictureWidth(TrimmedPicture)) +
                  ", " + std::to_string(RecPictureHeight(TrimmedPicture)) + ")";
}

void TVariantEngine::LayoutVariants() {
  StopFlag = false;
  panels_ = AssignPanels(Selection);
  // The pattern slots hold pictures for one colour count at a time, so a new count makes them
  // stale. Other variants survive a new layout and need not be made again when their panel
  // returns.
  if (panels_.patternMode && panels_.patternSource != PatternBits) {
    PatternBits = panels_.patternSource;
    DiscardVariants(kFirstPatternTag, kFirstPatternTag + 3);
  }
  buttonsEnabled_.fill(false);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    buttonsEnabled_[panel] = VariantPictures[panels_.tags[panel]].pBits != nullptr;
  // Called before generation, so the hook sees the new panels while pictures may still be missing.
  if (LayoutChanged) LayoutChanged();
  GenerateVariants();
}

void TVariantEngine::GenerateVariants() {
  if (StopFlag || !TrimmedPicture.pBits) return;
  const int panelCount = static_cast<int>(panels_.tags.size());
  int missing = 0;
  for (int tag : panels_.tags)
    if (!VariantPictures[tag].pBits) ++missing;
  {
    // The inner scope ends this progress run before CalcPNGSizes starts its own.
    TProgressRun run(Progress);
    int made = 0;
    for (int panel = 0; panel < panelCount; ++panel) {
      const int tag = panels_.tags[panel];
      if (!VariantPictures[tag].pBits) {
        run.Begin(TProgressRunMode::ColourGeneration, missing, false);
        TrecPicture result{};
        try {
          result = MakeFarecPicture(tag, made, run);
        } catch (...) {
          result = TrecPicture{};
        }
        ReplacePicture(VariantPictures[tag], result);
        if (!VariantPictures[tag].pBits) {
          StopFlag = true;
          // With five panels and a failure at index 2, the buttons of 2, 3 and 4 are disabled,
          // while 0 and 1 keep their pictures and buttons.
          for (int later = panel; later < panelCount; ++later) buttonsEnabled_[later] = false;
          Notify(panel);
          break;
        }
        ++made;
      }
      buttonsEnabled_[panel] = true;
      Notify(panel);
    }
  }
  // StopFlag is tested here because CalcPNGSizes clears it on entry and would otherwise measure
  // right after a failure or cancel.
  if (CalcPNGSize && !StopFlag) CalcPNGSizes();
}

TrecPicture TVariantEngine::MakeFarecPicture(int tag, int progressIndex, TProgressRun& run) {
  const TVariantKind kind = VariantKind(tag);
  if (kind == TVariantKind::Jpeg) return MakeJpegVariant(tag, progressIndex, run);
  if (kind == TVariantKind::FullColour) {
    TrecPicture copy{};
    TPictureGuard guard(copy);
    // The slot needs pixels of its own, since it is freed independently of TrimmedPicture.
    RecPictureCopy(copy, TrimmedPicture, false);
    guard.Release();
    return copy;
  }
  if (kind != TVariantKind::Palette && kind != TVariantKind::Pattern)
    throw EUserError("TfrmPikra.MakeFarecPicture: Invalid iIndex");
  run.SetMode(TProgressRunMode::ColourGeneration);
  TReduceOptions options;
  options.dither = Selection.dither;
  options.quality = ReductionQuality;
  const TPoint o = TrimmedPicture.ptOrigin;
  options.transparency = {HasTrans, RecPicturePixelAddress(Mask, o.X, o.Y),
                          static_cast<ptrdiff_t>(RecPictureStride(Mask)), TransColor};
  if (kind == TVariantKind::Palette) {
    options.colours = PaletteColours(tag);
    // When the source already fits, its own colours are handed over as the palette: 12 source
    // colours with room for 16 qualify, 17 do not.
    if (SourceColorCount > 0 && SourceColorCount <= options.colours) options.fixedColours = &SourceColors;
  } else {
    if (PatternBits < 1 || PatternBits > 8) throw EUserError("TfrmPikra.MakeFarecPicture: Invalid iIndex");
    options.colours = PaletteColours(PatternBits);
    // The rule is picked by distance from the first pattern tag: the second pattern tag takes row
    // 1, type 1 with nearest colour.
    options.cpType = kPatternRules[tag - kFirstPatternTag].cpType;
    options.nearest = kPatternRules[tag - kFirstPatternTag].nearest;
    options.fixedColours = &SourceColors;
  }
  return ReduceColours(TrimmedPicture, options, progressIndex, run.Callback());
}

TrecPicture TVariantEngine::MakeJpegVariant(int tag, int progressIndex, TProgressRun& run) {
  run.SetMode(TProgressRunMode::JpegVariants);
  TrecPicture decoded{};
  try {
    int32_t size = -1;
    if (JpegRoundTrip(TrimmedPicture, JpegQuality(tag), Selection.progressive, progressIndex, run.Callback(),
                      StopFlag, decoded, size))
      VariantSizes[tag] = size;
  } catch (...) {
    RecPictureFree(decoded);
    if (ShowMessage)
      ShowMessage(kJpegFailedText);
    else
      ShowMessageBoxV(kJpegFailedText, "Pikra", TMessageIcon::None);
  }
  return decoded;
}

void TVariantEngine::CalcPNGSizes() {
  StopFlag = false;
  if (!TrimmedPicture.pBits) return;
  // Skips panels without a picture as well as sizes already known, so a repeated call measures
  // just what is left.
  auto needsSize = [this](int tag) { return VariantSizes[tag] < 0 && VariantPictures[tag].pBits; };
  int count = 0;
  for (int tag : panels_.tags)
    if (needsSize(tag)) ++count;
  if (count == 0) return;
  TProgressRun run(Progress);
  run.Begin(TProgressRunMode::PngSizes, count, true);
  int measured = 0;
  bool cancel = false;
  for (size_t panel = 0; panel < panels_.tags.size() && !cancel; ++panel) {
    const int tag = panels_.tags[panel];
    if (!needsSize(tag)) continue;
    int32_t size = PngByteSize(VariantPictures[tag], HasTrans ? 0 : -1, Interlace, measured++, run.Callback(), cancel);
    // The cancelled result is dropped and its size stays unknown, so a later call tries again.
    // Sizes measured before it are kept.
    if (cancel) break;
    VariantSizes[tag] = size;
    Notify(static_cast<int>(panel));
  }
}

TToggleResult TVariantEngine::ToggleVariant(int tag) {
  TToggleResult result = Selection.Toggle(tag);
  // A toggle that did not change the selection leaves panels and variants alone.
  if (result == TToggleResult::Changed) LayoutVariants();
  return result;
}

void TVariantEngine::ToggleDither() {
  Selection.dither = !Selection.dither;
  StopFlag = false;
  DiscardVariants(0, kLastColourSlot);
  GenerateVariants();
}

void TVariantEngine::ToggleProgressive() {
  Selection.progressive = !Selection.progressive;
  StopFlag = false;
  DiscardVariants(kFirstJpegTag, kVariantSlots - 1);
  GenerateVariants();
}

void TVariantEngine::SetReductionQuality(const TReductionQuality& quality) {
  const bool refineChanged = quality.refineIterations != ReductionQuality.refineIterations;
  // The diffusion kind has no effect while diffusion is off, so changing it then costs no new
  // variants. The new value is still stored below, ready for ToggleDither.
  const bool modeMatters = Selection.dither && quality.ditherMode != ReductionQuality.ditherMode;
  ReductionQuality = quality;
  if (!refineChanged && !modeMatters) return;
  StopFlag = false;
  for (int tag = 0; tag < kFirstJpegTag; ++tag) {
    const TVariantKind kind = VariantKind(tag);
    // Tags are tested by kind because the full-colour variant lies in this span and does not
    // depend on reduction quality.
    if (kind == TVariantKind::Palette || kind == TVariantKind::Pattern) DiscardVariants(tag, tag);
  }
  GenerateVariants();
}

void TVariantEngine::ToggleInterlace() {
  Interlace = !Interlace;
  InvalidateColorSizes();
  if (CalcPNGSize) CalcPNGSizes();
}

void TVariantEngine::ToggleCalcPNGSize() {
  CalcPNGSize = !CalcPNGSize;
  // Switching the option off keeps the sizes already measured.
  if (CalcPNGSize) CalcPNGSizes();
}
