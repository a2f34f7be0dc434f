/*
 * Turns the state of the panels into display text and picks panels by quality and file size.
 * Lookups go from a panel's index to its tag, then by tag to the quality figure and the size; a
 * null figure or a negative size means not known yet. Nothing is cached here, so labels and
 * tooltips work out the marked panel again at each call and follow the current floor.
 */
#include "engine/panel_texts.h"

#include <cstdio>

#include "engine/variant_catalog.h"

std::string GroupThousands(int64_t value) {
  // Negating as unsigned keeps the smallest int64_t defined, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text(value < 0 ? 1 : 0, '-');
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 12345 the comma falls before i = 2, where three digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::string PsnrText(const TPsnr& psnr) {
  if (psnr.Identical()) return "∞ (劣化なし)";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", psnr.Decibels());
  return text;
}

int TPanelTexts::PanelTag(int panel) const {
  return panel >= 0 && panel < static_cast<int>(panels_.tags.size()) ? panels_.tags[static_cast<size_t>(panel)] : 0;
}

std::string TPanelTexts::Caption(int panel) const { return PanelLabel(PanelTag(panel)); }

std::string TPanelTexts::QualityText(int panel) const {
  const TPsnr* quality = variants_.Quality(PanelTag(panel));
  return quality ? "PSNR " + PsnrText(*quality) : std::string();
}

std::string TPanelTexts::SizeLabel(int panel, TSizeLabelForm form) const {
  if (!document_.HasPicture()) return panel == 0 ? kUnknownSizeText : kNotComputedText;
  const int tag = PanelTag(panel);
  const int32_t size = sizes_.Size(tag);
  const TPsnr* quality = form == TSizeLabelForm::WithQuality ? variants_.Quality(tag) : nullptr;
  const std::string figure = quality ? " " + PsnrText(*quality) : std::string();
  // The quality figure is shown even while the size is unknown, since the two are looked up
  // separately.
  if (tag == 0 || size < 0) return kNotComputedText + figure;
  const char* unit = form == TSizeLabelForm::Number ? "" : "Byte";
  const std::string marks = std::string(panel == SmallestPanelReaching() ? kFloorMark : "") +
                            (VariantLarger(tag) ? kLargerMark : "");
  return marks + ("(" + GroupThousands(size) + unit + ")") + figure;
}

bool TPanelTexts::VariantLarger(int tag) const {
  const int64_t source = document_.SourceFileBytes();
  const int32_t size = sizes_.Size(tag);
  // A source size of 0 means unknown and turns the comparison off; an equal size already counts as
  // larger.
  return source > 0 && size >= 0 && size >= source;
}

std::string TPanelTexts::ToolTip(int panel) const {
  std::string tip = QualityText(panel);
  if (VariantLarger(PanelTag(panel))) {
    if (!tip.empty()) tip += "\n";
    tip += "元のファイル (" + GroupThousands(document_.SourceFileBytes()) + "Byte) 以上の大きさです";
  }
  // SmallestPanelReaching gives −1 for none, which a panel of −1 would otherwise match.
  if (panel >= 0 && panel == SmallestPanelReaching()) {
    char floor[32];
    std::snprintf(floor, sizeof floor, "%.2f", minPsnr_);
    if (!tip.empty()) tip += "\n";
    tip += std::string(kFloorMark) + " 画質の下限 PSNR " + floor + " dB に届く中でもっとも小さいファイルです";
  }
  return tip;
}

int TPanelTexts::SmallestPanelReaching() const {
  if (minPsnr_ <= 0) return -1;
  int best = -1;
  for (int panel = 0; panel < static_cast<int>(panels_.tags.size()); ++panel) {
    const int tag = panels_.tags[static_cast<size_t>(panel)];
    const TPsnr* quality = variants_.Quality(tag);
    const int32_t size = sizes_.Size(tag);
    // Identical is asked before the decibels, so a lossless variant reaches any floor.
    if (!quality || size < 0 || (!quality->Identical() && quality->Decibels() < minPsnr_)) continue;
    // The strict comparison keeps the earlier panel on equal sizes.
    if (best < 0 || size < sizes_.Size(panels_.tags[static_cast<size_t>(best)])) best = panel;
  }
  return best;
}

int TPanelTexts::BestPanelWithin(int64_t maxBytes) const {
  int best = -1;
  double bestDb = 0;
  for (int panel = 0; panel < static_cast<int>(panels_.tags.size()); ++panel) {
    const int tag = panels_.tags[static_cast<size_t>(panel)];
    const TPsnr* quality = variants_.Quality(tag);
    const int32_t size = sizes_.Size(tag);
    if (!quality || size < 0 || size > maxBytes) continue;
    const double db = quality->Decibels();
    // After 40 dB in 9000 bytes, 40 dB in 8000 bytes takes over, but another 40 dB in 9000 does
    // not.
    if (best < 0 || db > bestDb || (db == bestDb && size < sizes_.Size(panels_.tags[static_cast<size_t>(best)]))) {
      best = panel;
      bestDb = db;
    }
  }
  return best;
}

bool TPanelTexts::BeatsPanel(const TPsnr& psnr, int64_t size, int64_t maxBytes, int bestPanel) const {
  if (size < 0 || size > maxBytes) return false;
  if (bestPanel < 0) return true;
  // bestPanel must still be in use and have its figure, as when BestPanelWithin chose it: both are
  // read unchecked.
  const int tag = panels_.tags[static_cast<size_t>(bestPanel)];
  const double db = psnr.Decibels(), bestDb = variants_.Quality(tag)->Decibels();
  // A full tie gives false, so the panel already chosen stays.
  return db > bestDb || (db == bestDb && size < sizes_.Size(tag));
}
