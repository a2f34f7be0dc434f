// The batch conversion: every source of a plan is loaded, resampled to the condition's size, made
// into the condition's variant and written to its destination in the chosen format. A file that
// fails adds its lines to the error list and the run goes on; a cancel stops before the next file.
// Every destination is written to a temporary file beside it and renamed into place when complete,
// so a failed or cancelled file never damages what was there, and existing destinations are only
// replaced, never deleted beforehand. Files are independent of each other: with several jobs they
// are converted in parallel, each worker with its own pictures, and the written files and the error
// list are the same as with one job.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch_plan.h"
#include "engine/picture_file.h"
#include "engine/progress_host.h"
#include "engine/size_setting.h"
#include "engine/variant_maker.h"
#include "formats/output_format.h"
#include "picture/quality_figure.h"

// What every file is made into: the variant of the condition tag (1..9 or 20..38) at the size.
struct TBatchCondition {
  int Tag = 0;
  // A palette condition of a colour count that is no power of two: the count (its palette has
  // exactly that many entries; Tag is the palette tag of the power of two above it); 0 otherwise.
  int Colours = 0;
  TSizeSetting Size;
  bool Dither = false;
  bool Interlace = false;
  bool Progressive = false;
  bool Optimize = false;  // PNG and JPEG files in their fewest bytes
  TReductionQuality Quality;  // of palette variants; the default is the plain reduction
  // Writes no destination whose file would be at least as large as its source file; such sources
  // are listed as skipped, not as errors.
  bool SkipIfLarger = false;
  // Transparency and trim of every file, as a single file's conversion takes them: a mask picture
  // (24 bits, kept by the caller through the run; nullptr: none) of the working picture's size, whose
  // light pixels become transparent in TransColor, and the inclusive trim range (none: the whole
  // picture). A file they do not fit is an error of that file.
  const TrecPicture* MaskPicture = nullptr;
  std::optional<TRect> Range;
  TColorRef TransColor = 0;
  // Measures the quality figure of every written file (a JPEG file is decoded once more for it).
  bool MeasureQuality = false;
  // Instead of the variant of the tag: every file becomes its smallest file whose quality figure
  // reaches MinPsnr among the formats (engine/smallest_file.h), on a plan without extensions
  // (PlanBatchOfExtensions): the destination gets the chosen format's extension. Size, mask, range
  // and SkipIfLarger apply; the tag, colours, diffusion, interlace, progressive, optimize and the
  // reduction quality do not. A file that no candidate reaches is an error naming the best figure.
  struct TSmallest {
    double MinPsnr = 0;
    std::vector<TFileFormat> Formats;
  };
  std::optional<TSmallest> Smallest;
};

// What became of one file of a run.
enum class TBatchFileStatus : uint8_t { NotRun, Written, Skipped, Failed };
struct TBatchFileResult {
  TBatchFileStatus Status = TBatchFileStatus::NotRun;
  std::vector<std::string> Errors;  // the file's lines of the error list
  int Width = 0, Height = 0;        // of the written picture, once it was made
  std::optional<TPsnr> Quality;     // with MeasureQuality, of a written file
  // With Smallest: the file chosen (its destination with the extension, its format and parameter,
  // Quality its figure); for a file that no candidate reaches, the closest one (no destination).
  std::string Destination;
  std::optional<TFileFormat> Format;
  std::string Parameter;
};

// The title of the listing of sources skipped because their result would not have been smaller.
constexpr const char* kSkippedTitle = "変換元より小さくならないため、以下のファイルは変換しませんでした。";

struct TBatchOutcome {
  bool Cancelled = false;
  std::vector<std::string> Errors;   // the error list, in file order
  std::vector<std::string> Skipped;  // sources whose result would not have been smaller, in file order
  int Converted = 0;                 // files handled (written, skipped or failed) before the end
  std::vector<TBatchFileResult> Files;  // one per source of the plan, in its order
};

// Converts one file; the error lines it adds (none when it was written or skipped). skipped, when
// given, tells whether the destination was left unwritten because it would not be smaller; facts,
// when given, gets the file's result. progress gets the reports within the file (the smallest-file
// search's, with its own phase) and its cancel stops that search: the file is then left as it was
// and its result stays NotRun.
std::vector<std::string> ConvertBatchFile(const std::string& source, const std::string& destination,
                                          const TrecConvert& conv, const TBatchCondition& condition,
                                          const TPictureLoader& loader, bool* skipped = nullptr,
                                          TBatchFileResult* facts = nullptr, TProgressCallback progress = {});

// The whole run. Progress in mode 5: one report per file with the source path + "を処理中" and the
// files done of all, " (3 / 40)" (with Smallest, reports within each file too, the percent moving
// on within it); the host's cancel stops the run before the next file, and with Smallest also the
// searches under way (their files are not written). jobs < 2 converts one file after the other;
// jobs are capped at the number of files and at four per core, and threads the system refuses to
// create mean fewer workers (none: the files are converted on this thread). Whatever the jobs, the
// files in progress together stay within the memory budget (engine/memory_budget.h): a file waits
// before its picture is read until the others leave room for it, and a file that alone needs more
// than the budget is an error of its own.
TBatchOutcome RunBatchConversion(const TBatchPlan& plan, const TrecConvert& conv, const TBatchCondition& condition,
                       const TPictureLoader& loader, TProgressHost* progress, int jobs);
