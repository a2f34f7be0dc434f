// pikra-cli smallest IN OUT_DIR --min-psnr DB: the smallest file of the picture whose quality figure
// (PSNR against the resized, trimmed picture, as the panels show it) reaches DB decibels, among
// palette PNG and GIF files of any colour count (plain, refined, with diffusion), full-colour PNG,
// JPEG, WebP (lossy and lossless) and AVIF; --formats png,gif,jpg,webp,avif limits the formats. It
// writes that one file into OUT_DIR (made when missing) under IN's name with the format's extension and prints what it
// chose ("format=webp quality=57 size=12345 psnr=38.1234"; --json prints one object). A floor no
// file reaches is a failure that names the best figure found. --size, --mask, --range and
// --trans-color prepare the picture as convert does. Ctrl-C cancels: no file, exit code 130.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "cli/json_line.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "cli/range_option.h"
#include "cli/size_option.h"
#include "cli/texts.h"
#include "engine/smallest_file.h"
#include "engine/variant_engine.h"
#include "engine/variant_save.h"

namespace {

constexpr const char* kSynopsis =
    "smallest IN OUT_DIR --min-psnr DB [--formats png,gif,jpg,webp,avif] [--json] [--size P%|P%xQ%|WxH] "
    "[--reduce-quality low|high] [--expand-quality low|middle|high] [--progress] [--mask FILE] "
    "[--range L,T,R,B] [--trans-color #RRGGBB]";
constexpr const char* kAllFormats = "png,gif,jpg,webp,avif";

bool ReadFloor(const TCliParsed& parsed, double& floor) {
  if (!parsed.Has("min-psnr")) return false;
  const std::string& text = parsed.options.at("min-psnr");
  char* end = nullptr;
  floor = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && floor > 0 && floor < 200;
}

// The formats of a comma-separated list of format words; false for a word naming none of the five.
bool ReadFormats(const std::string& list, std::vector<TFileFormat>& formats) {
  std::stringstream in(list);
  std::string word;
  while (std::getline(in, word, ',')) {
    const std::optional<TFileFormat> f = FileFormatNamed(word);
    if (!f || *f == TFileFormat::Bmp) return false;
    if (std::find(formats.begin(), formats.end(), *f) == formats.end()) formats.push_back(*f);
  }
  return !formats.empty();
}

std::string Figure(const TPsnr& psnr) {
  if (psnr.Identical()) return "lossless";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", psnr.Decibels());
  return text;
}

}  // namespace

int RunSmallest(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  std::vector<TCliOption> options = {{"min-psnr", true}, {"formats", true},        {"json", false},
                                     {"size", true},     {"reduce-quality", true}, {"expand-quality", true},
                                     {"progress", false}};
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  TCliRangeRequest rangeRequest;
  if (!ParseCliArgs(args, options, 2, parsed, error) || !ReadSizeOptions(parsed, size, error) ||
      !ReadRangeOptions(parsed, rangeRequest, error))
    return CliUsageError(error, kSynopsis);
  double floor = 0;
  if (!ReadFloor(parsed, floor)) return CliUsageError(Say(TCliText::MinPsnrNeeded), kSynopsis);
  std::vector<TFileFormat> formats;
  if (!ReadFormats(parsed.Has("formats") ? parsed.options["formats"] : kAllFormats, formats))
    return CliUsageError(Say(TCliText::SmallestFormats), kSynopsis);
  const std::string& in = parsed.positional[0];
  const std::filesystem::path outDir = parsed.positional[1];
  // A missing folder is made, as convert --out-dir makes its own.
  std::error_code made;
  std::filesystem::create_directories(outDir, made);
  if (!std::filesystem::is_directory(outDir))
    return CliFailure(outDir.string(), made ? made.message() : Say(TCliText::NotAFolder));

  TCliProgress progress(parsed.Has("progress"));
  TVariantEngine engine;
  engine.SetDefaultSize(size);
  if (!engine.OpenFile(in, &error)) return CliFailure(in, error);
  if (!ApplyRangeRequest(engine, rangeRequest, error)) return CliFailure(in, error);
  bool cancel = false;
  try {
    const TSmallestSearch search = FindSmallestFile(engine.Document(), floor, formats, progress.Callback(), cancel);
    if (cancel || search.cancelled || TCliProgress::Interrupted()) {
      std::fprintf(stderr, "pikra-cli: %s\n", Say(TCliText::Cancelled).c_str());
      return kExitInterrupted;
    }
    if (!search.found) {
      const TSmallestFile& c = search.closest;
      char floorText[32];
      std::snprintf(floorText, sizeof floorText, "%.2f", floor);
      return CliFailure(in, Say(TCliText::NoFileReaches, {floorText, Figure(c.psnr), OutputFormatOf(c.format).name,
                                                          c.parameter}));
    }
    const TSmallestFile& best = search.best;
    const std::filesystem::path out =
        outDir / (std::filesystem::path(in).stem().string() + FileFormatExtension(best.format));
    CommitFile(out.string(), *best.bytes);
    const char* name = OutputFormatOf(best.format).name;
    if (parsed.Has("json"))
      TJsonLine()
          .Text("file", out.string())
          .Text("format", name)
          .Text("parameter", best.parameter)
          .Number("size", best.Size())
          .Psnr("psnr", &best.psnr)
          .Print();
    else
      std::printf("format=%s %s size=%lld psnr=%s\n", name, best.parameter.c_str(), static_cast<long long>(best.Size()),
                  Figure(best.psnr).c_str());
  } catch (const std::exception& e) {
    return CliFailure(in, e.what());
  }
  return 0;
}
