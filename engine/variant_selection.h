// Which variants are selected, with the diffusion and progressive options stored beside them, and
// the assignment of the selected variants to the eight panels of the grid.
//
// The selection string (settings value "Btn") has 30 positions, "1" checked and anything else, or a
// position past the end of a shorter string, not checked: 1 diffusion, 2 progressive, 3..8 tags 3..8,
// 9..27 tags 20..38, 28 and 29 tags 1 and 2, 30 tag 9; then 31..50 tags 40..59 (WebP) and 51..69
// tags 60..78 (AVIF). It is written up to its last checked position, at least 30 long, so that a
// selection without WebP and AVIF is stored as older versions store it; positions beyond 69 (of a
// newer version) are ignored. A stored string must select one to eight variants: one that selects
// none falls back to the default selection, one that selects more than eight keeps the first eight
// in panel order.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/variant_catalog.h"

constexpr const char* kDefaultSelectionString = "000111100000000000000011110000";
constexpr int kPanelCount = 8;
constexpr int kMaxSelected = 8;

enum class TToggleResult {
  Changed,     // the selection changed: lay out and generate
  RefusedFull, // a ninth variant: the caller beeps, nothing changed
  Unchanged,   // the last selected variant stays selected, or no such variant: nothing changed
};

class TVariantSelection {
 public:
  TVariantSelection();  // the default selection
  static TVariantSelection FromString(const std::string& stored);
  std::string ToString() const;

  bool IsChecked(int tag) const;
  // Sets a selectable tag without the one-to-eight rule (for command lines building a selection).
  void SetChecked(int tag, bool checked);
  // The checked tags in panel order.
  std::vector<int> CheckedTags() const;
  // Inverts one selectable tag, keeping one to eight variants selected.
  TToggleResult Toggle(int tag);
  // The batch condition tag: the smallest checked tag, 0 when none is checked.
  int ConditionTag() const;

  bool dither = false;
  bool progressive = false;

 private:
  void Read(const std::string& stored);
  void KeepAtMostEight();
  std::array<bool, kVariantSlots> checked_{};
};

struct TPanelAssignment {
  std::vector<int> tags;     // per visible panel, in panel order (one to eight)
  bool patternMode = false;  // one palette variant alone: four pattern panels
  int patternSource = 0;     // in pattern mode the palette tag whose colour count the patterns use
};

// The panels of a selection: the checked tags in panel order, or in pattern mode tags 10..13.
TPanelAssignment AssignPanels(const TVariantSelection& selection);
