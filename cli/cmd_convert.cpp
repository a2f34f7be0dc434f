// pikra-cli convert IN OUT, or convert IN... --out-dir DIR: writes each IN in the format OUT's
// extension names (with --out-dir: --format, else the input's own type when it can be written,
// else PNG; named DIR/<input's base name><--suffix><extension>), through a temporary file beside
// the destination renamed over it only when complete. "-" as IN reads standard input (its type
// by its content), "-" as OUT writes standard output (--format, default png) once the whole
// file is made, so that an error leaves nothing in the pipe.
// --size resamples the picture first, as the main window's output size does. --colors 2 .. 256
// reduces it as the main window makes its palette variant (its own colours when it has no more
// than N, otherwise the box-split palette of exactly N entries; --dither, --criterion and --nearest
// choose the reduction, --refine and --dither-mode its quality); "16M", the default, keeps full
// colour.
// It is saved as the save command does, by format:
//   bmp          2 to 16 colours packed to 4 bits per pixel, more colours 8 bits, full colour 24;
//   png          palette (packed to the smallest depth of the colour count) or truecolour,
//                --interlace for Adam7;
//   gif          palette only (full colour is refused), --interlace;
//   jpg, jpeg    the full-colour picture at --quality 1 … 100 (default 80), --progressive;
//   webp         the full-colour picture at --quality 0 … 100 (default 80), or --lossless;
//   avif         the full-colour picture at --quality 0 … 100 (default 80), 8 bits, 4:2:0.
// WebP and AVIF files keep the marked pixels transparent. --optimize writes PNG and JPEG files in
// fewer bytes with the same pixels (the smallest PNG coding, optimised Huffman tables).
// An option that does nothing for the output format is a warning.
// --max-bytes N (K and M suffixes) writes the best file that fits in N bytes: for JPEG the highest
// quality of 10, 15 … 100, for PNG the most colours of 2, 4 … 256 (with --every-count of 2, 3 … 256;
// with the reduction options given), each found by bisection, and prints "quality=Q size=S" or
// "colors=N size=S"; when even the smallest does not fit nothing is written (exit code 1).
// --skip-if-larger writes no file that would not be smaller than its input (listed as skipped,
// exit code 0); --no-clobber refuses to replace an existing file; an existing file that is not
// writable is replaced only with --force. No input is ever replaced by an output.
// --mask FILE, --range L,T,R,B and --trans-color #RRGGBB mark transparent parts and trim the picture
// as the range dialog does; PNG and GIF files keep them transparent.
// --no-auto-orient, --no-colour-management and --keep-alpha choose how IN is read (load_option.h).
// Several inputs are converted on --jobs workers (default: every core), each with its own engine;
// their reports come in input order. --json prints one object a line per input (on stderr when
// the picture goes to stdout). Ctrl-C cancels: no file, exit code 130.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json_line.h"
#include "cli/load_option.h"
#include "cli/options.h"
#include "cli/pipe_files.h"
#include "cli/progress_bar.h"
#include "cli/quality_option.h"
#include "cli/range_option.h"
#include "cli/report_options.h"
#include "cli/size_option.h"
#include "cli/texts.h"
#include "engine/batch_convert.h"
#include "engine/memory_budget.h"
#include "engine/parallel_tasks.h"
#include "engine/variant_engine.h"
#include "engine/variant_save.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSynopsis =
    "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high] "
    "[--colors 2..256|16M] [--dither] [--criterion range|variance] [--nearest] "
    "[--interlace] [--quality Q] [--progressive] [--refine [N]] [--dither-mode classic|clamped|fine] "
    "[--max-bytes N[K|M] [--every-count]] "
    "[--mask FILE] [--range L,T,R,B] [--trans-color #RRGGBB] [--skip-if-larger] [--no-clobber] [--force] "
    "[--no-auto-orient] [--no-colour-management] [--keep-alpha] [--lossless] [--optimize] [--quiet] [--json] "
    "[--progress] | "
    "convert IN... --out-dir DIR [--suffix S] [--format F] [--jobs N] [...]";
constexpr int kFullColour = 0;
constexpr int kDefaultQuality = 80;
constexpr const char* kStdio = "-";

// A colour count 2 .. 256 in decimal, or 16M (full colour): false for anything else.
bool ReadColours(const std::string& text, int& colours) {
  if (text == "16M") {
    colours = kFullColour;
    return true;
  }
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  colours = std::stoi(text);
  return colours >= 2 && colours <= 256;
}
const std::map<std::string, uint8_t> kCriteria = {{"range", kCutRange}, {"variance", kCutVariance}};
// The options that shape a palette reduction and do nothing for full colour or JPEG.
constexpr const char* kPaletteOptions[] = {"dither", "criterion", "nearest", "refine", "dither-mode"};

std::vector<TCliOption> Options() {
  std::vector<TCliOption> options = {
      {"size", true},        {"reduce-quality", true}, {"expand-quality", true}, {"colors", true},
      {"dither", false},     {"criterion", true},      {"nearest", false},       {"interlace", false},
      {"quality", true},     {"progressive", false},   {"max-bytes", true},      {"out-dir", true},
      {"suffix", true},      {"format", true},         {"skip-if-larger", false}, {"no-clobber", false},
      {"force", false},      {"jobs", true},           {"every-count", false},   {"lossless", false},
      {"optimize", false}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  options.insert(options.end(), std::begin(kReportOptions), std::end(kReportOptions));
  options.insert(options.end(), std::begin(kLoadOptions), std::end(kLoadOptions));
  return options;
}

// One input and where it goes.
struct TConvertJob {
  std::string source, destination;
  TFileFormat format = TFileFormat::Png;
};

struct TConvertRequest {
  TSizeSetting size;
  TReductionQuality reductionQuality;
  TCliRangeRequest range;
  TLoadOptions load;
  int colours = kFullColour;
  uint8_t criterion = kCutRange;
  bool nearest = false, dither = false, interlace = false, progressive = false;
  int quality = kDefaultQuality;
  uint64_t maxBytes = 0;
  bool everyCount = false;
  bool lossless = false, optimize = false;
  bool skipIfLarger = false, noClobber = false, force = false;
  int jobs = 1;
  TCliReport report;
  std::vector<TConvertJob> jobList;
  std::set<std::pair<dev_t, ino_t>> inputFiles;  // every input, so that no output replaces one
};

enum class TConvertStatus : uint8_t { Written, Skipped, Failed, Cancelled };
constexpr const char* kStatusNames[] = {"written", "skipped", "failed", "cancelled"};

struct TConvertResult {
  TConvertStatus status = TConvertStatus::Failed;
  std::string subject;  // what a failure names: the input, or the output for a writer's error
  std::string reason;
  std::optional<int64_t> bytesBefore, bytesAfter;
  int width = 0, height = 0;
  std::optional<TPsnr> psnr;
  std::optional<int> chosenColours, chosenQuality;  // the choice of --max-bytes
  std::vector<TLoadWarning> loadWarnings;           // what reading the input did not keep
};

// JPEG's quality starts at 1, WebP's and AVIF's at 0.
bool ReadQuality(const TCliParsed& parsed, int lowest, int& quality) {
  quality = kDefaultQuality;
  if (!parsed.Has("quality")) return true;
  const std::string& text = parsed.options.at("quality");
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  quality = std::stoi(text);
  return quality >= lowest && quality <= 100;
}

std::optional<int64_t> FileBytes(const std::string& path) {
  std::error_code ec;
  const uintmax_t bytes = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(bytes);
}

// DIR/<base name of the input><suffix><extension>; standard input is named "stdin".
std::string OutDirName(const std::string& dir, const std::string& input, const std::string& suffix, TFileFormat format) {
  const std::string stem = input == kStdio ? "stdin" : fs::path(input).stem().string();
  return (fs::path(dir) / (stem + suffix + FileFormatExtension(format))).string();
}

// The destinations and formats of every input; 0 or the exit code of a usage error.
int PlanJobs(const TCliParsed& parsed, std::vector<TConvertJob>& jobs) {
  std::optional<TFileFormat> asked;
  if (parsed.Has("format")) {
    asked = FileFormatNamed(parsed.options.at("format"));
    if (!asked) return CliUsageError(Say(TCliText::BatchFormatValues, {OutputFormatNames()}), kSynopsis);
  }
  const std::vector<std::string>& positional = parsed.positional;
  if (!parsed.Has("out-dir")) {
    if (positional.size() != 2)
      return CliUsageError(Say(positional.size() < 2 ? TCliText::MissingArgument : TCliText::TooManyArguments),
                           kSynopsis);
    if (parsed.Has("suffix")) return CliUsageError(Say(TCliText::NeedsOutDir, {"--suffix"}), kSynopsis);
    const std::string& out = positional[1];
    std::optional<TFileFormat> format = out == kStdio ? asked.value_or(TFileFormat::Png) : FileFormatOf(out);
    if (!format)
      return CliUsageError(Say(TCliText::UnknownExtension, {out, FileFormatExtensionList()}), kSynopsis);
    if (asked && *asked != *format) return CliUsageError(Say(TCliText::FormatDiffers, {out}), kSynopsis);
    jobs.push_back({positional[0], out, *format});
    return 0;
  }
  if (std::count(positional.begin(), positional.end(), kStdio) > 1) return CliUsageError(Say(TCliText::StdinOnce), kSynopsis);
  const std::string& dir = parsed.options.at("out-dir");
  const std::string suffix = parsed.Has("suffix") ? parsed.options.at("suffix") : "";
  std::set<std::string> names;
  for (const std::string& in : positional) {
    const TFileFormat format = asked ? *asked : FileFormatOf(in).value_or(TFileFormat::Png);
    jobs.push_back({in, OutDirName(dir, in, suffix, format), format});
    if (!names.insert(jobs.back().destination).second)
      return CliUsageError(Say(TCliText::SameDestination, {jobs.back().destination}), kSynopsis);
  }
  return 0;
}

// Warns of every option that does nothing for the formats of the run, naming them ("PNG/BMP").
void WarnUnusedOptions(const TCliParsed& parsed, const TConvertRequest& r) {
  bool lossy = false, lossless = false, interlaced = false, progressive = false;
  std::string names;
  for (const TOutputFormat& format : OutputFormats()) {
    const bool used = std::any_of(r.jobList.begin(), r.jobList.end(),
                                  [&](const TConvertJob& job) { return job.format == format.format; });
    if (!used) continue;
    std::string name = format.name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names += (names.empty() ? "" : "/") + name;
    (format.lossy ? lossy : lossless) = true;
    interlaced = interlaced || format.format == TFileFormat::Png || format.format == TFileFormat::Gif;
    progressive = progressive || format.format == TFileFormat::Jpeg;
  }
  const auto warn = [&](const char* option, bool useless, TCliText form) {
    if (useless && parsed.Has(option)) CliWarning(Say(form, {std::string("--") + option, names}));
  };
  warn("colors", !lossless, TCliText::DoesNothingFor);
  warn("interlace", !interlaced, TCliText::DoesNothingFor);
  warn("quality", !lossy, TCliText::DoesNothingFor);
  warn("progressive", !progressive, TCliText::DoesNothingFor);
  const bool palette = lossless && (r.colours != kFullColour || r.maxBytes);
  for (const char* option : kPaletteOptions) warn(option, !palette, TCliText::DoesNothingForFullColour);
}

// Fills the request from the options; 0 or the exit code of a usage error.
int ReadRequest(const TCliParsed& parsed, TConvertRequest& r) {
  std::string error;
  if (!ReadSizeOptions(parsed, r.size, error) || !ReadReductionQuality(parsed, r.reductionQuality, error) ||
      !ReadRangeOptions(parsed, r.range, error))
    return CliUsageError(error, kSynopsis);
  const std::string colours = parsed.Has("colors") ? parsed.options.at("colors") : "16M";
  const std::string criterion = parsed.Has("criterion") ? parsed.options.at("criterion") : "range";
  if (!ReadColours(colours, r.colours)) return CliUsageError(Say(TCliText::ColoursValues), kSynopsis);
  if (!kCriteria.count(criterion)) return CliUsageError(Say(TCliText::CriterionValues), kSynopsis);
  r.criterion = kCriteria.at(criterion);
  if (int code = PlanJobs(parsed, r.jobList)) return code;
  const bool anyJpeg = std::any_of(r.jobList.begin(), r.jobList.end(),
                                   [](const TConvertJob& job) { return job.format == TFileFormat::Jpeg; });
  if (!ReadQuality(parsed, anyJpeg ? 1 : 0, r.quality)) return CliUsageError(Say(TCliText::QualityRange), kSynopsis);
  r.lossless = parsed.Has("lossless");
  if (r.lossless && std::any_of(r.jobList.begin(), r.jobList.end(),
                                [](const TConvertJob& job) { return job.format != TFileFormat::Webp; }))
    return CliUsageError(Say(TCliText::LosslessNeedsWebp), kSynopsis);
  r.optimize = parsed.Has("optimize");
  if (!ReadMaxBytes(parsed, r.maxBytes, error)) return CliUsageError(error, kSynopsis);
  if (r.maxBytes) {
    for (const TConvertJob& job : r.jobList)
      if (job.format != TFileFormat::Jpeg && job.format != TFileFormat::Png)
        return CliUsageError(Say(TCliText::MaxBytesNeedsFormat), kSynopsis);
    if (parsed.Has("quality") || parsed.Has("colors")) return CliUsageError(Say(TCliText::MaxBytesChooses), kSynopsis);
  } else if (parsed.Has("every-count")) {
    return CliUsageError(Say(TCliText::EveryCountNeedsMaxBytes), kSynopsis);
  }
  r.everyCount = parsed.Has("every-count");
  r.skipIfLarger = parsed.Has("skip-if-larger");
  r.noClobber = parsed.Has("no-clobber");
  r.force = parsed.Has("force");
  if (r.noClobber && r.force) return CliUsageError(Say(TCliText::ClobberOrForce), kSynopsis);
  r.nearest = parsed.Has("nearest");
  r.dither = parsed.Has("dither");
  r.interlace = parsed.Has("interlace");
  r.progressive = parsed.Has("progressive");
  r.report = ReadReport(parsed);
  r.load = ReadLoadOptions(parsed);
  const unsigned cores = std::thread::hardware_concurrency();
  r.jobs = cores ? static_cast<int>(cores) : 1;
  if (parsed.Has("jobs")) {
    uint64_t jobs = 0;
    if (!ParseCliCount(parsed.options.at("jobs"), INT32_MAX, jobs)) return CliUsageError(Say(TCliText::JobsWhole), kSynopsis);
    r.jobs = static_cast<int>(jobs);
  }
  for (const TConvertJob& job : r.jobList) {
    struct stat st {};
    if (job.source != kStdio && stat(job.source.c_str(), &st) == 0) r.inputFiles.insert({st.st_dev, st.st_ino});
  }
  if (!r.report.quiet) WarnUnusedOptions(parsed, r);
  return 0;
}

// Why the destination may not be written, or "": it is an input (its own or another's), it exists
// under --no-clobber, or it exists read-only without --force.
std::string DestinationRefusal(const TConvertRequest& r, const TConvertJob& job) {
  if (job.destination == kStdio) return "";
  struct stat st {};
  if (stat(job.destination.c_str(), &st) == 0 && r.inputFiles.count({st.st_dev, st.st_ino}))
    return Say(TCliText::WouldReplaceInput);
  if (lstat(job.destination.c_str(), &st) != 0) return "";
  if (r.noClobber) return Say(TCliText::ExistsNoClobber);
  const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(job.destination.c_str(), W_OK) != 0;
  if (!r.force && readOnly) return Say(TCliText::ReadOnlyForce);
  return "";
}

// The engine's settings of the request for the opened picture, the fit of --max-bytes applied;
// false when nothing fits or the search was cancelled (result says which).
bool ChooseSettings(const TConvertRequest& r, const TConvertJob& job, const TVariantEngine& engine,
                    TProgressCallback progress, TVariantSettings& settings, TConvertResult& result) {
  const bool jpeg = job.format == TFileFormat::Jpeg;
  const bool lossy = OutputFormatOf(job.format).lossy;
  int n = lossy ? kFullColour : r.colours;
  if (r.maxBytes && !jpeg) n = 256;
  if (n != kFullColour) {
    settings = engine.PaletteSettings(n);
    settings.reduce.cpType = r.criterion;
    settings.reduce.nearest = r.nearest;
    settings.reduce.dither = r.dither;
    settings.reduce.quality.exactCount = true;  // a power of two makes the same palette either way
  }
  settings.jpegQuality = r.quality;
  settings.progressive = r.progressive;
  settings.lossless = r.lossless;
  settings.optimize = r.optimize;
  // WebP and AVIF files make the marked pixels transparent; they and full-colour PNG files keep
  // partial transparency.
  if (lossy) settings.reduce.transparency = TrimmedTransparency(engine.Document().Range());
  if (n == kFullColour) settings.reduce.transparency.opacity = TrimmedTransparency(engine.Document().Range()).opacity;
  if (!r.maxBytes) return true;
  bool cancel = false;
  const TFitResult fit = jpeg ? engine.FitJpegQuality(settings, int64_t(r.maxBytes), progress, cancel)
                              : engine.FitPaletteColours(settings, int64_t(r.maxBytes), progress, cancel, r.everyCount);
  if (cancel || fit.cancelled || TCliProgress::Interrupted()) {
    result.status = TConvertStatus::Cancelled;
    return false;
  }
  if (fit.index < 0) {
    result.subject = job.destination;
    result.reason = Say(TCliText::EvenSmallestTakes, {Say(jpeg ? TCliText::Quality10 : TCliText::Colours2),
                                                      std::to_string(fit.size), std::to_string(r.maxBytes)});
    return false;
  }
  if (jpeg) result.chosenQuality = settings.jpegQuality;
  else result.chosenColours = settings.reduce.colours;
  result.bytesAfter = fit.size;
  return true;
}

// Converts one input; temp is the run's private folder (standard input is saved there).
TConvertResult ConvertOne(const TConvertRequest& r, const TConvertJob& job, const std::string& temp,
                          TProgressCallback progress) {
  TConvertResult result;
  result.subject = job.source;
  std::string input = job.source;
  if (input == kStdio && !SaveStandardInput(temp, input, result.reason)) return result;
  result.bytesBefore = FileBytes(input);
  result.reason = DestinationRefusal(r, job);
  if (!result.reason.empty()) {
    result.subject = job.destination;
    return result;
  }
  TVariantEngine engine;
  engine.SetDefaultSize(r.size);
  engine.SetInterlace(r.interlace);
  engine.SetOptimize(r.optimize);
  engine.SetReductionQuality(r.reductionQuality);
  engine.SetLoadOptions(r.load);
  engine.SetExpectedBytesPerPixel(kOneVariantBytesPerPixel +
                                  (job.format == TFileFormat::Avif ? kAvifEncoderBytesPerPixel : 0));
  if (!engine.OpenFile(input, &result.reason)) return result;
  result.loadWarnings = engine.LoadWarnings();
  if (!ApplyRangeRequest(engine, r.range, result.reason)) return result;
  if (TCliProgress::Interrupted()) {
    result.status = TConvertStatus::Cancelled;
    return result;
  }
  result.width = RecPictureWidth(engine.TrimmedPicture());
  result.height = RecPictureHeight(engine.TrimmedPicture());
  TVariantSettings settings;
  try {
    if (!ChooseSettings(r, job, engine, progress, settings, result)) return result;
    result.subject = job.destination;
    // The whole file is made in memory first: what is compared and sent is what is written.
    TPreparedFile prepared;
    bool cancel = false;
    result.reason = engine.PrepareVariantAs(job.format, settings, prepared, 0, progress, cancel);
    if (cancel || TCliProgress::Interrupted()) {
      result.status = TConvertStatus::Cancelled;
      return result;
    }
    if (!result.reason.empty()) return result;
    result.bytesAfter = prepared.Size();
    if (r.skipIfLarger && result.bytesBefore && *result.bytesAfter >= *result.bytesBefore) {
      result.status = TConvertStatus::Skipped;
      return result;
    }
    if (job.destination == kStdio) {
      if (!WriteToStandardOutput(*prepared.bytes, result.reason)) return result;
    } else {
      engine.CommitPrepared(job.destination, prepared, 0, progress, cancel);
      if (cancel || TCliProgress::Interrupted()) {
        result.status = TConvertStatus::Cancelled;
        return result;
      }
    }
    if (r.report.json)
      result.psnr = engine.Document().FileQuality(settings, job.format, progress, cancel);
  } catch (const std::exception& e) {
    // Writer errors (a file that cannot be created, a full disk) name OUT.
    result.reason = e.what();
    return result;
  }
  result.status = TConvertStatus::Written;
  return result;
}

// Prints one input's report: a JSON object, or the failure on stderr and the choice of --max-bytes.
void Report(const TConvertRequest& r, const TConvertJob& job, const TConvertResult& result, FILE* out) {
  if (result.status == TConvertStatus::Cancelled) return;
  if (!r.report.quiet) ReportLoadWarnings(job.source, result.loadWarnings);
  if (r.report.json) {
    TJsonLine line;
    line.Text("source", job.source).Text("destination", job.destination).Text("status", kStatusNames[int(result.status)]);
    line.Number("bytes_before", result.bytesBefore).Number("bytes_after", result.bytesAfter);
    line.Psnr("psnr", result.psnr ? &*result.psnr : nullptr);
    if (result.width) line.Number("width", result.width).Number("height", result.height);
    else line.Null("width").Null("height");
    line.Text("format", OutputFormatOf(job.format).name);
    if (result.chosenColours) line.Number("colors", *result.chosenColours);
    if (result.chosenQuality) line.Number("quality", *result.chosenQuality);
    if (result.status == TConvertStatus::Failed) line.Text("reason", Localize(result.reason));
    const std::string text = line.Close() + "\n";
    std::fputs(text.c_str(), out);
    return;
  }
  if (result.status == TConvertStatus::Failed) {
    CliFailure(result.subject, result.reason);
    return;
  }
  if (r.report.quiet || result.status != TConvertStatus::Written) return;
  // The choice, so that a script knows what it got; named when there are several inputs.
  const std::string lead = r.jobList.size() > 1 ? job.destination + ": " : "";
  if (result.chosenQuality)
    std::fprintf(out, "%squality=%d size=%lld\n", lead.c_str(), *result.chosenQuality,
                 static_cast<long long>(result.bytesAfter.value_or(-1)));
  if (result.chosenColours)
    std::fprintf(out, "%scolors=%d size=%lld\n", lead.c_str(), *result.chosenColours,
                 static_cast<long long>(result.bytesAfter.value_or(-1)));
}

// The shared runner's reports as one bar over all inputs.
struct TRunBar {
  TCliProgress& bar;
  int count;
  void Report(int index, int percent, const std::string& phase, bool& cancel) {
    bar.Callback()(0, std::clamp((index * 100 + percent) / std::max(count, 1), 0, 100), phase, cancel);
  }
};

}  // namespace

int RunConvert(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, Options(), 1, parsed, error, SIZE_MAX)) return CliUsageError(error, kSynopsis);
  TConvertRequest r;
  if (int code = ReadRequest(parsed, r)) return code;
  TPrivateFolder temp;
  if (temp.Path().empty()) return CliFailure("TMPDIR", Say(TCliText::NoPrivateFolder));
  if (parsed.Has("out-dir")) {
    std::error_code ec;
    fs::create_directories(parsed.options.at("out-dir"), ec);
    if (ec) return CliFailure(parsed.options.at("out-dir"), ec.message());
  }
  const bool pictureOnStdout =
      std::any_of(r.jobList.begin(), r.jobList.end(), [](const TConvertJob& j) { return j.destination == kStdio; });
  FILE* out = pictureOnStdout ? stderr : stdout;

  TCliProgress bar(r.report.Bar());
  const size_t n = r.jobList.size();
  std::vector<TConvertResult> results(n);
  std::vector<char> finished(n, 0);
  size_t reported = 0;
  std::vector<std::string> skipped;
  const auto reportFinished = [&] {
    for (; reported < n && finished[reported]; ++reported) {
      Report(r, r.jobList[reported], results[reported], out);
      if (results[reported].status == TConvertStatus::Skipped) skipped.push_back(r.jobList[reported].source);
    }
  };
  if (n == 1) {
    results[0] = ConvertOne(r, r.jobList[0], temp.Path(), bar.Callback());
    finished[0] = 1;
  } else {
    TParallelTasks tasks;
    tasks.count = static_cast<int>(n);
    tasks.threads = static_cast<unsigned>(r.jobs);
    tasks.work = [&](int i, TProgressCallback progress) {
      const size_t k = static_cast<size_t>(i);
      results[k] = ConvertOne(r, r.jobList[k], temp.Path(), progress);
    };
    tasks.done = [&](int i) {
      finished[static_cast<size_t>(i)] = 1;
      reportFinished();
    };
    TRunBar runBar{bar, static_cast<int>(n)};
    RunParallelTasks(tasks, TProgressCallback::Of<TRunBar, &TRunBar::Report>(runBar));
  }
  reportFinished();
  if (!skipped.empty() && !r.report.quiet && !r.report.json) {
    std::fprintf(out, "%s\n", Localize(kSkippedTitle).c_str());
    for (const std::string& source : skipped) std::fprintf(out, "%s\n", source.c_str());
  }
  if (TCliProgress::Interrupted() ||
      std::any_of(results.begin(), results.end(), [](const TConvertResult& c) { return c.status == TConvertStatus::Cancelled; })) {
    std::fprintf(stderr, "pikra-cli: %s\n", Say(TCliText::Cancelled).c_str());
    return kExitInterrupted;
  }
  const bool failed =
      std::any_of(results.begin(), results.end(), [](const TConvertResult& c) { return c.status == TConvertStatus::Failed; });
  return failed ? kExitFailed : kExitDone;
}
