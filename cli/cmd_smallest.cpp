// pikra-cli smallest IN OUT_DIR --min-psnr DB: the smallest file of the picture whose quality figure
// (PSNR against the resized, trimmed picture, as the panels show it) reaches DB decibels, among
// palette PNG and GIF files of any colour count (plain, refined, with diffusion), full-colour PNG,
// JPEG, WebP (lossy and lossless) and AVIF; --formats png,gif,jpg,webp,avif limits the formats. It
// writes that one file into OUT_DIR (made when missing) under IN's name with the format's extension and prints what it
// chose ("format=webp quality=57 size=12345 psnr=38.1234"; --json prints one object). A floor no
// file reaches is a failure that names the best figure found. --size, --mask, --range and
// --trans-color prepare the picture as convert does. Ctrl-C cancels: no file, exit code 130.
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "cli/commands.h"
#include "cli/floor_option.h"
#include "cli/json_line.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "cli/range_option.h"
#include "cli/size_option.h"
#include "cli/texts.h"
#include "engine/memory_budget.h"
#include "engine/smallest_file.h"
#include "engine/variant_engine.h"
#include "engine/variant_save.h"

namespace {

constexpr const char* kSynopsis =
    "smallest IN OUT_DIR --min-psnr DB [--formats png,gif,jpg,webp,avif] [--json] [--size P%|P%xQ%|WxH] "
    "[--reduce-quality low|high] [--expand-quality low|middle|high] [--progress] [--mask FILE] "
    "[--range L,T,R,B] [--trans-color #RRGGBB]";

}  // namespace

int RunSmallest(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  std::vector<TCliOption> options = {{"json", false},           {"size", true},     {"reduce-quality", true},
                                     {"expand-quality", true}, {"progress", false}};
  options.insert(options.end(), std::begin(kFloorOptions), std::end(kFloorOptions));
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  TCliRangeRequest rangeRequest;
  if (!ParseCliArgs(args, options, 2, parsed, error) || !ReadSizeOptions(parsed, size, error) ||
      !ReadRangeOptions(parsed, rangeRequest, error))
    return CliUsageError(error, kSynopsis);
  double floor = 0;
  if (!ReadMinPsnr(parsed, floor)) return CliUsageError(Say(TCliText::MinPsnrNeeded), kSynopsis);
  std::vector<TFileFormat> formats;
  if (!ReadFloorFormats(parsed, formats))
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
  engine.SetExpectedBytesPerPixel(kSmallestSearchBytesPerPixel);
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
      return CliFailure(in, Say(TCliText::NoFileReaches, {floorText, FloorFigure(c.psnr), OutputFormatOf(c.format).name,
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
      std::printf("%s\n", ChoiceText(best.format, best.parameter, best.Size(), best.psnr).c_str());
  } catch (const std::exception& e) {
    return CliFailure(in, e.what());
  }
  return 0;
}
