// pikra-cli convert IN OUT: writes IN as a BMP file OUT, through a temporary file in OUT's folder
// renamed over it only when complete. --size resamples the picture first, as the main window's
// output size does. --colors 2 .. 256 reduces it as the main window makes its palette variant
// (its own colours when it has no more than N, otherwise the box-split palette; --dither,
// --criterion and --nearest choose the reduction) and saves it as the save command does: 2 to 16
// colours packed to 4 bits per pixel, more colours 8 bits; "16M", the default, keeps full colour
// (24 bits). --progress draws a bar on stderr. Ctrl-C cancels: no file, exit code 130.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "app/work_picture.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/picture_input.h"
#include "cli/progress_bar.h"
#include "cli/size_option.h"
#include "picture/bmp_file.h"
#include "picture/colour_count.h"
#include "picture/colour_reduction.h"
#include "picture/conversion.h"
#include "picture/palette_construction.h"
#include "platform/global_memory.h"

namespace {

constexpr const char* kSynopsis =
    "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high] "
    "[--colors 2|4|8|16|32|64|128|256|16M] [--dither] [--criterion range|variance] [--nearest] [--progress]";
constexpr int kFullColour = 0;
constexpr int kCancelled = 130;

const std::map<std::string, int> kColours = {{"2", 2},   {"4", 4},     {"8", 8},     {"16", 16},         {"32", 32},
                                             {"64", 64}, {"128", 128}, {"256", 256}, {"16M", kFullColour}};
const std::map<std::string, uint8_t> kCriteria = {{"range", kCutRange}, {"variance", kCutVariance}};

// The reduced picture's two blocks, released on every path.
struct TReduced {
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  ~TReduced() {
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
};

int Cancelled() {
  std::fputs("pikra-cli: cancelled\n", stderr);
  return kCancelled;
}

int Save(const std::string& out, const BITMAPINFOHEADER* header, const uint8_t* bits) {
  if (!SaveBmpFile(out, header, bits, false))
    return CliFailure(out, std::string("cannot be created: ") + std::strerror(errno));
  return 0;
}

}  // namespace

int RunConvert(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  const std::vector<TCliOption> options = {{"size", true},      {"reduce-quality", true}, {"expand-quality", true},
                                           {"colors", true},    {"dither", false},        {"criterion", true},
                                           {"nearest", false},  {"progress", false}};
  if (!ParseCliArgs(args, options, 2, parsed, error) || !ReadSizeOptions(parsed, size, error))
    return CliUsageError(error, kSynopsis);
  const std::string colours = parsed.Has("colors") ? parsed.options["colors"] : "16M";
  const std::string criterion = parsed.Has("criterion") ? parsed.options["criterion"] : "range";
  if (!kColours.count(colours))
    return CliUsageError("--colors must be 2, 4, 8, 16, 32, 64, 128, 256 or 16M", kSynopsis);
  if (!kCriteria.count(criterion)) return CliUsageError("--criterion must be range or variance", kSynopsis);
  const int n = kColours.at(colours);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];

  TCliProgress progress(parsed.Has("progress"));
  TCliPicture input;
  if (!input.Load(in, error)) return CliFailure(in, error);
  TrecPicture work;
  TPictureGuard guard(work);
  MakeWorkPicture(work, input.Rgb(), size);
  if (TCliProgress::Interrupted()) return Cancelled();
  if (n == kFullColour) return Save(out, work.pBIHeader, work.pBits);

  // The picture's own colours, passed when it has no more than asked for.
  TListPtrVex own;
  const int count = BmpGetUsedColorNum(work.pBIHeader, work.pBits, nullptr, 0, &own);
  const bool fits = count > 0 && count <= n;
  const std::vector<TColorRef> list(own.List(), own.List() + own.Count());
  TReduced reduced;
  BmpConv24toNHigh(reduced.header, reduced.bits, work.pBIHeader, work.pBits, n, kCriteria.at(criterion),
                   parsed.Has("dither"), parsed.Has("nearest"), false, nullptr, 0, 0, fits ? list.data() : nullptr,
                   fits ? int(list.size()) : 0, 0, progress.Callback());
  if (!reduced.header || TCliProgress::Interrupted()) return Cancelled();
  if (reduced.header->biClrUsed <= 16) ConvBmpTo4(reduced.header, reduced.bits);
  return Save(out, reduced.header, reduced.bits);
}
