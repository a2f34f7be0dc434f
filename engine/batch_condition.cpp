/*
 * Puts a batch condition into the Japanese text shown for it and works out which output formats
 * its tag allows. A tag with a file format of its own gets that format alone, and a stored choice
 * that is not allowed falls back to one that is. The condition itself is either read from the
 * engine's current state or turned into a palette of a given number of colours.
 */
#include "engine/batch_condition.h"

#include "engine/batch_convert.h"
#include "engine/batch_plan.h"
#include "engine/variant_engine.h"
#include "engine/variant_catalog.h"

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kQualityNames[3] = {"低", "中", "高"};

std::string SideText(int32_t value, uint8_t unit) {
  if (unit == 1) return std::to_string(value) + "ピクセル";
  // Percentages are held in hundredths and rounded half away from zero: 3350 gives 34 and -1250
  // gives -13. The negative branch is needed because integer division truncates towards zero.
  const int32_t percent = value >= 0 ? (value + 50) / 100 : -((-value + 50) / 100);
  return std::to_string(percent) + "%";
}

}  // namespace

std::string ConditionSizeText(const TSizeSetting& size) {
  return "幅 = " + SideText(size.Width, size.Unit) + kCrLf + "高 = " + SideText(size.Height, size.Unit);
}

std::string ConditionScaleText(const TSizeSetting& size) {
  // A quality above 2 is shown as the highest, which keeps the index inside the table.
  const char* expand = kQualityNames[size.ExpandQuality <= 2 ? size.ExpandQuality : 2];
  return std::string("拡大画質 : ") + expand + kCrLf + "縮小画質 : " + (size.ReduceQuality == 1 ? "高" : "低");
}

std::string ConditionOptionsText(bool dither, bool interlace, bool progressive) {
  const std::pair<bool, const char*> lines[] = {{dither, "減色時に拡散(JPEG以外)"},
                                                {interlace, "インターレース(PNG, GIF のみ)"},
                                                {progressive, "プログレッシブ(JPEG のみ)"}};
  std::string text;
  for (const auto& [on, line] : lines) {
    if (!on) continue;
    if (!text.empty()) text += kCrLf;
    text += line;
  }
  return text;
}

std::string ConversionSampleText(const std::string& prefix, const std::string& suffix) {
  return "変換例: ImageA → " + prefix + "ImageA" + suffix;
}

void SetConditionColours(TBatchCondition& condition, int colours) {
  // Finds the smallest depth whose power of two holds the count, at least 1: 100 colours give
  // depth 7, since 64 is too few and 128 is enough, and Colours stays 100; 256 give depth 8 and
  // Colours 0.
  int depth = 1;
  while ((1 << depth) < colours) ++depth;
  condition.Tag = depth;
  condition.Colours = PaletteColours(depth) == colours ? 0 : colours;
}

std::string ConditionKindText(const TBatchCondition& condition) {
  if (condition.Colours > 0) return std::to_string(condition.Colours) + "色";
  return ConditionKindText(condition.Tag);
}

std::array<bool, 6> OfferedFormats(int conditionTag) {
  std::array<bool, 6> offered{};
  if (const std::optional<TFileFormat> fixed = VariantFileFormat(conditionTag)) {
    offered[OutputFormatOf(*fixed).batchKind] = true;
    return offered;
  }
  offered[gkPng] = offered[gkBmp] = true;
  offered[gkGif] = VariantKind(conditionTag) != TVariantKind::FullColour;
  return offered;
}

uint8_t OfferedFormat(int conditionTag, uint8_t stored) {
  // The bound is tested before indexing, as a stored value may lie outside the six kinds. A stored
  // GIF with a full-colour tag fails the second test and becomes PNG.
  if (stored < OfferedFormats(conditionTag).size() && OfferedFormats(conditionTag)[stored]) return stored;
  const std::optional<TFileFormat> fixed = VariantFileFormat(conditionTag);
  return fixed ? OutputFormatOf(*fixed).batchKind : uint8_t{gkPng};
}

TBatchCondition EngineBatchCondition(const TVariantEngine& engine) {
  TBatchCondition condition;
  condition.Tag = engine.Selection().ConditionTag();
  condition.Size = engine.CurrentSize();
  condition.Dither = engine.Selection().dither;
  condition.Interlace = engine.Interlace();
  condition.Progressive = engine.Selection().progressive;
  condition.Quality = engine.ReductionQuality();
  condition.Optimize = engine.Optimize();
  return condition;
}

bool EngineIsTrimmed(const TVariantEngine& engine) {
  if (!engine.HasPicture()) return false;
  const TRect r = engine.TrimRect();
  const TrecPicture& work = engine.WorkPicture();
  // Right and Bottom are inclusive, hence the + 1: an untrimmed picture 100 pixels wide has Left 0
  // and Right 99.
  return r.Left != 0 || r.Top != 0 || r.Right + 1 != RecPictureWidth(work) || r.Bottom + 1 != RecPictureHeight(work);
}
