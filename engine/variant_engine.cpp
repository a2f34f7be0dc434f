#include "engine/variant_engine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/parallel_tasks.h"
#include "engine/picture_file.h"
#include "engine/work_picture.h"
#include "formats/rec_picture_clipboard.h"
#include "picture/colour_count.h"
#include "platform/atomic_file.h"
#include "platform/message_box.h"
#include "platform/user_error.h"
#include "range/mask_picture.h"
#include "range/range_rect.h"

namespace {

constexpr int kLastColourSlot = 19;

struct TPatternRule {
  uint8_t cpType;
  bool nearest;
};
// Patterns 1..4: range or variance split, through the palette tree or to the nearest colour.
constexpr TPatternRule kPatternRules[4] = {{1, false}, {1, true}, {0, false}, {0, true}};

void ReplacePicture(TrecPicture& slot, TrecPicture& with) {
  RecPictureFree(slot);
  slot = with;
  with = TrecPicture{};
}

bool ValidTag(int tag) { return tag >= 0 && tag < kVariantSlots; }

}  // namespace

std::string GroupThousands(int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text(value < 0 ? 1 : 0, '-');
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::string PsnrText(const TPsnr& psnr) {
  if (psnr.Identical()) return "∞ (劣化なし)";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", psnr.Decibels());
  return text;
}

TVariantEngine::TVariantEngine() {
  sizes_.fill(-1);
  background_.Ready = [this] {
    if (BackgroundSizeReady) BackgroundSizeReady();
  };
}

TVariantEngine::~TVariantEngine() {
  background_.CancelAll();
  for (TrecPicture& p : variants_) RecPictureFree(p);
  RangeModelFree(range_);
  FreeLoaded();
}

void TVariantEngine::FreeLoaded() { RecPictureFree(loaded_); }

// --- Read access ---------------------------------------------------------------------------------

const TrecPicture* TVariantEngine::Variant(int tag) const {
  return ValidTag(tag) && variants_[tag].pBits ? &variants_[tag] : nullptr;
}

int32_t TVariantEngine::VariantSize(int tag) const { return ValidTag(tag) ? sizes_[tag] : -1; }

const TPsnr* TVariantEngine::VariantQuality(int tag) const {
  return ValidTag(tag) && quality_[tag] ? &*quality_[tag] : nullptr;
}

std::string TVariantEngine::QualityText(int panel) const {
  const TPsnr* quality = VariantQuality(PanelTag(panel));
  return quality ? "PSNR " + PsnrText(*quality) : std::string();
}

int TVariantEngine::PanelTag(int panel) const {
  return panel >= 0 && panel < static_cast<int>(panels_.tags.size()) ? panels_.tags[panel] : 0;
}

std::string TVariantEngine::PanelCaption(int panel) const { return PanelLabel(PanelTag(panel)); }

bool TVariantEngine::PanelButtonsEnabled(int panel) const {
  const int tag = PanelTag(panel);
  return tag != 0 && buttonsEnabled_[panel] && variants_[tag].pBits != nullptr;
}

std::string TVariantEngine::SizeLabel(int panel, TSizeLabelForm form) const {
  if (!HasPicture()) return panel == 0 ? kUnknownSizeText : kNotComputedText;
  const int32_t size = VariantSize(PanelTag(panel));
  const TPsnr* quality = form == TSizeLabelForm::WithQuality ? VariantQuality(PanelTag(panel)) : nullptr;
  const std::string figure = quality ? " " + PsnrText(*quality) : std::string();
  if (PanelTag(panel) == 0 || size < 0) return kNotComputedText + figure;
  const char* unit = form == TSizeLabelForm::Number ? "" : "Byte";
  return (VariantLarger(PanelTag(panel)) ? kLargerMark : "") + ("(" + GroupThousands(size) + unit + ")") + figure;
}

void TVariantEngine::SetQualityInLabel(bool on) {
  qualityInLabel_ = on;
  NotifyAll();
}

int TVariantEngine::BestPanelWithin(int64_t maxBytes) const {
  int best = -1;
  double bestDb = 0;
  for (int panel = 0; panel < static_cast<int>(panels_.tags.size()); ++panel) {
    const int tag = panels_.tags[panel];
    const TPsnr* quality = VariantQuality(tag);
    const int32_t size = VariantSize(tag);
    if (!quality || size < 0 || size > maxBytes) continue;
    const double db = quality->Decibels();
    if (best < 0 || db > bestDb || (db == bestDb && size < VariantSize(panels_.tags[best]))) {
      best = panel;
      bestDb = db;
    }
  }
  return best;
}

bool TVariantEngine::VariantLarger(int tag) const {
  return sourceFileBytes_ > 0 && VariantSize(tag) >= 0 && VariantSize(tag) >= sourceFileBytes_;
}

std::string TVariantEngine::PanelToolTip(int panel) const {
  std::string tip = QualityText(panel);
  if (VariantLarger(PanelTag(panel))) {
    if (!tip.empty()) tip += "\n";
    tip += "元のファイル (" + GroupThousands(sourceFileBytes_) + "Byte) 以上の大きさです";
  }
  return tip;
}

// --- Hooks ---------------------------------------------------------------------------------------

void TVariantEngine::Notify(int panel) const {
  if (PanelChanged) PanelChanged(panel);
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

bool TVariantEngine::OpenFile(const std::string& fileName, std::string* reason) {
  stopFlag_ = false;
  TrecPicture picture{};
  std::string why;
  if (!LoadPicture24(fileName, picture, why)) {
    if (reason) *reason = why;
    return false;
  }
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(fileName, error);
  TakeIn(picture, true, error ? 0 : static_cast<int64_t>(bytes));
  return true;
}

bool TVariantEngine::PastePackedDib(const void* block) {
  stopFlag_ = false;
  if (!block) return false;
  TrecPicture picture{};
  TPictureGuard guard(picture);
  try {
    RecPictureLoadFromClipboardFormat(picture, CF_DIB, block, false);
  } catch (const EUserError&) {
    return false;
  }
  if (!picture.pBIHeader) return false;
  guard.Release();
  TakeIn(picture, true);
  return true;
}

void TVariantEngine::TakeScannedPicture(TrecPicture& picture) { TakeIn(picture, false); }

void TVariantEngine::TakeLoadedPicture(TrecPicture& picture) { TakeIn(picture, false); }

void TVariantEngine::TakeIn(TrecPicture& picture, bool resume, int64_t sourceFileBytes) {
  if (resume) stopFlag_ = false;
  sourceFileBytes_ = sourceFileBytes;
  TrecPicture full = TakeAs24Bits(picture);
  // Nothing of the old picture outlives it, even when the new one cannot be resampled; the working
  // picture may be the old loaded picture itself, so the model lets go of it first.
  DiscardVariants(0, kVariantSlots - 1);
  RangeModelFree(range_);
  FreeLoaded();
  loaded_ = full;
  ResetSizeToDefault();
  ApplySize();
}

bool TVariantEngine::ApplySize(const TSizeSetting& size) {
  const TSizeSetting s = ClampSizeSetting(size);
  if (s == currentSize_) return false;
  currentSize_ = s;
  ApplySize();
  return true;
}

void TVariantEngine::ApplySize() {
  if (!loaded_.pBits) return;
  const bool ownSize = KeepsOwnSize(loaded_, currentSize_);
  TrecPicture work{};
  if (ownSize) {
    work = loaded_;
  } else {
    TPictureGuard guard(work);
    MakeWorkPicture(work, loaded_, currentSize_);
    guard.Release();
  }
  RangeSetWorkPicture(range_, work, ownSize);
  ResetVariants(true);
}

void TVariantEngine::ResetVariants(bool resetRangeView) {
  DiscardVariants(0, kVariantSlots - 1);
  NotifyAll();
  CountSourceColors();
  GenerateVariants();
  if (resetRangeView) rangeView_ = TRangeViewState{};
}

void TVariantEngine::TrimToRange(const TRect& range) {
  if (!RangeLiesWithin(range, RecPictureWidth(range_.View), RecPictureHeight(range_.View)))
    throw EUserError("TrimToRange: Invalid Range");
  CutTrimmedPicture(range_, range);
  CountSourceColors();
}

void TVariantEngine::AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor,
                                 const TRect& range) {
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
  RangeAccepted(range);
}

void TVariantEngine::RangeAccepted(const TRect& range) {
  stopFlag_ = false;
  TrimToRange(range);
  DiscardVariants(0, kVariantSlots - 1);
  NotifyAll();
  GenerateVariants();
}

bool TVariantEngine::AcceptMaskPicture(const TrecPicture* maskPicture, TColorRef transColor, const TRect& range,
                                       std::string& reason) {
  const int w = RecPictureWidth(range_.WorkPicture), h = RecPictureHeight(range_.WorkPicture);
  const auto size = [](int width, int height) { return std::to_string(width) + " x " + std::to_string(height); };
  switch (ApplyMaskPicture(range_, maskPicture, transColor, range)) {
    case TMaskPictureFit::MaskSize:
      reason = "the mask is " + size(RecPictureWidth(*maskPicture), RecPictureHeight(*maskPicture)) +
               ", the picture " + size(w, h);
      return false;
    case TMaskPictureFit::RangeOutside:
      reason = "the range lies outside the " + size(w, h) + " picture";
      return false;
    case TMaskPictureFit::Fits:
      break;
  }
  RangeAccepted(range);
  return true;
}

void TVariantEngine::CountSourceColors() {
  const TrecPicture& trimmed = range_.TrimmedPicture;
  if (!trimmed.pBits) return;
  sourceColorCount_ = BmpGetUsedColorNum(trimmed.pBIHeader, trimmed.pBits, TrimMaskTopLeft(range_),
                                         static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)), &sourceColors_);
  std::string count = sourceColorCount_ < kUsedColorLimit ? std::to_string(sourceColorCount_) + "色" : "4096色以上";
  conditionLine_ = "選択部分の色数 = " + count + ", サイズ = (" + std::to_string(RecPictureWidth(trimmed)) + ", " +
                   std::to_string(RecPictureHeight(trimmed)) + ")";
}

// --- Settings and commands -------------------------------------------------------------------------

void TVariantEngine::SetReductionQuality(const TReductionQuality& quality) {
  const bool refineChanged = quality.refineIterations != reductionQuality_.refineIterations;
  const bool modeMatters = selection_.dither && quality.ditherMode != reductionQuality_.ditherMode;
  reductionQuality_ = quality;
  if (!refineChanged && !modeMatters) return;
  stopFlag_ = false;
  for (int tag = 0; tag < kFirstJpegTag; ++tag) {
    const TVariantKind kind = VariantKind(tag);
    if (kind == TVariantKind::Palette || kind == TVariantKind::Pattern) DiscardVariants(tag, tag);
  }
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::DiscardVariants(int first, int last) {
  for (int tag = first; tag <= last; ++tag) {
    background_.Cancel(tag);
    RecPictureFree(variants_[tag]);
    sizes_[tag] = -1;
    quality_[tag].reset();
  }
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] >= first && panels_.tags[panel] <= last) buttonsEnabled_[panel] = false;
}

void TVariantEngine::InvalidateColorSizes() {
  for (int tag = 0; tag <= kLastColourSlot; ++tag) {
    background_.Cancel(tag);
    sizes_[tag] = -1;
  }
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] <= kLastColourSlot) Notify(static_cast<int>(panel));
}

void TVariantEngine::LayoutVariants() {
  stopFlag_ = false;
  panels_ = AssignPanels(selection_);
  if (panels_.patternMode && panels_.patternSource != patternBits_) {
    patternBits_ = panels_.patternSource;
    DiscardVariants(kFirstPatternTag, kFirstPatternTag + 3);
  }
  buttonsEnabled_.fill(false);
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    buttonsEnabled_[panel] = variants_[panels_.tags[panel]].pBits != nullptr;
  if (LayoutChanged) LayoutChanged();
  GenerateVariants();
}

void TVariantEngine::GenerateVariants() {
  if (stopFlag_ || !HasPicture()) return;
  if (workerThreads_ == 1)
    GenerateOneByOne();
  else
    GenerateSideBySide();
  if (!stopFlag_) MeasureSizes();
}

void TVariantEngine::MeasureSizes() {
  if (sizesInBackground_)
    StartBackgroundSizes();
  else if (calcPngSize_)
    CalcPNGSizes();
}

void TVariantEngine::StartBackgroundSizes() {
  if (!HasPicture()) return;
  std::vector<TBackgroundSizeJob> jobs;
  for (int tag : panels_.tags)
    if (sizes_[tag] < 0 && variants_[tag].pBits) jobs.push_back({tag, &variants_[tag], SizeTransCol(), interlace_});
  background_.Start(jobs, workerThreads_);
}

void TVariantEngine::CollectBackgroundSizes() {
  for (const auto& [tag, size] : background_.TakeFinished()) {
    if (sizes_[tag] >= 0 || !variants_[tag].pBits) continue;
    sizes_[tag] = size;
    for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
      if (panels_.tags[panel] == tag) Notify(static_cast<int>(panel));
  }
}

void TVariantEngine::WaitForBackgroundSizes() {
  background_.Wait();
  CollectBackgroundSizes();
}

void TVariantEngine::SetSizesInBackground(bool on) {
  if (on == sizesInBackground_) return;
  sizesInBackground_ = on;
  if (on) StartBackgroundSizes();
}

void TVariantEngine::GenerateOneByOne() {
  const int panelCount = static_cast<int>(panels_.tags.size());
  int missing = 0;
  for (int tag : panels_.tags)
    if (!variants_[tag].pBits) ++missing;
  TProgressRun run(Progress);
  TPaletteSplitCache splits;
  int made = 0;
  for (int panel = 0; panel < panelCount; ++panel) {
    const int tag = panels_.tags[panel];
    if (!variants_[tag].pBits) {
      run.Begin(TProgressRunMode::ColourGeneration, missing, false);
      TrecPicture result{};
      try {
        result = MakeFarecPicture(tag, made, run, splits);
      } catch (...) {
        result = TrecPicture{};
      }
      ReplacePicture(variants_[tag], result);
      if (!variants_[tag].pBits) {
        stopFlag_ = true;
        for (int later = panel; later < panelCount; ++later) buttonsEnabled_[later] = false;
        for (int later = panel; later < panelCount; ++later) Notify(later);
        return;
      }
      ++made;
      quality_[tag] = QualityOf(variants_[tag]);
    }
    buttonsEnabled_[panel] = true;
    Notify(panel);
  }
}

TPsnr TVariantEngine::QualityOf(const TrecPicture& made) const {
  const TrecPicture& source = range_.TrimmedPicture;
  const uint8_t* mask = range_.HasTrans ? TrimMaskTopLeft(range_) : nullptr;
  return PicturePsnr(source.pBIHeader, source.pBits, made.pBIHeader, made.pBits, mask,
                     static_cast<ptrdiff_t>(RecPictureStride(range_.Mask)));
}

namespace {

// One missing variant made on a worker: its settings, taken on the interface thread, and the result.
struct TVariantJob {
  int panel = 0, tag = 0;
  bool valid = true;  // false: the tag names no variant
  TVariantSettings settings;
  TVariantResult made;
  TPsnr quality;
  bool jpegFailed = false;
};

int VariantTaskPosition(int percent, const std::string& phase) {
  return phase == "JPEG 圧縮中" || phase == "JPEG 展開中"
             ? PositionWithinItem(TProgressRunMode::JpegVariants, percent, phase)
             : PositionWithinItem(TProgressRunMode::ColourGeneration, percent, phase);
}

}  // namespace

// The missing variants are made side by side, one task each; every panel is filled in as its
// variant is ready. A variant that fails or is cancelled leaves its panel empty with its buttons
// disabled and stops the engine; the variants made by the other tasks stay.
void TVariantEngine::GenerateSideBySide() {
  std::vector<TVariantJob> jobs;
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) {
    const int tag = panels_.tags[panel];
    if (variants_[tag].pBits) {
      buttonsEnabled_[panel] = true;
      Notify(static_cast<int>(panel));
      continue;
    }
    TVariantJob job;
    job.panel = static_cast<int>(panel);
    job.tag = tag;
    try {
      job.settings = SettingsForTag(tag);
    } catch (...) {
      job.valid = false;
    }
    jobs.push_back(job);
  }
  if (jobs.empty()) return;
  const TrecPicture& source = range_.TrimmedPicture;
  // The palette variants of the run share the splits of the trimmed picture.
  TPaletteSplitCache splits;
  for (TVariantJob& job : jobs) job.settings.reduce.splits = &splits;
  TParallelTasks tasks;
  tasks.count = static_cast<int>(jobs.size());
  tasks.threads = workerThreads_;
  tasks.position = VariantTaskPosition;
  tasks.work = [&](int i, TProgressCallback progress) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (!job.valid) return;
    bool cancel = false;
    const bool full = job.settings.form == TVariantForm::FullColour;
    try {
      job.made = MakeVariant(source, job.settings, 0, full ? TProgressCallback{} : progress, cancel);
    } catch (...) {
      RecPictureFree(job.made.picture);
      job.jpegFailed = job.settings.form == TVariantForm::Jpeg;
      return;
    }
    if (job.made.picture.pBits) job.quality = QualityOf(job.made.picture);
  };
  tasks.done = [&](int i) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (job.jpegFailed) Show(kJpegFailedText);
    const bool made = job.made.picture.pBits != nullptr;
    if (made && job.settings.form == TVariantForm::Jpeg) sizes_[job.tag] = job.made.size;
    if (made) quality_[job.tag] = job.quality;
    ReplacePicture(variants_[job.tag], job.made.picture);
    buttonsEnabled_[job.panel] = made;
    if (!made) stopFlag_ = true;
    Notify(job.panel);
  };
  TProgressRun run(Progress);
  run.Begin(TProgressRunMode::ParallelVariants, tasks.count, false);
  try {
    if (!RunParallelTasks(tasks, run.Callback())) stopFlag_ = true;
  } catch (...) {
    stopFlag_ = true;
  }
  // Tasks that never ran (the run was cancelled first) leave their panels empty.
  for (TVariantJob& job : jobs) {
    if (variants_[job.tag].pBits) continue;
    RecPictureFree(job.made.picture);
    stopFlag_ = true;
    buttonsEnabled_[job.panel] = false;
    Notify(job.panel);
  }
}

TVariantSettings TVariantEngine::SettingsForTag(int tag) const {
  TVariantSettings settings;
  const TVariantKind kind = VariantKind(tag);
  if (kind == TVariantKind::Jpeg) {
    settings.form = TVariantForm::Jpeg;
    settings.jpegQuality = JpegQuality(tag);
    settings.progressive = selection_.progressive;
    return settings;
  }
  if (kind == TVariantKind::FullColour) return settings;
  if (kind != TVariantKind::Palette && kind != TVariantKind::Pattern)
    throw EUserError("TfrmPikra.MakeFarecPicture: Invalid iIndex");
  if (kind == TVariantKind::Palette) return PaletteSettings(PaletteColours(tag));
  if (patternBits_ < 1 || patternBits_ > 8) throw EUserError("TfrmPikra.MakeFarecPicture: Invalid iIndex");
  settings = PaletteSettings(PaletteColours(patternBits_));
  TReduceOptions& options = settings.reduce;
  options.cpType = kPatternRules[tag - kFirstPatternTag].cpType;
  options.nearest = kPatternRules[tag - kFirstPatternTag].nearest;
  options.fixedColours = &sourceColors_;
  return settings;
}

TVariantSettings TVariantEngine::PaletteSettings(int colours) const {
  TVariantSettings settings;
  settings.form = TVariantForm::Palette;
  TReduceOptions& options = settings.reduce;
  options.colours = colours;
  options.dither = selection_.dither;
  options.quality = reductionQuality_;
  options.transparency = TrimmedTransparency(range_);
  if (sourceColorCount_ > 0 && sourceColorCount_ <= colours) options.fixedColours = &sourceColors_;
  return settings;
}

TrecPicture TVariantEngine::MakeFarecPicture(int tag, int progressIndex, TProgressRun& run, TPaletteSplitCache& splits) {
  TVariantSettings settings = SettingsForTag(tag);
  settings.reduce.splits = &splits;
  run.SetMode(settings.form == TVariantForm::Jpeg ? TProgressRunMode::JpegVariants
                                                  : TProgressRunMode::ColourGeneration);
  const TProgressCallback progress = settings.form == TVariantForm::FullColour ? TProgressCallback{} : run.Callback();
  try {
    TVariantResult made = MakeVariant(range_.TrimmedPicture, settings, progressIndex, progress, stopFlag_);
    if (settings.form == TVariantForm::Jpeg && made.picture.pBits) sizes_[tag] = made.size;
    return made.picture;
  } catch (...) {
    if (settings.form != TVariantForm::Jpeg) throw;
    Show(kJpegFailedText);
    return TrecPicture{};
  }
}

// The sizes are measured side by side, one task per panel; each is shown as soon as it is known.
// A cancel stops every task: the sizes already measured stay, the others remain −1.
void TVariantEngine::CalcPNGSizes() {
  stopFlag_ = false;
  if (!HasPicture()) return;
  // What the background has measured is kept; the rest is measured here.
  CollectBackgroundSizes();
  background_.CancelAll();
  struct TSizeJob {
    int panel, tag;
    int32_t size = -1;
  };
  std::vector<TSizeJob> jobs;
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) {
    const int tag = panels_.tags[panel];
    if (sizes_[tag] < 0 && variants_[tag].pBits) jobs.push_back({static_cast<int>(panel), tag});
  }
  if (jobs.empty()) return;
  const int transCol = SizeTransCol();
  TProgressRun run(Progress);
  run.Begin(TProgressRunMode::PngSizes, static_cast<int>(jobs.size()), true);
  TParallelTasks tasks;
  tasks.count = static_cast<int>(jobs.size());
  tasks.threads = workerThreads_;
  tasks.work = [&](int i, TProgressCallback progress) {
    TSizeJob& job = jobs[static_cast<size_t>(i)];
    bool cancel = false;
    job.size = PngByteSize(variants_[job.tag], transCol, interlace_, 0, progress, cancel);
  };
  tasks.done = [&](int i) {
    const TSizeJob& job = jobs[static_cast<size_t>(i)];
    if (job.size < 0) return;
    sizes_[job.tag] = job.size;
    Notify(job.panel);
  };
  if (workerThreads_ == 1) {
    // One after the other on this thread, the progress going straight to the display.
    bool cancel = false;
    for (int i = 0; i < tasks.count && !cancel; ++i) {
      TSizeJob& job = jobs[static_cast<size_t>(i)];
      job.size = PngByteSize(variants_[job.tag], transCol, interlace_, i, run.Callback(), cancel);
      if (!cancel) tasks.done(i);
    }
    return;
  }
  RunParallelTasks(tasks, run.Callback());
}

TToggleResult TVariantEngine::ToggleVariant(int tag) {
  TToggleResult result = selection_.Toggle(tag);
  if (result == TToggleResult::Changed) LayoutVariants();
  return result;
}

void TVariantEngine::SetDither(bool on) {
  if (on == selection_.dither) return;
  selection_.dither = on;
  stopFlag_ = false;
  DiscardVariants(0, kLastColourSlot);
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetProgressive(bool on) {
  if (on == selection_.progressive) return;
  selection_.progressive = on;
  stopFlag_ = false;
  DiscardVariants(kFirstJpegTag, kVariantSlots - 1);
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetInterlace(bool on) {
  if (on == interlace_) return;
  interlace_ = on;
  InvalidateColorSizes();
  MeasureSizes();
}

void TVariantEngine::SetCalcPNGSize(bool on) {
  if (on == calcPngSize_) return;
  calcPngSize_ = on;
  if (calcPngSize_) MeasureSizes();
}

// --- Variants out --------------------------------------------------------------------------------

std::string TVariantEngine::SaveVariant(int tag, const std::string& fileName) const {
  const TrecPicture* variant = Variant(tag);
  if (!variant) throw EUserError("SaveVariant: the variant is not made");
  const bool jpeg = VariantKind(tag) == TVariantKind::Jpeg;
  TVariantFile file;
  file.picture = jpeg ? &range_.TrimmedPicture : variant;
  file.fullColour = tag == kFullColourTag;
  file.interlace = interlace_;
  file.progressive = selection_.progressive;
  file.hasTrans = range_.HasTrans;
  if (jpeg) file.jpegQuality = JpegQuality(tag);
  return SaveVariantFile(fileName, jpeg, file);
}

void* TVariantEngine::VariantClipboardBlock(int tag) const {
  const TrecPicture* variant = Variant(tag);
  if (!variant) return nullptr;
  unsigned format = 0;
  void* block = nullptr;
  RecPictureSaveToClipboardFormat(*variant, format, block);
  return block;
}

std::string TVariantEngine::WriteVariantAs(const std::string& fileName, const TVariantSettings& settings,
                                           int progressIndex, TProgressCallback progress, bool& cancel) const {
  if (!HasPicture()) throw EUserError("WriteVariantAs: no picture");
  const std::optional<TFileFormat> format = FileFormatOf(fileName);
  if (!format) return kExtensionText;
  // Until the file is put in place a cancel still counts: the earlier file then stays.
  TAtomicFile::TCommitGate gate([&] {
    bool stop = false;
    if (progress) progress(progressIndex, 100, "", stop);
    cancel = cancel || stop;
    return !cancel;
  });
  try {
    return WriteCancellable(fileName, *format, settings, progressIndex, progress, cancel);
  } catch (...) {
    if (cancel) return {};
    throw;
  }
}

std::string TVariantEngine::WriteCancellable(const std::string& fileName, TFileFormat format,
                                             const TVariantSettings& settings, int progressIndex,
                                             TProgressCallback progress, bool& cancel) const {
  TVariantFile file;
  file.interlace = interlace_;
  file.progressive = settings.progressive;
  file.jpegQuality = settings.jpegQuality;
  file.hasTrans = settings.reduce.transparency.enabled;
  // JPEG files and full-colour pictures are written from the trimmed picture itself.
  if (format == TFileFormat::Jpeg || settings.form != TVariantForm::Palette) {
    file.picture = &range_.TrimmedPicture;
    file.fullColour = true;
    return WriteVariantFile(fileName, format, file);
  }
  TrecPicture variant = MakeVariant(range_.TrimmedPicture, settings, progressIndex, progress, cancel).picture;
  TPictureGuard guard(variant);
  if (cancel || !variant.pBits) {
    cancel = true;
    return {};
  }
  file.picture = &variant;
  return WriteVariantFile(fileName, format, file);
}

TFitResult TVariantEngine::FitJpegQuality(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                                          bool& cancel) const {
  if (!HasPicture()) throw EUserError("FitJpegQuality: (pbData = nil)");
  const TFitResult fit = HighestThatFits(std::size(kFitJpegQualities), maxBytes, [&](int i) -> int64_t {
    return JpegByteSize(range_.TrimmedPicture, kFitJpegQualities[i], settings.progressive, 0, progress, cancel);
  });
  if (fit.index >= 0) {
    settings.form = TVariantForm::Jpeg;
    settings.jpegQuality = kFitJpegQualities[fit.index];
  }
  return fit;
}

TFitResult TVariantEngine::FitPaletteColours(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                                             bool& cancel, bool everyCount) const {
  if (!HasPicture()) throw EUserError("FitPaletteColours: (pbData = nil)");
  // Candidate i: the power 2^(i+1), or with everyCount the count i + 2.
  auto coloursOf = [everyCount](int i) { return everyCount ? i + 2 : kFitColourCounts[i]; };
  auto withColours = [&](int colours) {
    TVariantSettings s = PaletteSettings(colours);
    s.reduce.cpType = settings.reduce.cpType;
    s.reduce.nearest = settings.reduce.nearest;
    s.reduce.dither = settings.reduce.dither;
    s.reduce.quality.exactCount = everyCount;
    return s;
  };
  const int transCol = SizeTransCol();
  TPaletteSplitCache splits;  // the bisection's reductions share the splits
  const int candidates = everyCount ? 255 : int(std::size(kFitColourCounts));
  const TFitResult fit = HighestThatFits(candidates, maxBytes, [&](int i) -> int64_t {
    TVariantSettings tried = withColours(coloursOf(i));
    tried.reduce.splits = &splits;
    TrecPicture variant = MakeVariant(range_.TrimmedPicture, tried, 0, progress, cancel).picture;
    TPictureGuard guard(variant);
    if (cancel || !variant.pBits) return -1;
    return PngByteSize(variant, transCol, interlace_, 0, progress, cancel);
  });
  if (fit.index >= 0) settings = withColours(coloursOf(fit.index));
  return fit;
}
