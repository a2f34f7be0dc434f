// pikra-cli variants IN: the variants the main window shows for a picture, one line per panel with
// its label, its byte size ("(未計算)" where it is not computed, "▲" before it when the file would
// be at least as large as the picture's own) and its quality figure, or the same as a JSON array;
// with --save-dir each variant is also written as the save command writes it. The text lines name
// the variants in the run's language; the JSON objects keep the panel's Japanese label and add
// "format", "colors", "quality" and "dither", and the structural similarity "ssim". --max-bytes N (K and
// M suffixes) measures every size and prints only the variant with the highest quality figure
// whose file fits in N bytes, or fails when none does.
// --colors N (2 … 256) adds one more line (or object) after the panels: a palette variant of exactly
// N colours, which --max-bytes weighs beside the panels and --save-dir writes beside theirs.
// --mask, --range and --trans-color mark transparent parts and trim the picture first, as the range
// dialog does. --no-auto-orient, --no-colour-management and --keep-alpha choose how IN is read.
// --optimize measures and writes PNG and JPEG files in their fewest bytes.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "cli/json_line.h"
#include "cli/load_option.h"
#include "cli/quality_option.h"
#include "cli/range_option.h"
#include "cli/report_options.h"
#include "cli/size_option.h"
#include "cli/terminal_progress.h"
#include "cli/texts.h"
#include "engine/settings_layout.h"
#include "engine/variant_engine.h"
#include "engine/variant_save.h"

namespace {

constexpr const char* kSynopsis =
    "variants IN [--select STRING | --tags LIST] [--dither] [--progressive] [--interlace] [--png-size] [--optimize] "
    "[--size SPEC] [--reduce-quality Q] [--expand-quality Q] [--json] [--save-dir DIR] [--refine [N]] "
    "[--dither-mode classic|clamped|fine] [--max-bytes N[K|M]] [--mask FILE] [--range L,T,R,B] "
    "[--trans-color #RRGGBB] [--no-auto-orient] [--no-colour-management] [--keep-alpha] [--quiet] [--progress] [--colors N]";

std::vector<TCliOption> Options() {
  std::vector<TCliOption> options = {{"select", true},    {"tags", true},      {"dither", false},
                                     {"progressive", false}, {"interlace", false}, {"png-size", false}, {"optimize", false},
                                     {"save-dir", true},  {"size", true},
                                     {"reduce-quality", true}, {"expand-quality", true}, {"max-bytes", true},
                                     {"colors", true}};
  options.insert(options.end(), kQualityOptions.begin(), kQualityOptions.end());
  options.insert(options.end(), std::begin(kRangeOptions), std::end(kRangeOptions));
  options.insert(options.end(), std::begin(kReportOptions), std::end(kReportOptions));
  options.insert(options.end(), std::begin(kLoadOptions), std::end(kLoadOptions));
  return options;
}

// A comma-separated list of one to eight variants: tag numbers, or the words a user types for them
// ("16色", "16M", "jpeg80", "webp80", "webp-lossless", "avif50").
bool ParseTags(const std::string& list, TVariantSelection& selection) {
  TVariantSelection chosen;
  for (int tag : chosen.CheckedTags()) chosen.SetChecked(tag, false);
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const bool number = !item.empty() && item.find_first_not_of("0123456789") == std::string::npos;
    auto tag = ParseVariantTag(number ? "t" + item : item);
    if (!tag) return false;
    chosen.SetChecked(*tag, true);
  }
  const size_t count = chosen.CheckedTags().size();
  if (count < 1 || count > kMaxSelected) return false;
  chosen.dither = selection.dither;
  chosen.progressive = selection.progressive;
  selection = chosen;
  return true;
}

// The label in the run's language: the panel's own Japanese label, or its English form.
std::string VariantLabel(int tag) {
  if (CliLanguage() == TCliLanguage::Japanese) return PanelLabel(tag);
  switch (VariantKind(tag)) {
    case TVariantKind::Palette: return Say(TCliText::LabelColours, {std::to_string(PaletteColours(tag))});
    case TVariantKind::FullColour: return Say(TCliText::LabelFullColour);
    case TVariantKind::Pattern: return Say(TCliText::LabelPattern, {std::to_string(tag - kFirstPatternTag + 1)});
    case TVariantKind::Jpeg: return Say(TCliText::LabelJpeg, {std::to_string(JpegQuality(tag))});
    case TVariantKind::WebpLossless: return Say(TCliText::LabelWebpLossless);
    default: return PanelLabel(tag);
  }
}

// One panel as a JSON object: the Japanese label beside the language-neutral fields.
std::string PanelJson(const TVariantEngine& engine, size_t panel, int tag) {
  const TVariantKind kind = VariantKind(tag);
  const bool palette = kind == TVariantKind::Palette || kind == TVariantKind::Pattern;
  const int32_t size = engine.VariantSize(tag);
  TJsonLine line;
  line.Number("panel", static_cast<int64_t>(panel)).Number("tag", tag);
  line.Text("label", engine.PanelCaption(static_cast<int>(panel)));
  const std::optional<TFileFormat> fixed = VariantFileFormat(tag);
  line.Text("format", OutputFormatOf(fixed.value_or(TFileFormat::Png)).name);
  if (kind == TVariantKind::Palette) line.Number("colors", PaletteColours(tag));
  else line.Null("colors");
  if (const std::optional<int> quality = CodecQuality(tag)) line.Number("quality", *quality);
  else line.Null("quality");
  line.Bool("dither", palette && engine.Selection().dither);
  line.Number("size", size < 0 ? std::nullopt : std::optional<int64_t>(size));
  line.Bool("larger", engine.VariantLarger(tag)).Psnr("psnr", engine.VariantQuality(tag));
  line.Ssim("ssim", engine.VariantSsim(tag));
  return line.Close();
}

// One line per panel: label, size ("▲" before it when the file is at least as large as the
// source file) and quality figure; or the same as a JSON array.
// The line of a palette variant of any colour count printed after the panels.
struct TCountRow {
  int colours = 0;
  TVariantEngine::TCountVariant figures;
};

std::string CountJson(const TVariantEngine& engine, const TCountRow& count, bool larger) {
  const TVariantEngine::TCountVariant& f = count.figures;
  TJsonLine line;
  line.Null("panel").Null("tag").Text("label", std::to_string(count.colours) + "色").Text("format", "png");
  line.Number("colors", count.colours).Null("quality").Bool("dither", engine.Selection().dither);
  line.Number("size", f.size < 0 ? std::nullopt : std::optional<int64_t>(f.size));
  line.Bool("larger", larger).Psnr("psnr", &f.psnr).Ssim("ssim", f.ssim);
  return line.Close();
}

void PrintPanels(const TVariantEngine& engine, bool json, const std::vector<size_t>& panels,
                 const TCountRow* count = nullptr) {
  const std::vector<int>& tags = engine.Panels().tags;
  if (json) std::fputs("[", stdout);
  for (size_t panel : panels) {
    const int tag = tags[panel];
    if (json) {
      std::printf("%s%s", panel != panels.front() ? "," : "", PanelJson(engine, panel, tag).c_str());
      continue;
    }
    const int32_t size = engine.VariantSize(tag);
    const TPsnr* psnr = engine.VariantQuality(tag);
    const std::string sizeText =
        size < 0 ? Localize(kNotComputedText) : (engine.VariantLarger(tag) ? kLargerMark : "") + std::to_string(size);
    std::printf("%s\t%s\t%s\n", VariantLabel(tag).c_str(), sizeText.c_str(), psnr ? Localize(PsnrText(*psnr)).c_str() : "-");
  }
  if (count) {
    const TVariantEngine::TCountVariant& f = count->figures;
    const bool larger = f.size >= 0 && engine.SourceFileBytes() > 0 && f.size >= engine.SourceFileBytes();
    if (json) {
      std::printf("%s%s", panels.empty() ? "" : ",", CountJson(engine, *count, larger).c_str());
    } else {
      const std::string sizeText =
          f.size < 0 ? Localize(kNotComputedText) : (larger ? kLargerMark : "") + std::to_string(f.size);
      std::printf("%s\t%s\t%s\n", Say(TCliText::LabelColours, {std::to_string(count->colours)}).c_str(),
                  sizeText.c_str(), Localize(PsnrText(f.psnr)).c_str());
    }
  }
  if (json) std::fputs("]\n", stdout);
}

// The input's base name, "_", the label without ":", and the extension of the format: ".jpg",
// ".webp" or ".avif" for a variant of that format, ".png" otherwise.
std::string SaveName(const std::string& input, std::string label, std::optional<TFileFormat> fixed) {
  std::erase(label, ':');
  return std::filesystem::path(input).stem().string() + "_" + label + FileFormatExtension(fixed.value_or(TFileFormat::Png));
}

// Palette and full-colour variants as PNG, JPEG, WebP and AVIF variants in their formats, as the
// save command writes them, side by side; the count variant (colours > 0) as PNG after them, named
// "…_100色.png". False when a cancel stopped the count variant's file.
bool SaveVariants(const TVariantEngine& engine, const std::string& input, const std::string& folder, int colours,
                  TTerminalProgress& progress) {
  const std::filesystem::path dir(folder);
  std::filesystem::create_directories(dir);
  std::vector<std::pair<int, std::string>> files;
  for (int tag : engine.Panels().tags)
    files.emplace_back(tag, (dir / SaveName(input, PanelLabel(tag), VariantFileFormat(tag))).string());
  engine.SaveVariants(files);
  if (colours == 0) return true;
  bool cancel = false;
  const std::string name = (dir / SaveName(input, std::to_string(colours) + "色", std::nullopt)).string();
  engine.WriteVariantAs(name, engine.CountVariantSettings(colours), 0, progress.Callback(), cancel);
  return !cancel;
}

}  // namespace

int RunVariants(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, Options(), 1, parsed, error)) return CliUsageError(error, kSynopsis);
  TVariantSelection selection = ReadSelectionSetting();
  TSizeSetting size = ReadDefaultSizeSetting();
  TReductionQuality quality = ReadReductionQualitySetting();
  TCliRangeRequest rangeRequest;
  if (!ReadSizeOptions(parsed, size, error) || !ReadReductionQuality(parsed, quality, error) ||
      !ReadRangeOptions(parsed, rangeRequest, error))
    return CliUsageError(error, kSynopsis);
  if (parsed.Has("select")) selection = TVariantSelection::FromString(parsed.options.at("select"));
  if (parsed.Has("tags") && !ParseTags(parsed.options.at("tags"), selection))
    return CliUsageError(Say(TCliText::TagsForm), kSynopsis);
  uint64_t maxBytes = 0;
  if (!ReadMaxBytes(parsed, maxBytes, error)) return CliUsageError(error, kSynopsis);
  selection.dither |= parsed.Has("dither");
  selection.progressive |= parsed.Has("progressive");
  int colours = 0;
  if (parsed.Has("colors")) {
    uint64_t n = 0;
    if (!ParseCliCount(parsed.options.at("colors"), 256, n) || n < 2)
      return CliUsageError(Say(TCliText::ColoursCountForm), kSynopsis);
    colours = static_cast<int>(n);
  }

  TVariantEngine engine;
  const TCliReport report = ReadReport(parsed);
  TTerminalProgress progress(report.Bar());
  engine.Progress = &progress;
  engine.ShowMessage = [](const std::string& text) { std::fprintf(stderr, "%s\n", Localize(text).c_str()); };
  engine.SetSelection(selection);
  engine.SetDefaultSize(size);
  engine.SetReductionQuality(quality);
  engine.SetInterlace(parsed.Has("interlace"));
  engine.SetOptimize(parsed.Has("optimize"));
  engine.SetCalcPNGSize(parsed.Has("png-size") || maxBytes);
  // The panels are laid out once the picture is in and trimmed, so that every variant is made once.
  const std::string& input = parsed.positional[0];
  engine.SetLoadOptions(ReadLoadOptions(parsed));
  if (!engine.OpenFile(input, &error)) return CliFailure(input, error);
  if (!report.quiet) ReportLoadWarnings(input, engine.LoadWarnings());
  if (!ApplyRangeRequest(engine, rangeRequest, error)) return CliFailure(input, error);
  engine.LayoutVariants();
  std::vector<size_t> panels(engine.Panels().tags.size());
  for (size_t panel = 0; panel < panels.size(); ++panel) panels[panel] = panel;
  if (!maxBytes && !colours) PrintPanels(engine, parsed.Has("json"), panels);
  if (TCliProgress::Interrupted()) return kExitInterrupted;
  if (engine.Stopped()) return CliFailure(input, Say(TCliText::NotEveryVariant));
  std::optional<TCountRow> count;
  if (colours) {
    bool cancel = false;
    auto figures = engine.MakeCountVariant(colours, engine.CalcPNGSize(), progress.Callback(), cancel);
    if (!figures || TCliProgress::Interrupted()) return kExitInterrupted;
    count = TCountRow{colours, *figures};
    if (!maxBytes) PrintPanels(engine, parsed.Has("json"), panels, &*count);
  }
  if (maxBytes) {
    const int best = engine.BestPanelWithin(int64_t(maxBytes));
    if (count && engine.CountVariantWins(count->figures, int64_t(maxBytes), best))
      PrintPanels(engine, parsed.Has("json"), {}, &*count);
    else if (best >= 0)
      PrintPanels(engine, parsed.Has("json"), {size_t(best)});
    else
      return CliFailure(input, Say(TCliText::NoVariantFits, {std::to_string(maxBytes)}));
  }
  if (parsed.Has("save-dir") &&
      (!SaveVariants(engine, input, parsed.options.at("save-dir"), colours, progress) || TCliProgress::Interrupted()))
    return kExitInterrupted;
  return 0;
}
