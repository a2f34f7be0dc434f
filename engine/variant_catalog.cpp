/*
 * Translates variant tags into kinds, qualities, file formats and labels, and users' words back
 * into tags. The table kCodecRuns drives the formats that have a quality: CodecRunOf searches it
 * for the queries, and ParseVariantTag walks it for the words, so both directions follow the same
 * rows. PanelLabel and IsSelectableTag rest on the ranges in VariantKind. ParseColourCount asks
 * ParseVariantTag first, so that no word is taken both as a tag and as a free colour count.
 */
#include "engine/variant_catalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// The formats whose variants compress at a quality: a run of tags each, quality 5·tag − offset.
struct TCodecRun {
  TVariantKind kind;
  // The offset is 5·first − 10, which puts quality 10 on the first tag: for WebP 5·40 − 190 = 10,
  // and 5·58 − 190 = 100 on the last.
  int first, last, offset;
  const char* name;  // the label's and the condition's word, and what users type in any case
  TFileFormat format;
};
constexpr TCodecRun kCodecRuns[] = {
    {TVariantKind::Jpeg, kFirstJpegTag, kLastJpegTag, 90, "JPEG", TFileFormat::Jpeg},
    {TVariantKind::Webp, kFirstWebpTag, kLastWebpTag, 190, "WebP", TFileFormat::Webp},
    {TVariantKind::Avif, kFirstAvifTag, kLastAvifTag, 290, "AVIF", TFileFormat::Avif},
};
constexpr const char* kLosslessLabel = "ロスレス";
constexpr const char* kPatternLabels[4] = {"パターン１", "パターン２", "パターン３", "パターン４"};
constexpr const char* kFullColourLabel = "1600万色";
// Plain numbers name tags only among the older tags, so that colour counts above stay counts.
constexpr int kLastPlainNumberTag = kLastJpegTag;

constexpr std::array<int, 67> SelectableList() {
  // 67 is 9 + 19 + 20 + 19. If a range grows and the size does not, the constant evaluation writes
  // past the array and compilation fails; a size too large would leave zeros at the end.
  std::array<int, 67> tags{};
  size_t n = 0;
  for (int tag = 1; tag <= kFullColourTag; ++tag) tags[n++] = tag;
  for (int tag = kFirstJpegTag; tag <= kLastJpegTag; ++tag) tags[n++] = tag;
  for (int tag = kFirstWebpTag; tag <= kWebpLosslessTag; ++tag) tags[n++] = tag;
  for (int tag = kFirstAvifTag; tag <= kLastAvifTag; ++tag) tags[n++] = tag;
  return tags;
}
constexpr std::array<int, 67> kSelectable = SelectableList();

const TCodecRun* CodecRunOf(int tag) {
  for (const TCodecRun& run : kCodecRuns)
    if (tag >= run.first && tag <= run.last) return &run;
  return nullptr;
}

std::optional<int> ParseDecimal(const std::string& text) {
  int value = 0;
  // Six characters at most always fit an int.
  if (text.empty() || text.size() > 6) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "80x" fails. A minus sign is accepted by from_chars, which
  // leaves negative numbers to the callers' range checks.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  // The parameter is unsigned because tolower is undefined for most negative values, which bytes
  // of Japanese text become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool StripPrefix(std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  text.erase(0, prefix.size());
  return true;
}

bool StripSuffix(std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  text.erase(text.size() - suffix.size());
  return true;
}

std::optional<int> TagOfColours(int colours) {
  for (int tag = 1; tag <= 8; ++tag)
    if ((1 << tag) == colours) return tag;
  return std::nullopt;
}

// The tag of a quality 10 … 100 in steps of 5 in a format's run.
std::optional<int> TagOfQuality(const TCodecRun& run, int quality) {
  if (quality < 10 || quality > 100 || quality % 5 != 0) return std::nullopt;
  // The inverse of 5·tag − offset: AVIF at 80 gives (80 + 290) / 5 = 74. The division is exact, as
  // both terms are multiples of 5.
  return (quality + run.offset) / 5;
}

// What follows a format's word: ":80%", " 80%", "80", or for WebP the lossless forms.
std::optional<int> CodecTag(const TCodecRun& run, std::string rest) {
  if (run.kind == TVariantKind::Webp &&
      (rest == "-lossless" || rest == " lossless" || rest == std::string(":") + kLosslessLabel ||
       rest == std::string(" ") + kLosslessLabel))
    return kWebpLosslessTag;
  // Just one separator is removed, so "jpeg: 80" keeps its space and is refused by ParseDecimal.
  if (!StripPrefix(rest, ":")) StripPrefix(rest, " ");
  StripSuffix(rest, "%");
  auto quality = ParseDecimal(rest);
  return quality ? TagOfQuality(run, *quality) : std::nullopt;
}

}  // namespace

TVariantKind VariantKind(int tag) {
  if (tag >= 1 && tag <= 8) return TVariantKind::Palette;
  if (tag == kFullColourTag) return TVariantKind::FullColour;
  if (tag >= kFirstPatternTag && tag <= 13) return TVariantKind::Pattern;
  if (tag == kWebpLosslessTag) return TVariantKind::WebpLossless;
  if (const TCodecRun* run = CodecRunOf(tag)) return run->kind;
  return TVariantKind::Unused;
}

const std::array<int, 67>& SelectableTags() { return kSelectable; }

bool IsSelectableTag(int tag) {
  TVariantKind kind = VariantKind(tag);
  // Patterns have a kind and a label but cannot be selected.
  return kind != TVariantKind::Unused && kind != TVariantKind::Pattern;
}

// Expects a palette tag, 1 to 8; the range is not checked here.
int PaletteColours(int tag) { return 1 << tag; }

int JpegQuality(int tag) { return 5 * tag - 90; }

std::optional<int> CodecQuality(int tag) {
  const TCodecRun* run = CodecRunOf(tag);
  return run ? std::optional<int>(5 * tag - run->offset) : std::nullopt;
}

std::optional<TFileFormat> VariantFileFormat(int tag) {
  if (tag == kWebpLosslessTag) return TFileFormat::Webp;
  const TCodecRun* run = CodecRunOf(tag);
  return run ? std::optional<TFileFormat>(run->format) : std::nullopt;
}

std::string CodecName(int tag) {
  if (tag == kWebpLosslessTag) return "WebP";
  const TCodecRun* run = CodecRunOf(tag);
  return run ? run->name : "";
}

std::string PanelLabel(int tag) {
  switch (VariantKind(tag)) {
    case TVariantKind::Palette: return std::to_string(PaletteColours(tag)) + "色";
    case TVariantKind::FullColour: return kFullColourLabel;
    case TVariantKind::Pattern: return kPatternLabels[tag - kFirstPatternTag];
    case TVariantKind::WebpLossless: return CodecName(tag) + ":" + kLosslessLabel;
    case TVariantKind::Jpeg:
    case TVariantKind::Webp:
    // CodecQuality has a value here, since these three kinds come from the same table rows.
    case TVariantKind::Avif: return CodecName(tag) + ":" + std::to_string(*CodecQuality(tag)) + "%";
    case TVariantKind::Unused: break;
  }
  return {};
}

std::string ConditionKindText(int tag) {
  if (VariantFileFormat(tag)) {
    const std::optional<int> quality = CodecQuality(tag);
    // The only tag with a fixed format but no quality is lossless WebP.
    return CodecName(tag) + " " + (quality ? std::to_string(*quality) + "%" : kLosslessLabel);
  }
  return PanelLabel(tag);
}

std::optional<int> ParseVariantTag(const std::string& word) {
  std::string w = Lower(word);
  if (w == "16m" || w == kFullColourLabel) return kFullColourTag;
  for (const TCodecRun& run : kCodecRuns)
    if (StripPrefix(w, Lower(run.name))) return CodecTag(run, w);
  if (StripPrefix(w, "t")) {
    auto tag = ParseDecimal(w);
    return tag && IsSelectableTag(*tag) ? tag : std::nullopt;
  }
  bool colourWord = StripSuffix(w, "色");
  auto number = ParseDecimal(w);
  if (!number) return std::nullopt;
  // Colour counts go before tag numbers: "8" gives tag 3, for 8 colours, while "9" is no power of
  // two and falls through to tag 9, full colour.
  if (auto tag = TagOfColours(*number)) return tag;
  if (!colourWord && *number <= kLastPlainNumberTag && IsSelectableTag(*number)) return number;
  return std::nullopt;
}

std::optional<int> ParseColourCount(const std::string& word) {
  // This keeps "20" as JPEG 10 %, while "20色" goes on to become 20 colours. "12" also goes on,
  // because pattern tags are not selectable.
  if (ParseVariantTag(word)) return std::nullopt;
  std::string w = Lower(word);
  StripSuffix(w, "色");
  auto number = ParseDecimal(w);
  if (!number || *number < 2 || *number > 256) return std::nullopt;
  return number;
}
