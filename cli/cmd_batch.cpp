// pikra-cli batch SRC, or batch --files-from FILE|- --dst DIR: converts every picture file of a
// folder, or every file of a list (one name a line, or NUL-separated with -0), with the settings of
// one variant, as the batch command of the main window does. A list's files are named and numbered
// as a folder's, in the list's order; --keep-tree keeps their folders below --root DIR. --update
// leaves out a source whose destination exists and is newer, so that an interrupted run resumes.
// It lists the warnings and every source with its destination and asks before converting (unless
// --yes; --dry-run only lists; a list read from standard input needs one of them), refuses a run
// that would overwrite a source, and prints the error list at the end (exit code 1). --jobs
// converts several files at once with the same results as one job. --mask, --range and
// --trans-color mark transparent parts and trim every file as convert does; a file they do not fit
// is an error. --no-auto-orient, --no-colour-management and --keep-alpha choose how the files are
// read; what a load did not keep is noted once for the whole run. --json prints one object a line
// per file instead of the listings; --quiet lists nothing but the errors. --optimize writes PNG and
// JPEG files in their fewest bytes (--skip-if-larger judges those).
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/commands.h"
#include "cli/floor_option.h"
#include "cli/json_line.h"
#include "cli/load_option.h"
#include "cli/quality_option.h"
#include "cli/range_option.h"
#include "cli/report_options.h"
#include "cli/size_option.h"
#include "cli/terminal_progress.h"
#include "cli/texts.h"
#include "engine/batch_condition.h"
#include "engine/batch_convert.h"
#include "engine/file_search.h"
#include "engine/picture_file.h"
#include "engine/settings_layout.h"
#include "engine/variant_catalog.h"
#include "engine/variant_save.h"

namespace {

constexpr const char* kSynopsis =
    "batch SRC [--condition TAG-OR-LABEL] [--format jpg|png|bmp|gif|webp|avif] [--recursive|--no-recursive] [--dst DIR] "
    "[--keep-tree] [--prefix P] [--suffix S] [--size SPEC] [--reduce-quality Q] [--expand-quality Q] [--dither] "
    "[--interlace] [--progressive] [--refine [N]] [--dither-mode classic|clamped|fine] [--yes] [--dry-run] [--jobs N] [--skip-if-larger] [--optimize] "
    "[--mask FILE] [--range L,T,R,B] [--trans-color #RRGGBB] [--files-from FILE|- [-0] [--root DIR]] [--update] "
    "[--no-auto-orient] [--no-colour-management] [--keep-alpha] [--quiet] [--json] [--progress] "
    "[--smallest] [--min-psnr DB] [--formats png,gif,jpg,webp,avif]";

std::vector<TCliOption> Options() {
  std::vector<TCliOption> options = {
      {"condition", true}, {"format", true},     {"recursive", false}, {"no-recursive", false},
      {"dst", true},       {"keep-tree", false}, {"prefix", true},     {"suffix", true},
      {"dither", false},   {"interlace", false}, {"progressive", false}, {"yes", false},
      {"dry-run", false},  {"jobs", true},      {"size", true},      {"reduce-quality", true},
      {"expand-quality", true}, {"skip-if-larger", false}, {"files-from", true}, {"0", false},
      {"root", true},      {"update", false}, {"optimize", false}, {"smallest", false}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  options.insert(options.end(), std::begin(kReportOptions), std::end(kReportOptions));
  options.insert(options.end(), std::begin(kLoadOptions), std::end(kLoadOptions));
  options.insert(options.end(), std::begin(kFloorOptions), std::end(kFloorOptions));
  return options;
}

// The batch kind of a --format word of the output table; false when the table names none.
bool ParseFormat(const std::string& value, uint8_t& kind) {
  const std::optional<TFileFormat> format = FileFormatNamed(value);
  if (format) kind = OutputFormatOf(*format).batchKind;
  return format.has_value();
}

// The word of a batch kind ("jpg").
std::string FormatName(uint8_t kind) {
  const std::optional<TFileFormat> format = FileFormatOfBatchKind(kind);
  return format ? OutputFormatOf(*format).name : "";
}

struct TBatchRequest {
  TrecConvert conv;
  TBatchCondition condition;
  TCliRangeRequest range;
  TLoadOptions load;
  bool yes = false, dryRun = false, update = false;
  int jobs = 1;
  std::string filesFrom;  // the list's file, "-" for standard input; empty: the folder SRC
  char separator = '\n';
  TCliReport report;
};

std::string AsciiUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The options that choose a variant's form, which --smallest chooses itself.
constexpr const char* kFormOptions[] = {"dither", "refine", "dither-mode", "progressive", "interlace", "optimize"};

// Warns of every option given that does nothing for the condition and the format.
void WarnUnusedOptions(const TCliParsed& parsed, const TBatchRequest& r) {
  if (r.condition.Smallest) {
    for (const char* option : kFormOptions)
      if (parsed.Has(option)) CliWarning(Say(TCliText::DoesNothingWithSmallest, {std::string("--") + option}));
    return;
  }
  const TVariantKind kind = VariantKind(r.condition.Tag);
  const std::string condition = Localize(ConditionKindText(r.condition.Tag));
  const auto warn = [&](const char* option, bool useless, TCliText form, const std::string& what) {
    if (useless && parsed.Has(option)) CliWarning(Say(form, {std::string("--") + option, what}));
  };
  for (const char* option : {"dither", "refine", "dither-mode"})
    warn(option, kind != TVariantKind::Palette, TCliText::DoesNothingForCondition, condition);
  warn("progressive", kind != TVariantKind::Jpeg, TCliText::DoesNothingForCondition, condition);
  const bool interlaced = r.conv.GrphKind == gkPng || r.conv.GrphKind == gkGif;
  warn("interlace", !interlaced, TCliText::DoesNothingFor, AsciiUpper(FormatName(r.conv.GrphKind)));
}

// The quality floor of --smallest: the floor and the formats, which the condition and the format
// of a plain batch do not go with; 0 or the exit code.
int ReadSmallest(const TCliParsed& parsed, TBatchRequest& r) {
  if (!parsed.Has("smallest")) {
    for (const char* option : {"min-psnr", "formats"})
      if (parsed.Has(option)) return CliUsageError(Say(TCliText::NeedsSmallest, {std::string("--") + option}), kSynopsis);
    return 0;
  }
  for (const char* option : {"condition", "format"})
    if (parsed.Has(option)) return CliUsageError(Say(TCliText::NotWithSmallest, {std::string("--") + option}), kSynopsis);
  TBatchCondition::TSmallest smallest;
  if (!ReadMinPsnr(parsed, smallest.MinPsnr)) return CliUsageError(Say(TCliText::MinPsnrNeeded), kSynopsis);
  if (!ReadFloorFormats(parsed, smallest.Formats)) return CliUsageError(Say(TCliText::SmallestFormats), kSynopsis);
  r.condition.Smallest = smallest;
  return 0;
}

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
  if (int code = ReadSmallest(parsed, r)) return code;
  if (parsed.Has("condition")) {
    const std::string& word = parsed.options.at("condition");
    const auto tag = ParseVariantTag(word);
    const auto colours = ParseColourCount(word);
    if (!tag && !colours) return CliUsageError(Say(TCliText::UnknownCondition, {word}), kSynopsis);
    if (colours)
      SetConditionColours(r.condition, *colours);
    else
      r.condition.Tag = *tag;
  }
  r.condition.Dither = stored.dither || parsed.Has("dither");
  r.condition.Progressive = stored.progressive || parsed.Has("progressive");
  r.condition.Interlace = parsed.Has("interlace");
  r.condition.SkipIfLarger = parsed.Has("skip-if-larger");
  r.load = ReadLoadOptions(parsed);
  r.condition.Optimize = parsed.Has("optimize");
  r.condition.Range = r.range.range;
  r.condition.TransColor = r.range.transColor;
  r.report = ReadReport(parsed);
  r.condition.MeasureQuality = r.report.json;
  r.update = parsed.Has("update");
  if (parsed.Has("files-from")) {
    r.filesFrom = parsed.options.at("files-from");
    if (!parsed.positional.empty()) return CliUsageError(Say(TCliText::TooManyArguments), kSynopsis);
    if (!parsed.Has("dst")) return CliUsageError(Say(TCliText::ListNeedsDst), kSynopsis);
    if (parsed.Has("keep-tree") && !parsed.Has("root")) return CliUsageError(Say(TCliText::KeepTreeNeedsRoot), kSynopsis);
    if (r.filesFrom == "-" && !parsed.Has("yes") && !parsed.Has("dry-run"))
      return CliUsageError(Say(TCliText::ListOnStdinNeedsYes), kSynopsis);
    if (parsed.Has("root")) r.conv.SrcDir = parsed.options.at("root");
  } else {
    if (parsed.positional.size() != 1)
      return CliUsageError(Say(parsed.positional.empty() ? TCliText::MissingArgument : TCliText::TooManyArguments),
                           kSynopsis);
    for (const char* option : {"0", "root"})
      if (parsed.Has(option)) return CliUsageError(Say(TCliText::NeedsFilesFrom, {option[1] ? "--root" : "-0"}), kSynopsis);
    r.conv.SrcDir = parsed.positional[0];
  }
  if (parsed.Has("0")) r.separator = '\0';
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
      return CliUsageError(Say(TCliText::JobsWhole), kSynopsis);
    r.jobs = static_cast<int>(jobs);
  }
  // The format: the one asked for, which the condition must offer, else the condition's own.
  if (r.condition.Smallest) {
    if (!r.report.quiet) WarnUnusedOptions(parsed, r);
    return 0;
  }
  r.conv.GrphKind = OfferedFormat(r.condition.Tag, gkPng);
  if (parsed.Has("format")) {
    uint8_t kind = 0;
    if (!ParseFormat(parsed.options.at("format"), kind))
      return CliUsageError(Say(TCliText::BatchFormatValues, {OutputFormatNames()}), kSynopsis);
    const auto offered = OfferedFormats(r.condition.Tag);
    if (kind >= offered.size() || !offered[kind]) {
      if (VariantKind(r.condition.Tag) == TVariantKind::FullColour && kind == gkGif)
        return CliFailure(FormatName(kind), kGifFullColourText);
      return CliUsageError(Say(TCliText::ConditionCannotBeWritten, {Localize(ConditionKindText(r.condition.Tag)), FormatName(kind)}),
                           kSynopsis);
    }
    r.conv.GrphKind = kind;
  }
  if (!r.report.quiet) WarnUnusedOptions(parsed, r);
  return 0;
}

void PrintLines(FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(out, "%s\n", Localize(line).c_str());
}

bool Confirmed() {
  std::fputs(Say(TCliText::ConfirmPrompt).c_str(), stderr);
  std::string answer;
  return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

// The names of a list, one a line (a final line without its end counts) or NUL-separated; empty
// names are left out. False with the reason when the list cannot be read.
bool ReadFileList(const std::string& file, char separator, std::vector<std::string>& names, std::string& reason) {
  std::ifstream stream;
  if (file != "-") {
    stream.open(file, std::ios::binary);
    if (!stream) {
      reason = Say(TCliText::ListUnreadable);
      return false;
    }
  }
  std::istream& in = file == "-" ? std::cin : stream;
  std::string name;
  while (std::getline(in, name, separator))
    if (!name.empty()) names.push_back(name);
  if (in.bad()) {
    reason = Say(TCliText::ListUnreadable);
    return false;
  }
  return true;
}

// Whether the destination exists and was changed after the source.
bool DestinationIsNewer(const std::string& source, const std::string& destination) {
  struct stat s {}, d {};
  if (stat(source.c_str(), &s) != 0 || stat(destination.c_str(), &d) != 0) return false;
  return d.st_mtim.tv_sec > s.st_mtim.tv_sec ||
         (d.st_mtim.tv_sec == s.st_mtim.tv_sec && d.st_mtim.tv_nsec > s.st_mtim.tv_nsec);
}

std::optional<int64_t> FileBytes(const std::string& path) {
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(bytes);
}

constexpr const char* kStatusNames[] = {"not-run", "written", "skipped", "failed"};

// One object a line per file of the plan that ran, then one per source left out as up to date.
// With --smallest the destination and format are those chosen (null when none reached the floor,
// the figure and parameter then those of the closest file), and the parameter follows the format.
void PrintJson(const TBatchPlan& plan, const TBatchOutcome& outcome, const TBatchRequest& r) {
  const bool smallest = r.condition.Smallest.has_value();
  for (size_t i = 0; i < plan.sources.size() && i < outcome.Files.size(); ++i) {
    const TBatchFileResult& file = outcome.Files[i];
    if (file.Status == TBatchFileStatus::NotRun) continue;
    const bool written = file.Status == TBatchFileStatus::Written;
    const std::string& destination = smallest ? file.Destination : plan.destinations[i];
    TJsonLine line;
    line.Text("source", plan.sources[i]);
    if (destination.empty()) line.Null("destination");
    else line.Text("destination", destination);
    line.Text("status", kStatusNames[static_cast<int>(file.Status)]);
    line.Number("bytes_before", FileBytes(plan.sources[i]));
    line.Number("bytes_after", written ? FileBytes(destination) : std::nullopt);
    line.Psnr("psnr", file.Quality ? &*file.Quality : nullptr);
    if (written) line.Number("width", file.Width).Number("height", file.Height);
    else line.Null("width").Null("height");
    if (!smallest) line.Text("format", OutputExtension(r.conv.GrphKind) + 1);
    else if (file.Format) line.Text("format", OutputFormatOf(*file.Format).name).Text("parameter", file.Parameter);
    else line.Null("format").Null("parameter");
    if (!file.Errors.empty()) {
      std::string reason;
      for (const std::string& error : file.Errors) reason += (reason.empty() ? "" : "\n") + Localize(error);
      line.Text("reason", reason);
    }
    line.Print();
  }
  for (const std::string& source : plan.dropped)
    TJsonLine().Text("source", source).Text("status", "up-to-date").Print();
}

// What --smallest chose for every file it wrote: "    SRC\t-> DST (format=… size=… psnr=…)".
void PrintChoices(const TBatchPlan& plan, const TBatchOutcome& outcome) {
  bool titled = false;
  for (size_t i = 0; i < plan.sources.size() && i < outcome.Files.size(); ++i) {
    const TBatchFileResult& file = outcome.Files[i];
    if (file.Status != TBatchFileStatus::Written || !file.Format || !file.Quality) continue;
    if (!titled) std::printf("%s\n", Say(TCliText::SmallestWritten).c_str());
    titled = true;
    const std::optional<int64_t> size = FileBytes(file.Destination);
    std::printf("    %s\t-> %s (%s)\n", plan.sources[i].c_str(), file.Destination.c_str(),
                ChoiceText(*file.Format, file.Parameter, size.value_or(-1), *file.Quality).c_str());
  }
}

// The extensions of the formats --smallest may choose.
std::vector<std::string> Extensions(const std::vector<TFileFormat>& formats) {
  std::vector<std::string> extensions;
  for (TFileFormat f : formats) extensions.push_back(FileFormatExtension(f));
  return extensions;
}

}  // namespace

int RunBatch(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, Options(), 0, parsed, error, SIZE_MAX)) return CliUsageError(error, kSynopsis);
  TBatchRequest r;
  if (int code = ReadRequest(parsed, r)) return code;
  // The mask is read once, before anything is listed or asked.
  TrecPicture mask{};
  TPictureGuard guardMask(mask);
  if (!LoadRangeMask(r.range, mask, error)) return CliFailure(r.range.maskFile, error);
  if (mask.pBits) r.condition.MaskPicture = &mask;

  std::vector<std::string> sources;
  if (!r.filesFrom.empty()) {
    if (!ReadFileList(r.filesFrom, r.separator, sources, error)) return CliFailure(r.filesFrom, error);
  } else {
    FindImageFiles(sources, r.conv.SrcDir, PictureFileMasks(), r.conv.Recursive);
    if (sources.empty()) {
      std::fprintf(stderr, "%s\n", Localize(kNoImageFilesText).c_str());
      return kExitFailed;
    }
  }
  TBatchPlan plan;
  if (r.condition.Smallest) {
    // The destinations get their extensions as the files are made: a source is up to date when a
    // file of any of them is newer.
    const std::vector<std::string> extensions = Extensions(r.condition.Smallest->Formats);
    const auto newer = [&extensions](const std::string& source, const std::string& destination) {
      return std::any_of(extensions.begin(), extensions.end(),
                         [&](const std::string& ext) { return DestinationIsNewer(source, destination + ext); });
    };
    plan = PlanBatchOfExtensions(r.conv, sources, extensions, r.update ? TBatchDrop(newer) : TBatchDrop());
  } else {
    plan = PlanBatch(r.conv, sources, false, false, r.update ? TBatchDrop(DestinationIsNewer) : TBatchDrop());
  }
  if (!plan.refused.empty()) {
    std::fprintf(stderr, "%s\n", Localize(kRefusedTitle).c_str());
    PrintLines(stderr, plan.refused);
    return kExitFailed;
  }
  const bool listing = !r.report.quiet && !r.report.json;
  if (listing) {
    std::printf("%s\n", Localize(kConfirmTitle).c_str());
    PrintLines(stdout, ConfirmationLines(plan));
  }
  std::fflush(stdout);
  if (r.dryRun || (!r.yes && !Confirmed())) return kExitDone;

  TTerminalProgress progress(r.report.Bar());
  TLoadWarningLog warnings;
  const TBatchOutcome outcome =
      RunBatchConversion(plan, r.conv, r.condition, PictureFileLoader(r.load, &warnings), &progress, r.jobs);
  if (!r.report.quiet) ReportLoadWarnings(r.filesFrom.empty() ? r.conv.SrcDir : r.filesFrom, warnings.Seen());
  if (r.report.json) PrintJson(plan, outcome, r);
  if (listing && r.condition.Smallest) PrintChoices(plan, outcome);
  if (!outcome.Skipped.empty() && listing) {
    std::printf("%s\n", Localize(kSkippedTitle).c_str());
    PrintLines(stdout, outcome.Skipped);
  }
  if (outcome.Cancelled) return kExitInterrupted;
  if (outcome.Errors.empty()) return kExitDone;
  if (!r.report.json) {
    std::fprintf(stderr, "%s\n", Localize(kErrorsTitle).c_str());
    PrintLines(stderr, outcome.Errors);
  }
  return kExitFailed;
}
