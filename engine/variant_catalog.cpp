#include "engine/variant_catalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::array<int, 28> kSelectable = {1,  2,  3,  4,  5,  6,  7,  8,  9,  20, 21, 22, 23, 24,
                                             25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
constexpr const char* kPatternLabels[4] = {"パターン１", "パターン２", "パターン３", "パターン４"};
constexpr const char* kFullColourLabel = "1600万色";

std::optional<int> ParseDecimal(const std::string& text) {
  int value = 0;
  if (text.empty() || text.size() > 6) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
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

std::optional<int> TagOfQuality(int quality) {
  if (quality < 10 || quality > 100 || quality % 5 != 0) return std::nullopt;
  return (quality + 90) / 5;
}

}  // namespace

TVariantKind VariantKind(int tag) {
  if (tag >= 1 && tag <= 8) return TVariantKind::Palette;
  if (tag == kFullColourTag) return TVariantKind::FullColour;
  if (tag >= kFirstPatternTag && tag <= 13) return TVariantKind::Pattern;
  if (tag >= kFirstJpegTag && tag <= kLastJpegTag) return TVariantKind::Jpeg;
  return TVariantKind::Unused;
}

const std::array<int, 28>& SelectableTags() { return kSelectable; }

bool IsSelectableTag(int tag) {
  TVariantKind kind = VariantKind(tag);
  return kind == TVariantKind::Palette || kind == TVariantKind::FullColour || kind == TVariantKind::Jpeg;
}

int PaletteColours(int tag) { return 1 << tag; }

int JpegQuality(int tag) { return 5 * tag - 90; }

std::string PanelLabel(int tag) {
  switch (VariantKind(tag)) {
    case TVariantKind::Palette: return std::to_string(PaletteColours(tag)) + "色";
    case TVariantKind::FullColour: return kFullColourLabel;
    case TVariantKind::Pattern: return kPatternLabels[tag - kFirstPatternTag];
    case TVariantKind::Jpeg: return "JPEG:" + std::to_string(JpegQuality(tag)) + "%";
    case TVariantKind::Unused: break;
  }
  return {};
}

std::string ConditionKindText(int tag) {
  if (VariantKind(tag) == TVariantKind::Jpeg) return "JPEG " + std::to_string(JpegQuality(tag)) + "%";
  return PanelLabel(tag);
}

std::optional<int> ParseVariantTag(const std::string& word) {
  std::string w = Lower(word);
  if (w == "16m" || w == kFullColourLabel) return kFullColourTag;
  if (StripPrefix(w, "jpeg")) {
    if (!StripPrefix(w, ":")) StripPrefix(w, " ");
    StripSuffix(w, "%");
    auto quality = ParseDecimal(w);
    return quality ? TagOfQuality(*quality) : std::nullopt;
  }
  if (StripPrefix(w, "t")) {
    auto tag = ParseDecimal(w);
    return tag && IsSelectableTag(*tag) ? tag : std::nullopt;
  }
  bool colourWord = StripSuffix(w, "色");
  auto number = ParseDecimal(w);
  if (!number) return std::nullopt;
  if (auto tag = TagOfColours(*number)) return tag;
  if (!colourWord && IsSelectableTag(*number)) return number;
  return std::nullopt;
}

std::optional<int> ParseColourCount(const std::string& word) {
  if (ParseVariantTag(word)) return std::nullopt;
  std::string w = Lower(word);
  StripSuffix(w, "色");
  auto number = ParseDecimal(w);
  if (!number || *number < 2 || *number > 256) return std::nullopt;
  return number;
}
