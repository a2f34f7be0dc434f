// pikra-cli convert IN OUT: writes IN in the format OUT's extension names, through a temporary
// file in OUT's folder renamed over it only when complete. --size resamples the picture first, as
// the main window's output size does. --colors 2 .. 256 reduces it as the main window makes its
// palette variant (its own colours when it has no more than N, otherwise the box-split palette of
// exactly N entries; --dither, --criterion and --nearest choose the reduction, --refine and
// --dither-mode its quality); "16M", the default, keeps full colour.
// It is saved as the save command does, by extension:
//   .bmp          2 to 16 colours packed to 4 bits per pixel, more colours 8 bits, full colour 24;
//   .png          palette (packed to the smallest depth of the colour count) or truecolour,
//                 --interlace for Adam7;
//   .gif          palette only (full colour is refused), --interlace;
//   .jpg, .jpeg   the full-colour picture at --quality 1 … 100 (default 80), --progressive.
// --max-bytes N (K and M suffixes) writes the best file that fits in N bytes: for .jpg the highest
// quality of 10, 15 … 100, for .png the most colours of 2, 4 … 256 (with --every-count of 2, 3 … 256;
// with the reduction options given), each found by bisection, and prints "quality=Q size=S" or
// "colors=N size=S"; when even the smallest does not fit nothing is written.
// --mask FILE, --range L,T,R,B and --trans-color #RRGGBB mark transparent parts and trim the picture
// as the range dialog does; PNG and GIF files keep them transparent.
// --no-auto-orient, --no-colour-management and --keep-alpha choose how IN is read (load_option.h).
// --progress draws a bar on stderr. Ctrl-C cancels: no file, exit code 130.
// The engine does the work: it opens IN, applies the size, makes the one variant and writes it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/variant_engine.h"
#include "cli/commands.h"
#include "cli/load_option.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "cli/quality_option.h"
#include "cli/range_option.h"
#include "cli/size_option.h"

namespace {

constexpr const char* kSynopsis =
    "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high] "
    "[--colors 2..256|16M] [--dither] [--criterion range|variance] [--nearest] [--progress] "
    "[--interlace] [--quality Q] [--progressive] [--refine [N]] [--dither-mode classic|clamped] [--max-bytes N[K|M] [--every-count]] "
    "[--mask FILE] [--range L,T,R,B] [--trans-color #RRGGBB] [--no-auto-orient] [--no-colour-management] "
    "[--keep-alpha]";
constexpr int kFullColour = 0;
constexpr int kCancelled = 130;
constexpr int kDefaultQuality = 80;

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

int Cancelled() {
  std::fputs("pikra-cli: cancelled\n", stderr);
  return kCancelled;
}

bool ReadQuality(const TCliParsed& parsed, int& quality) {
  quality = kDefaultQuality;
  if (!parsed.Has("quality")) return true;
  const std::string& text = parsed.options.at("quality");
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  quality = std::stoi(text);
  return quality >= 1 && quality <= 100;
}

}  // namespace

int RunConvert(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  std::vector<TCliOption> options = {{"size", true},     {"reduce-quality", true}, {"expand-quality", true},
                                     {"colors", true},   {"dither", false},        {"criterion", true},
                                     {"nearest", false}, {"progress", false},      {"interlace", false},
                                     {"quality", true},  {"progressive", false},   {"max-bytes", true},
                                     {"every-count", false}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  options.insert(options.end(), std::begin(kLoadOptions), std::end(kLoadOptions));
  TReductionQuality reductionQuality;
  TCliRangeRequest rangeRequest;
  if (!ParseCliArgs(args, options, 2, parsed, error) || !ReadSizeOptions(parsed, size, error) ||
      !ReadReductionQuality(parsed, reductionQuality, error) || !ReadRangeOptions(parsed, rangeRequest, error))
    return CliUsageError(error, kSynopsis);
  const std::string colours = parsed.Has("colors") ? parsed.options["colors"] : "16M";
  const std::string criterion = parsed.Has("criterion") ? parsed.options["criterion"] : "range";
  int n = kFullColour;
  if (!ReadColours(colours, n)) return CliUsageError("--colors must be a number from 2 to 256 or 16M", kSynopsis);
  if (!kCriteria.count(criterion)) return CliUsageError("--criterion must be range or variance", kSynopsis);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];
  const std::optional<TFileFormat> format = FileFormatOf(out);
  if (!format) return CliUsageError(out + ": the extension is none of .bmp, .png, .gif, .jpg, .jpeg", kSynopsis);
  int quality;
  if (!ReadQuality(parsed, quality)) return CliUsageError("--quality must be a number from 1 to 100", kSynopsis);
  uint64_t maxBytes = 0;
  if (!ReadMaxBytes(parsed, maxBytes, error)) return CliUsageError(error, kSynopsis);
  if (maxBytes) {
    if (*format != TFileFormat::Jpeg && *format != TFileFormat::Png)
      return CliUsageError("--max-bytes needs OUT to be .jpg, .jpeg or .png", kSynopsis);
    if (parsed.Has("quality") || parsed.Has("colors"))
      return CliUsageError("--max-bytes chooses the quality or the colours itself", kSynopsis);
  } else if (parsed.Has("every-count")) {
    return CliUsageError("--every-count needs --max-bytes", kSynopsis);
  }
  if (*format == TFileFormat::Png && maxBytes) n = 256;
  if (*format == TFileFormat::Jpeg) n = kFullColour;
  if (n == kFullColour && *format == TFileFormat::Gif) return CliFailure(out, kGifFullColourText);

  TCliProgress progress(parsed.Has("progress"));
  TVariantEngine engine;
  engine.SetDefaultSize(size);
  engine.SetInterlace(parsed.Has("interlace"));
  engine.SetReductionQuality(reductionQuality);
  engine.SetLoadOptions(ReadLoadOptions(parsed));
  if (!engine.OpenFile(in, &error)) return CliFailure(in, error);
  ReportLoadWarnings(in, engine.LoadWarnings());
  if (!ApplyRangeRequest(engine, rangeRequest, error)) return CliFailure(in, error);
  if (TCliProgress::Interrupted()) return Cancelled();

  TVariantSettings settings;
  if (n != kFullColour) {
    settings = engine.PaletteSettings(n);
    settings.reduce.cpType = kCriteria.at(criterion);
    settings.reduce.nearest = parsed.Has("nearest");
    settings.reduce.dither = parsed.Has("dither");
    settings.reduce.quality.exactCount = true;  // a power of two makes the same palette either way
  }
  settings.jpegQuality = quality;
  settings.progressive = parsed.Has("progressive");
  bool cancel = false;
  try {
    if (maxBytes) {
      const bool jpeg = *format == TFileFormat::Jpeg;
      const TFitResult fit = jpeg ? engine.FitJpegQuality(settings, int64_t(maxBytes), progress.Callback(), cancel)
                                  : engine.FitPaletteColours(settings, int64_t(maxBytes), progress.Callback(), cancel,
                                                             parsed.Has("every-count"));
      if (cancel || fit.cancelled || TCliProgress::Interrupted()) return Cancelled();
      if (fit.index < 0)
        return CliFailure(out, std::string("even ") + (jpeg ? "quality 10" : "2 colours") + " takes " +
                                   std::to_string(fit.size) + " bytes, more than " + std::to_string(maxBytes));
      // The choice, so that a script knows what it got.
      if (jpeg)
        std::printf("quality=%d size=%lld\n", settings.jpegQuality, static_cast<long long>(fit.size));
      else
        std::printf("colors=%d size=%lld\n", settings.reduce.colours, static_cast<long long>(fit.size));
    }
    const std::string refused = engine.WriteVariantAs(out, settings, 0, progress.Callback(), cancel);
    if (cancel || TCliProgress::Interrupted()) return Cancelled();
    if (!refused.empty()) return CliFailure(out, refused);
  } catch (const std::exception& e) {
    // Writer errors (a file that cannot be created, a full disk) name OUT.
    return CliFailure(out, e.what());
  }
  return 0;
}
