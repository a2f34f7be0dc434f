#include "engine/variant_engine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/memory_admission.h"
#include "engine/parallel_tasks.h"
#include "engine/variant_settings.h"
#include "engine/picture_file.h"
#include "engine/work_picture.h"
#include "formats/rec_picture_clipboard.h"
#include "picture/palette_construction.h"
#include "picture/colour_count.h"
#include "platform/atomic_file.h"
#include "platform/message_box.h"
#include "platform/user_error.h"
#include "range/mask_picture.h"
#include "range/range_rect.h"

namespace {

constexpr int kLastColourSlot = 19;
// The encoded files kept for saving take at most this much memory; a file beyond it is encoded
// again when it is saved.
constexpr size_t kKeptFileBudget = size_t{256} << 20;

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
}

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
  const int64_t source = doc_.SourceFileBytes();
  return source > 0 && VariantSize(tag) >= 0 && VariantSize(tag) >= source;
}

std::string TVariantEngine::PanelToolTip(int panel) const {
  std::string tip = QualityText(panel);
  if (VariantLarger(PanelTag(panel))) {
    if (!tip.empty()) tip += "\n";
    tip += "元のファイル (" + GroupThousands(doc_.SourceFileBytes()) + "Byte) 以上の大きさです";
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

uint64_t TVariantEngine::ExpectedBytesPerPixel() const {
  // The panels the selection lays out, which may not be laid out yet.
  return expectedBytesPerPixel_ ? expectedBytesPerPixel_
                                : PanelsBytesPerPixel(AssignPanels(selection_).tags.size(), calcPngSize_);
}

bool TVariantEngine::OpenFile(const std::string& fileName, std::string* reason, std::string* japaneseReason) {
  stopFlag_ = false;
  TrecPicture picture{};
  TReadFailure failure;
  TLoadWarningLog warnings;
  std::vector<uint8_t> opacity;
  TMemoryNeed need(ExpectedBytesPerPixel());
  TPictureAdmissionScope admission(&need);
  if (!LoadPicture24WithOpacity(fileName, picture, opacity, failure, PictureFileLoader(loadOptions_, &warnings))) {
    if (reason) *reason = failure.English;
    if (japaneseReason) *japaneseReason = failure.Japanese;
    return false;
  }
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(fileName, error);
  TakeIn(picture, true, error ? 0 : static_cast<int64_t>(bytes), std::move(opacity));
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
  if (!picture.pBIHeader) return false;
  guard.Release();
  TakeIn(picture, resume);
  return true;
}

void TVariantEngine::TakeLoadedPicture(TrecPicture& picture) { TakeIn(picture, false); }

void TVariantEngine::TakeIn(TrecPicture& picture, bool resume, int64_t sourceFileBytes,
                           std::vector<uint8_t> opacity) {
  if (resume) stopFlag_ = false;
  loadWarnings_.clear();
  TrecPicture full = TakeAs24Bits(picture);
  // Nothing of the old picture outlives it, even when the new one cannot be resampled.
  DiscardVariants(0, kVariantSlots - 1);
  doc_.Take(full, sourceFileBytes, std::move(opacity));
  ResetVariants(true);
}

bool TVariantEngine::ApplySize(const TSizeSetting& size) {
  const TSizeSetting s = ClampSizeSetting(size);
  if (s == doc_.CurrentSize()) return false;
  doc_.SetCurrentSize(s);
  ApplySize();
  return true;
}

void TVariantEngine::ApplySize() {
  if (!doc_.LoadedPicture().pBits) return;
  DiscardVariants(0, kVariantSlots - 1);
  doc_.ApplySize();
  ResetVariants(true);
}

void TVariantEngine::ResetVariants(bool resetRangeView) {
  DiscardVariants(0, kVariantSlots - 1);
  NotifyAll();
  GenerateVariants();
  if (resetRangeView) rangeView_ = TRangeViewState{};
}

void TVariantEngine::AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor,
                                 const TRect& range) {
  DiscardVariants(0, kVariantSlots - 1);
  doc_.AcceptRange(mask, view, hasTrans, transColor, range);
  RangeAccepted();
}

void TVariantEngine::RangeAccepted() {
  stopFlag_ = false;
  DiscardVariants(0, kVariantSlots - 1);
  NotifyAll();
  GenerateVariants();
}

bool TVariantEngine::AcceptMaskPicture(const TrecPicture* maskPicture, TColorRef transColor, const TRect& range,
                                       std::string& reason) {
  const TMaskPictureFit fit = MaskPictureFit(doc_.Range(), maskPicture, range);
  if (fit != TMaskPictureFit::Fits) {
    reason = doc_.MisfitReason(fit, maskPicture);
    return false;
  }
  DiscardVariants(0, kVariantSlots - 1);
  doc_.ApplyMaskPicture(maskPicture, transColor, range);
  RangeAccepted();
  return true;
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
    DropFile(tag);
    quality_[tag].reset();
  }
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel)
    if (panels_.tags[panel] >= first && panels_.tags[panel] <= last) buttonsEnabled_[panel] = false;
}

void TVariantEngine::InvalidateColorSizes() {
  for (int tag = 0; tag <= kLastColourSlot; ++tag) {
    background_.Cancel(tag);
    sizes_[tag] = -1;
    DropFile(tag);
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
    if (sizes_[tag] < 0 && variants_[tag].pBits)
      jobs.push_back({tag, &variants_[tag], PngTransIndex(VariantFile(tag)), interlace_, optimize_});
  background_.Start(jobs, workerThreads_);
}

void TVariantEngine::CollectBackgroundSizes() {
  for (const TBackgroundSizes::TMeasured& measured : background_.TakeFinished()) {
    const int tag = measured.tag;
    if (sizes_[tag] >= 0 || !variants_[tag].pBits) continue;
    sizes_[tag] = measured.Size();
    KeepFile(tag, TFileFormat::Png, measured.bytes);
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
      quality_[tag] = doc_.QualityOf(variants_[tag]);
    }
    buttonsEnabled_[panel] = true;
    Notify(panel);
  }
}

std::optional<double> TVariantEngine::VariantSsim(int tag) const {
  const TrecPicture* made = Variant(tag);
  if (!made || !made->pBits) return std::nullopt;
  return doc_.SsimOf(*made);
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
  const TrecPicture& source = doc_.Trimmed();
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
    if (job.made.picture.pBits) job.quality = doc_.QualityOf(job.made.picture);
  };
  tasks.done = [&](int i) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (job.jpegFailed) Show(kJpegFailedText);
    const bool made = job.made.picture.pBits != nullptr;
    if (made && job.settings.form == TVariantForm::Jpeg) {
      sizes_[job.tag] = job.made.size;
      KeepFile(job.tag, TFileFormat::Jpeg, job.made.bytes);
    }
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
  return VariantSettingsOf(tag, {selection_.dither, selection_.progressive, reductionQuality_, patternBits_, true, optimize_},
                           doc_);
}

TVariantSettings TVariantEngine::PaletteSettings(int colours) const {
  TVariantSettings settings = doc_.PaletteSettings(colours, selection_.dither, reductionQuality_);
  settings.optimize = optimize_;
  return settings;
}

TrecPicture TVariantEngine::MakeFarecPicture(int tag, int progressIndex, TProgressRun& run, TPaletteSplitCache& splits) {
  TVariantSettings settings = SettingsForTag(tag);
  settings.reduce.splits = &splits;
  run.SetMode(settings.form == TVariantForm::Jpeg ? TProgressRunMode::JpegVariants
                                                  : TProgressRunMode::ColourGeneration);
  const TProgressCallback progress = settings.form == TVariantForm::FullColour ? TProgressCallback{} : run.Callback();
  try {
    TVariantResult made = MakeVariant(doc_.Trimmed(), settings, progressIndex, progress, stopFlag_);
    if (settings.form == TVariantForm::Jpeg && made.picture.pBits) {
      sizes_[tag] = made.size;
      KeepFile(tag, TFileFormat::Jpeg, made.bytes);
    }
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
    int panel, tag, transCol;
    TFileBytes bytes;
  };
  std::vector<TSizeJob> jobs;
  for (size_t panel = 0; panel < panels_.tags.size(); ++panel) {
    const int tag = panels_.tags[panel];
    if (sizes_[tag] < 0 && variants_[tag].pBits)
      jobs.push_back({static_cast<int>(panel), tag, PngTransIndex(VariantFile(tag)), nullptr});
  }
  if (jobs.empty()) return;
  TProgressRun run(Progress);
  run.Begin(TProgressRunMode::PngSizes, static_cast<int>(jobs.size()), true);
  TParallelTasks tasks;
  tasks.count = static_cast<int>(jobs.size());
  tasks.threads = workerThreads_;
  tasks.work = [&](int i, TProgressCallback progress) {
    TSizeJob& job = jobs[static_cast<size_t>(i)];
    bool cancel = false;
    job.bytes = PngBytes(variants_[job.tag], job.transCol, interlace_, 0, progress, cancel, optimize_);
  };
  tasks.done = [&](int i) {
    const TSizeJob& job = jobs[static_cast<size_t>(i)];
    if (!job.bytes) return;
    sizes_[job.tag] = static_cast<int32_t>(job.bytes->size());
    KeepFile(job.tag, TFileFormat::Png, job.bytes);
    Notify(job.panel);
  };
  if (workerThreads_ == 1) {
    // One after the other on this thread, the progress going straight to the display.
    bool cancel = false;
    for (int i = 0; i < tasks.count && !cancel; ++i) {
      TSizeJob& job = jobs[static_cast<size_t>(i)];
      job.bytes = PngBytes(variants_[job.tag], job.transCol, interlace_, i, run.Callback(), cancel, optimize_);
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

void TVariantEngine::SetOptimize(bool on) {
  if (on == optimize_) return;
  optimize_ = on;
  stopFlag_ = false;
  // The JPEG variants' files and every measured PNG size change.
  DiscardVariants(kFirstJpegTag, kVariantSlots - 1);
  InvalidateColorSizes();
  NotifyAll();
  GenerateVariants();
}

void TVariantEngine::SetCalcPNGSize(bool on) {
  if (on == calcPngSize_) return;
  calcPngSize_ = on;
  if (calcPngSize_) MeasureSizes();
}

// --- Variants out --------------------------------------------------------------------------------

TVariantFile TVariantEngine::VariantFile(int tag) const {
  return DescribeVariantFile(SettingsForTag(tag), doc_.Trimmed(), Variant(tag), interlace_);
}

void TVariantEngine::KeepFile(int tag, TFileFormat format, const TFileBytes& bytes) {
  DropFile(tag);
  if (!bytes || keptBytes_ + bytes->size() > kKeptFileBudget) return;
  files_[tag] = TPreparedFile{format, bytes};
  keptBytes_ += bytes->size();
}

void TVariantEngine::DropFile(int tag) {
  if (files_[tag].bytes) keptBytes_ -= files_[tag].bytes->size();
  files_[tag] = TPreparedFile{};
}

std::string TVariantEngine::SaveVariant(int tag, const std::string& fileName) const {
  if (!Variant(tag)) throw EUserError("SaveVariant: the variant is not made");
  const std::optional<TFileFormat> format = SaveFormat(fileName, VariantKind(tag) == TVariantKind::Jpeg);
  if (!format) return kExtensionText;
  // The bytes measured for the panel's size are the file.
  if (files_[tag].bytes && files_[tag].format == *format) {
    CommitFile(fileName, *files_[tag].bytes);
    return {};
  }
  return WriteVariantFile(fileName, *format, VariantFile(tag));
}

std::vector<std::string> TVariantEngine::SaveVariants(const std::vector<std::pair<int, std::string>>& files) const {
  std::vector<std::string> answers(files.size());
  TParallelTasks tasks;
  tasks.count = static_cast<int>(files.size());
  tasks.threads = workerThreads_;
  tasks.work = [&](int i, TProgressCallback) {
    const auto& [tag, name] = files[static_cast<size_t>(i)];
    answers[static_cast<size_t>(i)] = SaveVariant(tag, name);
  };
  RunParallelTasks(tasks, {});
  return answers;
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
  const std::optional<TFileFormat> format = FileFormatOf(fileName);
  if (!format) return kExtensionText;
  TPreparedFile prepared;
  const std::string refused = PrepareVariantAs(*format, settings, prepared, progressIndex, progress, cancel);
  if (!refused.empty() || cancel) return refused;
  CommitPrepared(fileName, prepared, progressIndex, progress, cancel);
  return {};
}

std::string TVariantEngine::PrepareVariantAs(TFileFormat format, const TVariantSettings& settings, TPreparedFile& out,
                                             int progressIndex, TProgressCallback progress, bool& cancel) const {
  if (!HasPicture()) throw EUserError("WriteVariantAs: no picture");
  try {
    return PrepareVariant(format, doc_.Trimmed(), settings, interlace_, out, progressIndex, progress, cancel);
  } catch (...) {
    if (cancel) return {};
    throw;
  }
}

void TVariantEngine::CommitPrepared(const std::string& fileName, const TPreparedFile& file, int progressIndex,
                                    TProgressCallback progress, bool& cancel) const {
  // Until the file is put in place a cancel still counts: the earlier file then stays.
  TAtomicFile::TCommitGate gate([&] {
    bool stop = false;
    if (progress) progress(progressIndex, 100, "", stop);
    cancel = cancel || stop;
    return !cancel;
  });
  try {
    CommitFile(fileName, *file.bytes);
  } catch (...) {
    if (!cancel) throw;
  }
}

TFitResult TVariantEngine::FitJpegQuality(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                                          bool& cancel) const {
  if (!HasPicture()) throw EUserError("FitJpegQuality: (pbData = nil)");
  const TFitResult fit = HighestThatFits(std::size(kFitJpegQualities), maxBytes, [&](int i) -> int64_t {
    return JpegByteSize(doc_.Trimmed(), kFitJpegQualities[i], settings.progressive, 0, progress, cancel,
                        settings.optimize);
  });
  if (fit.index >= 0) {
    settings.form = TVariantForm::Jpeg;
    settings.jpegQuality = kFitJpegQualities[fit.index];
  }
  return fit;
}

std::optional<TVariantEngine::TCountVariant> TVariantEngine::MakeCountVariant(int colours, bool pngSize,
                                                                             TProgressCallback progress,
                                                                             bool& cancel) const {
  if (!HasPicture()) throw EUserError("MakeCountVariant: (pbData = nil)");
  const TVariantSettings settings = CountVariantSettings(colours);
  TrecPicture made = MakeVariant(doc_.Trimmed(), settings, 0, progress, cancel).picture;
  TPictureGuard guard(made);
  if (cancel || !made.pBits) return std::nullopt;
  TCountVariant result{doc_.QualityOf(made), doc_.SsimOf(made), -1};
  if (pngSize) {
    result.size = PngByteSize(made, doc_.SizeTransCol(), interlace_, 0, progress, cancel, settings.optimize);
    if (cancel) return std::nullopt;
  }
  return result;
}

TVariantSettings TVariantEngine::CountVariantSettings(int colours) const {
  TVariantSettings settings = PaletteSettings(colours);
  settings.reduce.quality.exactCount = true;
  return settings;
}

bool TVariantEngine::CountVariantWins(const TCountVariant& count, int64_t maxBytes, int bestPanel) const {
  if (count.size < 0 || count.size > maxBytes) return false;
  if (bestPanel < 0) return true;
  const int tag = panels_.tags[size_t(bestPanel)];
  const double db = count.psnr.Decibels(), bestDb = VariantQuality(tag)->Decibels();
  return db > bestDb || (db == bestDb && count.size < VariantSize(tag));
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
    s.optimize = settings.optimize;
    return s;
  };
  const int transCol = doc_.SizeTransCol();
  TPaletteSplitCache splits;  // the bisection's reductions share the splits
  const int candidates = everyCount ? 255 : int(std::size(kFitColourCounts));
  const TFitResult fit = HighestThatFits(candidates, maxBytes, [&](int i) -> int64_t {
    TVariantSettings tried = withColours(coloursOf(i));
    tried.reduce.splits = &splits;
    TrecPicture variant = MakeVariant(doc_.Trimmed(), tried, 0, progress, cancel).picture;
    TPictureGuard guard(variant);
    if (cancel || !variant.pBits) return -1;
    return PngByteSize(variant, transCol, interlace_, 0, progress, cancel, tried.optimize);
  });
  if (fit.index >= 0) settings = withColours(coloursOf(fit.index));
  return fit;
}
