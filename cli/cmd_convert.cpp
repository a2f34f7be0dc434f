// pikra-cli convert IN OUT: writes IN in the format OUT's extension names, through a temporary
// file in OUT's folder renamed over it only when complete. --size resamples the picture first, as
// the main window's output size does. --colors 2 .. 256 reduces it as the main window makes its
// palette variant (its own colours when it has no more than N, otherwise the box-split palette;
// --dither, --criterion and --nearest choose the reduction, --refine and --dither-mode its quality);
// "16M", the default, keeps full colour.
// It is saved as the save command does, by extension:
//   .bmp          2 to 16 colours packed to 4 bits per pixel, more colours 8 bits, full colour 24;
//   .png          palette (packed to the smallest depth of the colour count) or truecolour,
//                 --interlace for Adam7;
//   .gif          palette only (full colour is refused), --interlace;
//   .jpg, .jpeg   the full-colour picture at --quality 1 … 100 (default 80), --progressive.
// --progress draws a bar on stderr. Ctrl-C cancels: no file, exit code 130.
#include <algorithm>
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
#include "cli/quality_option.h"
#include "cli/size_option.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/bmp_file.h"
#include "picture/colour_count.h"
#include "picture/colour_reduction.h"
#include "picture/conversion.h"
#include "picture/palette_construction.h"
#include "platform/global_memory.h"

namespace {

constexpr const char* kSynopsis =
    "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high] "
    "[--colors 2|4|8|16|32|64|128|256|16M] [--dither] [--criterion range|variance] [--nearest] [--progress] "
    "[--interlace] [--quality Q] [--progressive] [--refine [N]] [--dither-mode classic|clamped]";
constexpr int kFullColour = 0;
constexpr int kCancelled = 130;
constexpr int kDefaultQuality = 80;
constexpr const char* kGifFullColour = "1600万色画像は、GIF 形式では保存できません。";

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

// What a writer gets: the picture to save (palette or full colour) and the format options.
struct TSaveJob {
  const std::string& out;
  BITMAPINFOHEADER*& header;
  uint8_t*& bits;
  bool interlace, progressive;
  int quality;
};

int SaveBmp(TSaveJob& job) {
  if (job.header->biBitCount == 8 && job.header->biClrUsed <= 16) ConvBmpTo4(job.header, job.bits);
  if (!SaveBmpFile(job.out, job.header, job.bits, false))
    return CliFailure(job.out, std::string("cannot be created: ") + std::strerror(errno));
  return 0;
}

int SavePng(TSaveJob& job) {
  bool cancel;
  WritePngFile(job.out, job.header, job.bits, -1, job.interlace, 0, {}, cancel);
  return 0;
}

int SaveGif(TSaveJob& job) {
  WriteGifFile(job.out, job.header, job.bits, -1, job.interlace);
  return 0;
}

int SaveJpeg(TSaveJob& job) {
  bool cancel;
  WriteJpegFile(job.out, job.header, job.bits, static_cast<uint8_t>(job.quality), job.progressive, 0, {}, cancel);
  return 0;
}

struct TWriter {
  const char* extension;
  int (*save)(TSaveJob& job);
  bool palette, fullColour;  // the pictures the format takes
};

constexpr TWriter kWriters[] = {{".bmp", SaveBmp, true, true},   {".png", SavePng, true, true},
                                {".gif", SaveGif, true, false},  {".jpg", SaveJpeg, false, true},
                                {".jpeg", SaveJpeg, false, true}};

const TWriter* WriterFor(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return nullptr;
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const TWriter& w : kWriters)
    if (ext == w.extension) return &w;
  return nullptr;
}

bool ReadQuality(const TCliParsed& parsed, int& quality) {
  quality = kDefaultQuality;
  if (!parsed.Has("quality")) return true;
  const std::string& text = parsed.options.at("quality");
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  quality = std::stoi(text);
  return quality >= 1 && quality <= 100;
}

// Writer errors (a file that cannot be created, a full disk) name OUT.
int Save(const TWriter& writer, TSaveJob job) {
  try {
    return writer.save(job);
  } catch (const std::exception& e) {
    return CliFailure(job.out, e.what());
  }
}

}  // namespace

int RunConvert(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  std::vector<TCliOption> options = {{"size", true},     {"reduce-quality", true}, {"expand-quality", true},
                                     {"colors", true},   {"dither", false},        {"criterion", true},
                                     {"nearest", false}, {"progress", false},      {"interlace", false},
                                     {"quality", true},  {"progressive", false}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  TReductionQuality reductionQuality;
  if (!ParseCliArgs(args, options, 2, parsed, error) || !ReadSizeOptions(parsed, size, error) ||
      !ReadReductionQuality(parsed, reductionQuality, error))
    return CliUsageError(error, kSynopsis);
  const std::string colours = parsed.Has("colors") ? parsed.options["colors"] : "16M";
  const std::string criterion = parsed.Has("criterion") ? parsed.options["criterion"] : "range";
  if (!kColours.count(colours))
    return CliUsageError("--colors must be 2, 4, 8, 16, 32, 64, 128, 256 or 16M", kSynopsis);
  if (!kCriteria.count(criterion)) return CliUsageError("--criterion must be range or variance", kSynopsis);
  int n = kColours.at(colours);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];
  const TWriter* writer = WriterFor(out);
  if (!writer) return CliUsageError(out + ": the extension is none of .bmp, .png, .gif, .jpg, .jpeg", kSynopsis);
  int quality;
  if (!ReadQuality(parsed, quality)) return CliUsageError("--quality must be a number from 1 to 100", kSynopsis);
  if (!writer->palette) n = kFullColour;
  if (n == kFullColour && !writer->fullColour) return CliFailure(out, kGifFullColour);
  const bool interlace = parsed.Has("interlace"), progressive = parsed.Has("progressive");

  TCliProgress progress(parsed.Has("progress"));
  TCliPicture input;
  if (!input.Load(in, error)) return CliFailure(in, error);
  // At the picture's own size the working picture would be an exact copy of the loaded one, which
  // then serves itself.
  const TrecPicture& loaded = input.Rgb();
  const TSize outSize = OutputSize(size, RecPictureWidth(loaded), RecPictureHeight(loaded));
  TrecPicture resampled;
  TPictureGuard guard(resampled);
  if (outSize.Width != RecPictureWidth(loaded) || outSize.Height != RecPictureHeight(loaded))
    MakeWorkPicture(resampled, loaded, size);
  const TrecPicture& work = resampled.pBIHeader ? resampled : loaded;
  if (TCliProgress::Interrupted()) return Cancelled();
  if (n == kFullColour) {
    BITMAPINFOHEADER* header = work.pBIHeader;
    uint8_t* bits = work.pBits;
    return Save(*writer, {out, header, bits, interlace, progressive, quality});
  }

  // The picture's own colours, passed when it has no more than asked for.
  TListPtrVex own;
  const int count = BmpGetUsedColorNum(work.pBIHeader, work.pBits, nullptr, 0, &own);
  const bool fits = count > 0 && count <= n;
  const std::vector<TColorRef> list(own.List(), own.List() + own.Count());
  TReduced reduced;
  BmpConv24toNHigh(reduced.header, reduced.bits, work.pBIHeader, work.pBits, n, kCriteria.at(criterion),
                   parsed.Has("dither"), parsed.Has("nearest"), false, nullptr, 0, 0, fits ? list.data() : nullptr,
                   fits ? int(list.size()) : 0, 0, progress.Callback(), reductionQuality);
  if (!reduced.header || TCliProgress::Interrupted()) return Cancelled();
  return Save(*writer, {out, reduced.header, reduced.bits, interlace, progressive, quality});
}
