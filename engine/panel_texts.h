// The texts of the main window's panels, read from the panels' assignment, the variant slots and
// their sizes: the caption ("16色", "パターン１", "JPEG:80%"), the size label in its forms, the quality
// text, the tooltip, the panel of the best quality within a byte budget, and the panel of the
// smallest file reaching a quality floor (marked in its label and tooltip while a floor is set).
#pragma once
#include <cstdint>
#include <string>

#include "engine/picture_document.h"
#include "engine/variant_selection.h"
#include "engine/variant_set.h"
#include "engine/variant_sizes.h"
#include "picture/quality_figure.h"

constexpr const char* kNotComputedText = "(未計算)";
constexpr const char* kLargerMark = "▲";
constexpr const char* kUnknownSizeText = "(不明)";
constexpr const char* kFloorMark = "★";

// The forms of a size label: shorter forms for narrow panels.
enum class TSizeLabelForm {
  WithQuality,  // "(12,345Byte) 38.52 dB"
  Size,         // "(12,345Byte)"
  Number,       // "(12,345)"
};

class TPanelTexts {
 public:
  // Reads what it is given as it is at each call; all must outlive it.
  TPanelTexts(const TPictureDocument& document, const TPanelAssignment& panels, const TVariantSet& variants,
              const TVariantSizes& sizes)
      : document_(document), panels_(panels), variants_(variants), sizes_(sizes) {}

  int PanelTag(int panel) const;  // 0 for a panel not in use
  std::string Caption(int panel) const;  // "" when not in use
  // "(12,345Byte)" when the size is known ("▲(12,345Byte)" when not smaller than the source file,
  // "★" first on the panel of SmallestPanelReaching), "(未計算)" when not; "(不明)" on the first
  // panel while there is no picture.
  std::string SizeLabel(int panel, TSizeLabelForm form) const;
  // "PSNR 38.52 dB", "PSNR ∞ (劣化なし)" for the panel's variant; empty while it is not made.
  std::string QualityText(int panel) const;
  // Whether the variant's file is known to be at least as large as the picture's own file.
  bool VariantLarger(int tag) const;
  // The quality figure and, for a larger file and for the panel of SmallestPanelReaching, a line
  // saying so.
  std::string ToolTip(int panel) const;
  // The panel whose variant has the highest quality figure among those whose size is known and at
  // most maxBytes (the smaller file on equal figures, the earlier panel on equal sizes); −1 if none.
  int BestPanelWithin(int64_t maxBytes) const;
  // Whether a variant of that figure and size beats the panel BestPanelWithin chose (−1: none) by
  // the same rule: its size known and at most maxBytes, a higher figure, or an equal one in a
  // smaller file.
  bool BeatsPanel(const TPsnr& psnr, int64_t size, int64_t maxBytes, int bestPanel) const;
  // The quality floor in decibels (0: none).
  void SetMinPsnr(double decibels) { minPsnr_ = decibels; }
  double MinPsnr() const { return minPsnr_; }
  // The panel of the smallest file among those whose size and figure are known and whose figure
  // reaches the floor (the earlier panel on equal sizes); −1 without a floor or when none reaches it.
  int SmallestPanelReaching() const;

 private:
  const TPictureDocument& document_;
  const TPanelAssignment& panels_;
  const TVariantSet& variants_;
  const TVariantSizes& sizes_;
  double minPsnr_ = 0;
};

// Thousands separated with ",": 12345 → "12,345".
std::string GroupThousands(int64_t value);
// "38.52 dB", or "∞ (劣化なし)" for an identical picture.
std::string PsnrText(const TPsnr& psnr);
