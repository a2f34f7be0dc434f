/*
 * Carries each change through to the panels: a command updates the document or the choices,
 * discards the slots that depend on the change, then calls GenerateVariants, which makes what is
 * missing and goes on to measure sizes. Slots are addressed by tag and the display by panel, with
 * panels_ mapping one to the other. stopFlag_ links the commands: while it is set GenerateVariants
 * does nothing, so a command meant to resume must clear it first. Discarding comes before the
 * document's pictures change, because slots and size jobs may point at those pictures.
 */
#include "engine/variant_engine.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/memory_admission.h"
#include "engine/work_picture.h"
#include "formats/rec_picture_clipboard.h"
#include "platform/message_box.h"
#include "platform/user_error.h"
#include "range/mask_picture.h"
#include "range/range_rect.h"

TVariantEngine::TVariantEngine() {
  // The hook is looked up through this at each call, so one assigned after construction is still
  // reached.
  sizes_.BackgroundReady = [this] {
    if (BackgroundSizeReady) BackgroundSizeReady();
  };
}

// The background stops before the slots' pictures go.
TVariantEngine::~TVariantEngine() { sizes_.CancelBackground(); }

// --- Read access ---------------------------------------------------------------------------------

bool TVariantEngine::PanelButtonsEnabled(int panel) const {
  // Tag 0 means the panel is not in use; testing it first keeps such a panel number from indexing
  // buttonsEnabled_.
  const int tag = PanelTag(panel);
  return tag != 0 && buttonsEnabled_[static_cast<size_t>(panel)] && variants_.Made(tag);
}

std::optional<double> TVariantEngine::VariantSsim(int tag) const {
  // A lossy variant keeps only its file, so WholePicture is given a record to decode into. The
  // result may lie in that record and must not be used after this method returns.
  TrecPicture decoded{};
  TPictureGuard guard(decoded);
  const TrecPicture* made = variants_.WholePicture(tag, decoded);
  if (!made) return std::nullopt;
  return doc_.SsimOf(*made);
}

void TVariantEngine::SetQualityInLabel(bool on) {
  qualityInLabel_ = on;
  NotifyAll();
}

// --- Hooks ---------------------------------------------------------------------------------------

void TVariantEngine::SetMinPsnr(double decibels) {
  // A negative figure or a NaN fails the comparison and becomes 0, which means no floor.
  texts_.SetMinPsnr(decibels > 0 ? decibels : 0);
  NotifyAll();
}

// Example: the mark sits on panel 2 and a new size for panel 5 makes that the smallest. Panel 5 is
// notified first, then panel 2 to lose its mark; panel 5 is skipped in the loop as already told.
void TVariantEngine::Notify(int panel) const {
  if (!PanelChanged) return;
  PanelChanged(panel);
  // A panel's new size or figure may move the floor's mark from another panel, or onto one.
  const int marked = SmallestPanelReaching();
  if (marked == floorPanel_) return;
  const int before = floorPanel_;
  // Stored before the hooks run, so a hook that leads back into Notify compares with the new mark
  // and does not announce the same move again.
  floorPanel_ = marked;
  // Either value may be −1 for no mark, and the earlier one may lie beyond the panels of a newer
  // layout.
  for (int other : {before, marked})
    if (other >= 0 && other != panel && other < static_cast<int>(panels_.tags.size())) PanelChanged(other);
}

void TVariantEngine::NotifyAll() const {
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) Notify(static_cast<int>(panel));
}

void TVariantEngine::Show(const std::string& message) const {
  if (ShowMessage)
    ShowMessage(message);
  else
    ShowMessageBoxV(message, "Pikra", TMessageIcon::None);
}

// --- Pictures in ---------------------------------------------------------------------------------

uint64_t TVariantEngine::ExpectedBytesPerPixel() const {
  // The panels the selection lays out, which may not be laid out yet, the AVIF encoders among them.
  if (expectedBytesPerPixel_) return expectedBytesPerPixel_;
  const std::vector<int> tags = AssignPanels(choices_.selection).tags;
  const auto avif = std::count_if(tags.begin(), tags.end(), [](int tag) { return VariantFileFormat(tag) == TFileFormat::Avif; });
  return PanelsBytesPerPixel(tags.size(), choices_.calcPngSize, static_cast<size_t>(avif));
}

bool TVariantEngine::OpenFile(const std::string& fileName, std::string* reason, std::string* japaneseReason) {
  stopFlag_ = false;
  TrecPicture picture{};
  TReadFailure failure;
  TLoadWarningLog warnings;
  std::vector<uint8_t> opacity;
  TMemoryNeed need(ExpectedBytesPerPixel());
  // The scope must be open before the read, since that is when the expected cost is checked.
  TPictureAdmissionScope admission(&need);
  if (!LoadPicture24WithOpacity(fileName, picture, opacity, failure, PictureFileLoader(loadOptions_, &warnings))) {
    if (reason) *reason = failure.English;
    if (japaneseReason) *japaneseReason = failure.Japanese;
    return false;
  }
  // The error_code form does not throw: a size that cannot be read is passed on as 0, and the
  // picture is still taken in.
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(fileName, error);
  TakeIn(picture, true, error ? 0 : static_cast<int64_t>(bytes), std::move(opacity));
  // Must follow TakeIn, which clears the warnings of the picture before.
  loadWarnings_ = warnings.Seen();
  return true;
}

bool TVariantEngine::PastePackedDib(const void* block) {
  stopFlag_ = false;
  return TakePackedDib(block, true);
}

bool TVariantEngine::TakeScannedPicture(const void* block) { return TakePackedDib(block, false); }

bool TVariantEngine::TakePackedDib(const void* block, bool resume) {
  if (!block) return false;
  TrecPicture picture{};
  TPictureGuard guard(picture);
  TMemoryNeed need(ExpectedBytesPerPixel());
  TPictureAdmissionScope admission(&need);
  try {
    RecPictureLoadFromClipboardFormat(picture, CF_DIB, block, false);
  } catch (const EUserError&) {
    return false;
  }
  // A load may end without raising and still give no picture; that counts as unreadable too.
  if (!picture.pBIHeader) return false;
  // TakeIn takes the picture over, so the guard must let go of it first.
  guard.Release();
  TakeIn(picture, resume);
  return true;
}

void TVariantEngine::TakeLoadedPicture(TrecPicture& picture) { TakeIn(picture, false); }

void TVariantEngine::TakeIn(TrecPicture& picture, bool resume, int64_t sourceFileBytes,
                           std::vector<uint8_t> opacity) {
  if (resume) stopFlag_ = false;
  loadWarnings_.clear();
  // The conversion runs before anything is discarded, so if it raises, the current picture and its
  // variants are still there.
  TrecPicture full = TakeAs24Bits(picture);
  // Nothing of the old picture outlives it, even when the new one cannot be resampled.
  DiscardVariants(kAllSlots);
  doc_.Take(full, sourceFileBytes, std::move(opacity));
  ResetVariants();
}

bool TVariantEngine::ApplySize(const TSizeSetting& size) {
  // Clamped before the comparison, so a request beyond the limits that lands on the current size
  // counts as no change.
  const TSizeSetting s = ClampSizeSetting(size);
  if (s == doc_.CurrentSize()) return false;
  doc_.SetCurrentSize(s);
  ApplySize();
  return true;
}

void TVariantEngine::ApplySize() {
  // Without a picture the size has only been stored; the overload above still answers true.
  if (!doc_.LoadedPicture().pBits) return;
  DiscardVariants(kAllSlots);
  doc_.ApplySize();
  ResetVariants();
}

void TVariantEngine::ResetVariants() {
  DiscardVariants(kAllSlots);
  // Panels are notified while their slots are empty, so they can show that before the possibly
  // long making starts. WorkPictureReplaced is called even when a stop kept GenerateVariants from
  // making anything.
  NotifyAll();
  GenerateVariants();
  if (WorkPictureReplaced) WorkPictureReplaced();
}

void TVariantEngine::AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor,
                                 const TRect& range) {
  DiscardVariants(kAllSlots);
  doc_.AcceptRange(mask, view, hasTrans, transColor, range);
  RangeAccepted();
}

void TVariantEngine::RangeAccepted() {
  stopFlag_ = false;
  DiscardVariants(kAllSlots);
  NotifyAll();
  GenerateVariants();
}

bool TVariantEngine::AcceptMaskPicture(const TrecPicture* maskPicture, TColorRef transColor, const TRect& range,
                                       std::string& reason) {
  // The fit is checked before anything is discarded, so a refusal leaves picture, range and
  // variants as they were.
  const TMaskPictureFit fit = MaskPictureFit(doc_.Range(), maskPicture, range);
  if (fit != TMaskPictureFit::Fits) {
    reason = doc_.MisfitReason(fit, maskPicture);
    return false;
  }
  DiscardVariants(kAllSlots);
  doc_.ApplyMaskPicture(maskPicture, transColor, range);
  RangeAccepted();
  return true;
}

// --- Settings and commands -------------------------------------------------------------------------

void TVariantEngine::SetReductionQuality(const TReductionQuality& quality) {
  TReductionQuality& current = choices_.reductionQuality;
  const bool refineChanged = quality.refineIterations != current.refineIterations;
  // With diffusion off, a new kind is only stored. It takes effect later, because SetDither
  // discards the colour slots when diffusion is turned on.
  const bool modeMatters = choices_.selection.dither && quality.ditherMode != current.ditherMode;
  current = quality;
  if (!refineChanged && !modeMatters) return;
  stopFlag_ = false;
  for (int tag = 0; tag < kFirstJpegTag; ++tag)
    if (ReductionQualityDiscards(tag)) DiscardVariants({tag, tag});
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::DiscardVariant(int tag) {
  // The size goes first: a background job may still be reading the picture that the next call
  // discards.
  sizes_.Forget(tag);
  variants_.Discard(tag);
}

void TVariantEngine::DiscardVariants(TSlotRange slots) {
  // Both ends are included, so {tag, tag} names a single slot.
  for (int tag = slots.first; tag <= slots.last; ++tag) DiscardVariant(tag);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] >= slots.first && panels_.tags[panel] <= slots.last) buttonsEnabled_[panel] = false;
}

void TVariantEngine::InvalidateColorSizes() {
  for (int tag = kColourSlots.first; tag <= kColourSlots.last; ++tag) sizes_.Forget(tag);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] <= kColourSlots.last) Notify(static_cast<int>(panel));
}

void TVariantEngine::LayoutVariants() {
  stopFlag_ = false;
  panels_ = AssignPanels(choices_.selection);
  // The four pattern slots are shared by all colour depths, so pictures of another depth must go
  // before they are taken for made. For example, patternBits starts at 0, so the first pattern
  // layout stores its depth and discards. Leaving pattern mode keeps the value, and returning at
  // the same depth can reuse the pictures.
  if (panels_.patternMode && panels_.patternSource != choices_.patternBits) {
    choices_.patternBits = panels_.patternSource;
    DiscardVariants(kPatternSlots);
  }
  // A panel number may now stand for another tag, so the old states mean nothing; panels whose
  // variants already exist are enabled at once.
  buttonsEnabled_.fill(false);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) buttonsEnabled_[panel] = variants_.Made(panels_.tags[panel]);
  variants_.DropPainted(panels_.tags);
  if (LayoutChanged) LayoutChanged();
  GenerateVariants();
}

void TVariantEngine::GenerateVariants() {
  if (stopFlag_ || !HasPicture()) return;
  TMakeRun run;
  run.tags = &panels_.tags;
  run.document = &doc_;
  run.settingsOf = [this](int tag) { return SettingsForTag(tag); };
  run.threads = choices_.workerThreads;
  run.progress = Progress;
  // A lossy variant is already encoded when made, so its size is recorded here and MissingSizes
  // need not list it.
  run.lossyMade = [this](int tag, const TPreparedFile& file) {
    sizes_.Know(tag, static_cast<int32_t>(file.Size()), file.format, file.bytes);
  };
  run.show = [this](const std::string& message) { Show(message); };
  run.panelDone = [this](int panel, bool enabled) {
    buttonsEnabled_[static_cast<size_t>(panel)] = enabled;
    Notify(panel);
  };
  // A failure or cancel during the run is seen in stopFlag_ afterwards, and the sizes are then
  // left unmeasured.
  variants_.MakeMissing(run, stopFlag_);
  if (!stopFlag_) MeasureSizes();
}

void TVariantEngine::MeasureSizes() {
  if (sizesInBackground_)
    StartBackgroundSizes();
  else if (choices_.calcPngSize)
    CalcPNGSizes();
}

std::vector<TPngSizeJob> TVariantEngine::MissingSizes() const {
  std::vector<TPngSizeJob> jobs;
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) {
    const int tag = panels_.tags[panel];
    const TrecPicture* made = variants_.Variant(tag);
    // Variant gives nullptr for unmade and lossy slots alike, so only palette and full-colour
    // pictures become jobs.
    if (sizes_.Size(tag) < 0 && made) {
      // A full-colour file with opacity is measured as it is written.
      const TVariantFile file = ChosenVariantFile(tag, choices_, doc_, made);
      // The job points at the picture instead of copying it, so that picture must stay until the
      // measurement has ended or been cancelled.
      jobs.push_back({static_cast<int>(panel), tag, &PictureWithAlpha(file, *made), PngTransIndex(file)});
    }
  }
  return jobs;
}

void TVariantEngine::StartBackgroundSizes() {
  if (!HasPicture()) return;
  sizes_.StartBackground(MissingSizes(), choices_.interlace, choices_.optimize, choices_.workerThreads);
}

void TVariantEngine::CollectBackgroundSizes() {
  sizes_.CollectBackground([this](int tag) { return variants_.Made(tag); },
                           [this](int tag) {
                             // Sizes are kept by tag but the hook takes panels; a tag no longer
                             // laid out notifies nobody.
                             for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
                               if (panels_.tags[panel] == tag) Notify(static_cast<int>(panel));
                           });
}

void TVariantEngine::WaitForBackgroundSizes() {
  sizes_.WaitForBackground();
  CollectBackgroundSizes();
}

void TVariantEngine::SetSizesInBackground(bool on) {
  if (on == sizesInBackground_) return;
  sizesInBackground_ = on;
  // Turning it off cancels nothing here: what is already queued can still be collected.
  if (on) StartBackgroundSizes();
}

// The sizes are measured side by side, one task per panel; each is shown as soon as it is known.
void TVariantEngine::CalcPNGSizes() {
  stopFlag_ = false;
  if (!HasPicture()) return;
  // What the background has measured is kept; the rest is measured here.
  CollectBackgroundSizes();
  // Cancelled before MissingSizes is asked, so no picture is measured twice at once. If 5 sizes
  // were missing and 3 have been collected, 2 jobs remain.
  sizes_.CancelBackground();
  sizes_.MeasurePng(MissingSizes(), choices_.interlace, choices_.optimize, choices_.workerThreads, Progress,
                    [this](int panel) { Notify(panel); });
}

TToggleResult TVariantEngine::ToggleVariant(int tag) {
  TToggleResult result = choices_.selection.Toggle(tag);
  if (result == TToggleResult::Changed) LayoutVariants();
  return result;
}

void TVariantEngine::SetDither(bool on) {
  if (on == choices_.selection.dither) return;
  choices_.selection.dither = on;
  stopFlag_ = false;
  DiscardVariants(kColourSlots);
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetProgressive(bool on) {
  if (on == choices_.selection.progressive) return;
  choices_.selection.progressive = on;
  stopFlag_ = false;
  DiscardVariants(kJpegSlots);
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetInterlace(bool on) {
  if (on == choices_.interlace) return;
  choices_.interlace = on;
  // Interlacing changes the PNG bytes but not the pixels, so the pictures stay and no
  // GenerateVariants is needed. With neither background sizes nor the PNG size option, the sizes
  // simply stay unknown.
  InvalidateColorSizes();
  MeasureSizes();
}

void TVariantEngine::SetOptimize(bool on) {
  if (on == choices_.optimize) return;
  choices_.optimize = on;
  stopFlag_ = false;
  // The JPEG variants' files and every measured PNG size change.
  DiscardVariants(kJpegSlots);
  InvalidateColorSizes();
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetCalcPNGSize(bool on) {
  if (on == choices_.calcPngSize) return;
  choices_.calcPngSize = on;
  // Turning the option off keeps the sizes already known.
  if (choices_.calcPngSize) MeasureSizes();
}
