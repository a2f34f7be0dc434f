#include "engine/batch_convert.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/memory_admission.h"
#include "engine/parallel_tasks.h"
#include "engine/picture_document.h"
#include "engine/smallest_file.h"
#include "engine/variant_catalog.h"
#include "engine/variant_save.h"
#include "engine/variant_settings.h"
#include "picture/psnr.h"
#include "platform/user_error.h"
#include "range/mask_picture.h"

namespace {

std::string ProcessingText(const std::string& source) { return source + "を処理中"; }
// The list's line for a file, with the reason after it when there is one.
std::string WithReason(const std::string& line, const std::string& reason) {
  return reason.empty() ? line : line + " (" + reason + ")";
}
std::string FailedText(const std::string& source, const std::string& reason) {
  return WithReason(source + " 変換に失敗しました。", reason);
}
std::string SizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Why a mask picture or a trim range does not fit the file's working picture.
std::string MisfitText(const std::string& source, TMaskPictureFit fit, const TBatchCondition& condition,
                       const TrecPicture& work) {
  const std::string picture = SizeText(RecPictureWidth(work), RecPictureHeight(work));
  if (fit == TMaskPictureFit::MaskSize)
    return source + " マスク画像の大きさ (" +
           SizeText(RecPictureWidth(*condition.MaskPicture), RecPictureHeight(*condition.MaskPicture)) +
           ") が画像の大きさ (" + picture + ") と違います。";
  const TRect& r = *condition.Range;
  return source + " 範囲 (" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom) + ") が画像 (" + picture + ") からはみ出しています。";
}

// Whether a file of this many bytes would be at least as large as the source's own file.
bool NotSmaller(const std::string& source, int64_t bytes) {
  std::error_code ec;
  const uintmax_t sourceBytes = std::filesystem::file_size(source, ec);
  return !ec && bytes >= 0 && static_cast<uintmax_t>(bytes) >= sourceBytes;
}

std::string Decibels(double db, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, db);
  return text;
}

// The line of a file that no candidate of the search reaches the floor with, naming the closest.
std::string NotReachedText(const std::string& source, double floor, const TSmallestFile& closest) {
  const std::string line = source + " PSNR " + Decibels(floor, 2) + " dB に届くファイルがありません。";
  if (!closest.bytes) return line;
  return line + "最良は " + Decibels(closest.psnr.Decibels(), 4) + " dB (" + OutputFormatOf(closest.format).name + " " +
         closest.parameter + ") です。";
}

// The smallest file of the prepared document reaching the floor, written under the destination
// with its format's extension (or skipped); a cancelled search writes nothing.
std::vector<std::string> WriteSmallest(const std::string& source, const std::string& destination,
                                       const TBatchCondition& condition, const TPictureDocument& document,
                                       TProgressCallback progress, bool& skipped, bool& cancelled,
                                       TBatchFileResult& facts) {
  const TBatchCondition::TSmallest& want = *condition.Smallest;
  bool cancel = false;
  const TSmallestSearch search = FindSmallestFile(document, want.MinPsnr, want.Formats, progress, cancel);
  if (cancel || search.cancelled) {
    cancelled = true;
    return {};
  }
  const TSmallestFile& chosen = search.found ? search.best : search.closest;
  if (chosen.bytes) {
    facts.Format = chosen.format;
    facts.Parameter = chosen.parameter;
    facts.Quality = chosen.psnr;
  }
  if (!search.found) return {NotReachedText(source, want.MinPsnr, chosen)};
  facts.Destination = destination + FileFormatExtension(chosen.format);
  if (condition.SkipIfLarger && NotSmaller(source, chosen.Size())) {
    skipped = true;
    return {};
  }
  CommitFile(facts.Destination, *chosen.bytes);
  facts.Width = RecPictureWidth(document.Trimmed());
  facts.Height = RecPictureHeight(document.Trimmed());
  return {};
}

// The file loaded into a document at the condition's size, with the condition's mask and range
// applied as the engine applies them, prepared and put in place (or skipped).
std::vector<std::string> ConvertLoaded(const std::string& source, const std::string& destination,
                                       const TBatchCondition& condition, const TPictureLoader& loader,
                                       TProgressCallback progress, bool& skipped, bool& cancelled,
                                       TBatchFileResult& facts) {
  TPictureDocument document;
  document.SetDefaultSize(condition.Size);
  TReadFailure failure;
  if (!document.Load(source, failure, loader)) return {WithReason(source + " の読み込みに失敗しました。", failure.Japanese)};
  if (condition.MaskPicture || condition.Range) {
    const TRect range = condition.Range.value_or(TrimRange(document.Range()));
    const TMaskPictureFit fit = document.ApplyMaskPicture(condition.MaskPicture, condition.TransColor, range);
    if (fit != TMaskPictureFit::Fits) return {MisfitText(source, fit, condition, document.Range().WorkPicture)};
  }
  if (condition.Smallest)
    return WriteSmallest(source, destination, condition, document, progress, skipped, cancelled, facts);
  // The batch keeps the reduction of every file alike: never the source's own colours.
  const TVariantOptions options{condition.Dither, condition.Progressive, condition.Quality, 0, false, condition.Optimize};
  TVariantSettings settings = VariantSettingsOf(condition.Tag, options, document);
  if (condition.Colours > 0 && settings.form == TVariantForm::Palette) {
    TReductionQuality quality = condition.Quality;
    quality.exactCount = true;
    settings.reduce = document.PaletteSettings(condition.Colours, condition.Dither, quality, false).reduce;
  }
  const std::optional<TFileFormat> format = SaveFormat(destination, VariantFileFormat(condition.Tag));
  if (!format) return {kExtensionText};
  TPreparedFile prepared;
  bool cancel = false;
  const std::string refused =
      PrepareVariant(*format, document.Trimmed(), settings, condition.Interlace, prepared, 0, {}, cancel);
  if (!refused.empty()) return {refused};
  if (condition.SkipIfLarger && NotSmaller(source, prepared.Size())) {
    skipped = true;
    return {};
  }
  CommitFile(destination, *prepared.bytes);
  facts.Width = RecPictureWidth(document.Trimmed());
  facts.Height = RecPictureHeight(document.Trimmed());
  if (condition.MeasureQuality) facts.Quality = document.FileQuality(settings, *format, {}, cancel);
  return {};
}

}  // namespace

std::vector<std::string> ConvertBatchFile(const std::string& source, const std::string& destination,
                                          const TrecConvert& conv, const TBatchCondition& condition,
                                          const TPictureLoader& loader, bool* skipped, TBatchFileResult* facts,
                                          TProgressCallback progress) {
  TBatchFileResult result;
  std::vector<std::string> errors;
  bool notWritten = false, cancelled = false;
  if (conv.UseDstDir) {
    const std::filesystem::path folder = std::filesystem::path(destination).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (ec || !std::filesystem::is_directory(folder, ec))
        errors.push_back("フォルダ " + folder.string() + " の作成に失敗しました。");
    }
  }
  try {
    std::vector<std::string> more =
        ConvertLoaded(source, destination, condition, loader, progress, notWritten, cancelled, result);
    errors.insert(errors.end(), more.begin(), more.end());
  } catch (const std::exception& e) {  // any failure of this file, also in a worker thread, is an entry of the list
    errors.push_back(FailedText(source, e.what()));
  } catch (...) {
    errors.push_back(FailedText(source, {}));
  }
  if (skipped) *skipped = notWritten;
  if (facts) {
    result.Status = !errors.empty() ? TBatchFileStatus::Failed
                    : cancelled     ? TBatchFileStatus::NotRun
                    : notWritten    ? TBatchFileStatus::Skipped
                                    : TBatchFileStatus::Written;
    result.Errors = errors;
    *facts = std::move(result);
  }
  return errors;
}

namespace {

// More workers than files, or many more than cores, only cost threads.
constexpr unsigned kMaxJobsPerCore = 4;

int CappedJobs(int jobs, size_t files) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min({static_cast<size_t>(std::max(jobs, 1)), files, kMaxJobsPerCore * cores}));
}

// Reports file i of n, percent of the way through it, and answers whether the user cancelled.
bool ReportFile(TProgressCallback callback, const std::string& source, size_t i, size_t n, int percent = 0) {
  if (!callback) return false;
  bool cancel = false;
  // The files done of the files in all follow the wording of the run.
  const std::string count = " (" + std::to_string(i) + " / " + std::to_string(n) + ")";
  const size_t done = i * 100 + static_cast<size_t>(std::clamp(percent, 0, 100));  // in hundredths of a file
  callback(0, static_cast<int>((done * 2 + n) / (2 * n)), ProcessingText(source) + count, cancel);
  return cancel;
}

// The reports within one file: to its task, with its source as the phase, the batch's wording.
struct TFileReports {
  TProgressCallback task;
  const std::string& source;
  void Report(int, int percent, const std::string&, bool& cancel) { task(0, percent, source, cancel); }
  TProgressCallback Callback() { return TProgressCallback::Of<TFileReports, &TFileReports::Report>(*this); }
};

// Converts one file with the share of the pool its picture needs, waiting for it when the files in
// progress hold too much.
std::vector<std::string> ConvertWithinBudget(TMemoryPool& pool, const std::string& source, const std::string& destination,
                                             const TrecConvert& conv, const TBatchCondition& condition,
                                             const TPictureLoader& loader, bool* skipped, TBatchFileResult* facts,
                                             TProgressCallback progress) {
  const bool avif = VariantFileFormat(condition.Tag) == TFileFormat::Avif;
  TMemoryPool::TFile share(pool, condition.Smallest ? kSmallestSearchBytesPerPixel
                                 : kOneVariantBytesPerPixel + (avif ? kAvifEncoderBytesPerPixel : 0));
  TPictureAdmissionScope admission(&share);
  return ConvertBatchFile(source, destination, conv, condition, loader, skipped, facts, progress);
}

// The shared runner's reports in the batch's wording: the file begun last (each task announces its
// source as its phase) with the files done of all.
struct TBatchReport {
  TProgressCallback callback;
  const TBatchPlan& plan;
  void Report(int index, int percent, const std::string& phase, bool& cancel) {
    const size_t n = plan.sources.size();
    cancel = ReportFile(callback, phase.empty() ? plan.sources[0] : phase,
                        std::min(static_cast<size_t>(std::max(index, 0)), n), n, percent) || cancel;
  }
};

// Files on the shared task runner, side by side with each worker's own pictures, or with one job
// one after the other on this thread; the outcome lists the files that ran in file order. A file
// whose first report hears the cancel is not begun; one begun is converted whole, but for the
// smallest-file search, which hears the cancel as it goes and then leaves its file unwritten.
TBatchOutcome RunFiles(const TBatchPlan& plan, const TrecConvert& conv, const TBatchCondition& condition,
                       const TPictureLoader& loader, TProgressCallback callback, int jobs, TMemoryPool& pool) {
  const size_t n = plan.sources.size();
  std::vector<std::vector<std::string>> errors(n);
  std::vector<char> done(n, 0), skipped(n, 0);
  TBatchOutcome outcome;
  outcome.Files.resize(n);
  TParallelTasks tasks;
  tasks.count = static_cast<int>(n);
  tasks.threads = static_cast<unsigned>(jobs);
  tasks.work = [&](int i, TProgressCallback progress) {
    const size_t file = static_cast<size_t>(i);
    bool cancel = false;
    progress(0, 0, plan.sources[file], cancel);
    if (cancel) return;
    bool notWritten = false;
    TFileReports reports{progress, plan.sources[file]};
    errors[file] = ConvertWithinBudget(pool, plan.sources[file], plan.destinations[file], conv, condition, loader, &notWritten,
                                    &outcome.Files[file], condition.Smallest ? reports.Callback() : TProgressCallback{});
    skipped[file] = notWritten;
    done[file] = 1;
  };
  TBatchReport report{callback, plan};
  outcome.Cancelled = !RunParallelTasks(tasks, callback ? TProgressCallback::Of<TBatchReport, &TBatchReport::Report>(report)
                                                        : TProgressCallback{});
  for (size_t i = 0; i < n; ++i) {
    if (!done[i] || outcome.Files[i].Status == TBatchFileStatus::NotRun) continue;
    outcome.Errors.insert(outcome.Errors.end(), errors[i].begin(), errors[i].end());
    if (skipped[i]) outcome.Skipped.push_back(plan.sources[i]);
    ++outcome.Converted;
  }
  return outcome;
}

}  // namespace

TBatchOutcome RunBatchConversion(const TBatchPlan& plan, const TrecConvert& conv, const TBatchCondition& condition,
                       const TPictureLoader& loader, TProgressHost* progress, int jobs) {
  TBatchOutcome outcome;
  if (plan.sources.empty()) return outcome;
  if (!condition.Smallest && VariantKind(condition.Tag) == TVariantKind::FullColour && conv.GrphKind == gkGif) {
    outcome.Errors.push_back(kGifFullColourText);
    return outcome;
  }
  TProgressRun run(progress);
  run.Begin(TProgressRunMode::Batch, 1, false);
  jobs = CappedJobs(jobs, plan.sources.size());
  TMemoryPool pool(MemoryBudget());
  return RunFiles(plan, conv, condition, loader, run.Callback(), jobs, pool);
}
