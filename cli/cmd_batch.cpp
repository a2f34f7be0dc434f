// pikra-cli batch SRC: converts every picture file of a folder with the settings of one variant, as
// the batch command of the main window does. It lists the warnings and every source with its
// destination and asks before converting (unless --yes; --dry-run only lists), refuses a run that
// would overwrite a source, and prints the error list at the end (exit code 1). --jobs converts
// several files at once with the same results as one job. --mask, --range and --trans-color mark
// transparent parts and trim every file as convert does; a file they do not fit is an error.
// --no-auto-orient, --no-colour-management and --keep-alpha choose how the files are read; what a
// load did not keep is noted once for the whole run.
#include <cstdio>
#include <iostream>
#include <thread>

#include "engine/batch_condition.h"
#include "engine/batch_convert.h"
#include "engine/file_search.h"
#include "engine/settings_layout.h"
#include "engine/variant_catalog.h"
#include "engine/variant_save.h"
#include "cli/commands.h"
#include "cli/load_option.h"
#include "cli/quality_option.h"
#include "cli/range_option.h"
#include "cli/size_option.h"
#include "engine/picture_file.h"
#include "cli/terminal_progress.h"

namespace {

constexpr const char* kSynopsis =
    "batch SRC [--condition TAG-OR-LABEL] [--format jpg|png|bmp|gif] [--recursive|--no-recursive] [--dst DIR] "
    "[--keep-tree] [--prefix P] [--suffix S] [--size SPEC] [--reduce-quality Q] [--expand-quality Q] [--dither] "
    "[--interlace] [--progressive] [--refine [N]] [--dither-mode classic|clamped] [--yes] [--dry-run] [--jobs N] [--skip-if-larger] "
    "[--mask FILE] [--range L,T,R,B] [--trans-color #RRGGBB] [--no-auto-orient] [--no-colour-management] "
    "[--keep-alpha]";
constexpr const char* kFormats[4] = {"jpg", "png", "bmp", "gif"};

std::vector<TCliOption> Options() {
  std::vector<TCliOption> options = {
      {"condition", true}, {"format", true},     {"recursive", false}, {"no-recursive", false},
      {"dst", true},       {"keep-tree", false}, {"prefix", true},     {"suffix", true},
      {"dither", false},   {"interlace", false}, {"progressive", false}, {"yes", false},
      {"dry-run", false},  {"jobs", true},      {"size", true},      {"reduce-quality", true},
      {"expand-quality", true}, {"skip-if-larger", false}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  options.insert(options.end(), std::begin(kLoadOptions), std::end(kLoadOptions));
  return options;
}

bool ParseFormat(const std::string& value, uint8_t& kind) {
  for (uint8_t i = 0; i < 4; ++i)
    if (value == kFormats[i] || (i == gkJpeg && value == "jpeg")) {
      kind = i;
      return true;
    }
  return false;
}

struct TBatchRequest {
  TrecConvert conv;
  TBatchCondition condition;
  TCliRangeRequest range;
  TLoadOptions load;
  bool yes = false, dryRun = false;
  int jobs = 1;
};

// Fills the request from the stored selection and default size, then the options; 0 or the exit code.
int ReadRequest(const TCliParsed& parsed, TBatchRequest& r) {
  std::string error;
  const TVariantSelection stored = ReadSelectionSetting();
  r.condition.Tag = stored.ConditionTag();
  r.condition.Size = ReadDefaultSizeSetting();
  r.condition.Quality = ReadReductionQualitySetting();
  if (!ReadSizeOptions(parsed, r.condition.Size, error) || !ReadReductionQuality(parsed, r.condition.Quality, error) ||
      !ReadRangeOptions(parsed, r.range, error))
    return CliUsageError(error, kSynopsis);
  if (parsed.Has("condition")) {
    auto tag = ParseVariantTag(parsed.options.at("condition"));
    if (!tag) return CliUsageError("unknown condition '" + parsed.options.at("condition") + "' (16, 16M, jpeg80, t34 …)", kSynopsis);
    r.condition.Tag = *tag;
  }
  r.condition.Dither = stored.dither || parsed.Has("dither");
  r.condition.Progressive = stored.progressive || parsed.Has("progressive");
  r.condition.Interlace = parsed.Has("interlace");
  r.condition.SkipIfLarger = parsed.Has("skip-if-larger");
  r.load = ReadLoadOptions(parsed);
  r.condition.Range = r.range.range;
  r.condition.TransColor = r.range.transColor;
  r.conv.SrcDir = parsed.positional[0];
  while (r.conv.SrcDir.size() > 1 && r.conv.SrcDir.back() == '/') r.conv.SrcDir.pop_back();
  r.conv.Recursive = !parsed.Has("no-recursive");
  r.conv.UseDstDir = parsed.Has("dst");
  if (r.conv.UseDstDir) r.conv.DstDir = parsed.options.at("dst");
  r.conv.SaveSubDir = parsed.Has("keep-tree");
  if (parsed.Has("prefix")) r.conv.Prefix = parsed.options.at("prefix");
  if (parsed.Has("suffix")) r.conv.Suffix = parsed.options.at("suffix");
  r.yes = parsed.Has("yes");
  r.dryRun = parsed.Has("dry-run");
  const unsigned cores = std::thread::hardware_concurrency();
  r.jobs = cores ? static_cast<int>(cores) : 1;
  if (parsed.Has("jobs")) {
    uint64_t jobs = 0;
    if (!ParseCliCount(parsed.options.at("jobs"), INT32_MAX, jobs))
      return CliUsageError("--jobs needs a whole number of at least 1", kSynopsis);
    r.jobs = static_cast<int>(jobs);
  }
  // The format: the one asked for, which the condition must offer, else the condition's own.
  r.conv.GrphKind = OfferedFormat(r.condition.Tag, gkPng);
  if (parsed.Has("format")) {
    uint8_t kind = 0;
    if (!ParseFormat(parsed.options.at("format"), kind)) return CliUsageError("--format is jpg, png, bmp or gif", kSynopsis);
    if (!OfferedFormats(r.condition.Tag)[kind]) {
      if (VariantKind(r.condition.Tag) == TVariantKind::FullColour && kind == gkGif)
        return CliFailure(kFormats[kind], kGifFullColourText);
      return CliUsageError(std::string("the condition ") + ConditionKindText(r.condition.Tag) + " cannot be written as " +
                               kFormats[kind],
                           kSynopsis);
    }
    r.conv.GrphKind = kind;
  }
  return 0;
}

void PrintLines(FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
}

bool Confirmed() {
  std::fputs("変換を実行しますか? [y/N] ", stderr);
  std::string answer;
  return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

}  // namespace

int RunBatch(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, Options(), 1, parsed, error)) return CliUsageError(error, kSynopsis);
  TBatchRequest r;
  if (int code = ReadRequest(parsed, r)) return code;
  // The mask is read once, before anything is listed or asked.
  TrecPicture mask{};
  TPictureGuard guardMask(mask);
  if (!LoadRangeMask(r.range, mask, error)) return CliFailure(r.range.maskFile, error);
  if (mask.pBits) r.condition.MaskPicture = &mask;

  std::vector<std::string> sources;
  FindImageFiles(sources, r.conv.SrcDir, PictureFileMasks(), r.conv.Recursive);
  if (sources.empty()) {
    std::fprintf(stderr, "%s\n", kNoImageFilesText);
    return 1;
  }
  const TBatchPlan plan = PlanBatch(r.conv, sources, false, false);
  if (!plan.refused.empty()) {
    std::fprintf(stderr, "%s\n", kRefusedTitle);
    PrintLines(stderr, plan.refused);
    return 1;
  }
  std::printf("%s\n", kConfirmTitle);
  PrintLines(stdout, ConfirmationLines(plan));
  std::fflush(stdout);
  if (r.dryRun || (!r.yes && !Confirmed())) return 0;

  TTerminalProgress progress;
  TLoadWarningLog warnings;
  const TBatchOutcome outcome =
      RunBatchConversion(plan, r.conv, r.condition, PictureFileLoader(r.load, &warnings), &progress, r.jobs);
  ReportLoadWarnings(parsed.positional[0], warnings.Seen());
  if (!outcome.Skipped.empty()) {
    std::printf("%s\n", kSkippedTitle);
    PrintLines(stdout, outcome.Skipped);
  }
  if (outcome.Cancelled) return 130;
  if (outcome.Errors.empty()) return 0;
  std::fprintf(stderr, "%s\n", kErrorsTitle);
  PrintLines(stderr, outcome.Errors);
  return 1;
}
