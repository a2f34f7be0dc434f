// The engine of the main window: the loaded picture and everything derived from it (working picture,
// mask, composite view, trimmed picture, source colours), the 40 variant slots with their byte
// sizes, the options that shape them, and the operations that make and discard variants. The window
// only shows what the engine holds; progress, messages and repaints go through the hooks below.
// Every event discards exactly what depends on it:
//   new picture or size (ApplySize), range accepted: all variants and sizes;
//   diffusion toggled: variants and sizes 0..19; progressive toggled: 20..39;
//   interlace toggled: sizes 0..19 only; pattern mode for another colour count: 10..13;
//   reduction quality changed: the palette variants 1..8 and 10..13 (the diffusion kind only while
//   diffusing).
// While StopFlag is set (a variant failed or was cancelled) no variant is made; LayoutVariants, the
// diffusion and progressive toggles, AcceptRange and CalcPNGSizes clear it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/progress_host.h"
#include "app/size_setting.h"
#include "app/variant_selection.h"
#include "picture/colour_reduction.h"
#include "support/list_vex.h"
#include "picture/rec_picture.h"

constexpr const char* kJpegFailedText = "JPEG 画像の生成に失敗しました";
constexpr const char* kNotComputedText = "(未計算)";

class TVariantEngine {
 public:
  TVariantEngine();
  ~TVariantEngine();
  TVariantEngine(const TVariantEngine&) = delete;
  TVariantEngine& operator=(const TVariantEngine&) = delete;

  // Hooks (all optional): the progress display, plain messages (without a hook they go to the
  // platform's message box), and a panel whose picture or size just changed.
  TProgressHost* Progress = nullptr;
  std::function<void(const std::string&)> ShowMessage;
  std::function<void(int panel)> PanelChanged;
  // The panels were assigned anew (before the missing variants are made).
  std::function<void()> LayoutChanged;

  // Selection with the diffusion and progressive options, and the two other options.
  TVariantSelection Selection;
  bool Interlace = false;
  bool CalcPNGSize = false;
  // The refined palette and the kind of diffusion of the palette variants (SetReductionQuality).
  TReductionQuality ReductionQuality;

  // The model; all pictures are owned by the engine.
  TrecPicture LoadedPicture{}, WorkPicture{}, Mask{}, View{}, TrimmedPicture{};
  bool HasTrans = false;
  uint32_t TransColor = 0;
  TSizeSetting CurrentSize, DefaultSize;
  int32_t SourceColorCount = 0;
  TListPtrVex SourceColors;
  int32_t PatternBits = 0;
  std::array<TrecPicture, kVariantSlots> VariantPictures{};
  std::array<int32_t, kVariantSlots> VariantSizes;
  bool StopFlag = false;
  std::string ConditionLine;  // the colour count and size of the trimmed picture
  // The range dialog's remembered zoom and scroll positions.
  int RangeZoom = 100;
  TPoint RangeScroll;

  // Panels as laid out: their tags in order, and whether their copy and save buttons are enabled.
  const TPanelAssignment& Panels() const { return panels_; }
  bool PanelButtonsEnabled(int panel) const;
  // "(未計算)" or "(12,345Byte)" for the panel's tag.
  std::string SizeLabel(int panel) const;

  // A new picture (origin 0, 0; other depths are converted to 24 bits): the engine takes it over and
  // the caller's record is zeroed.
  // Then CurrentSize := DefaultSize and ApplySize. The open and paste commands clear StopFlag before,
  // scanner input does not.
  void TakeLoadedPicture(TrecPicture& picture);
  void ApplySize();
  void ResetSizeToDefault() { CurrentSize = DefaultSize; }
  void ResetVariants(bool resetRangeView);
  // TrimmedPicture := the View inside the inclusive range, then the colours are counted.
  void TrimToRange(const TRect& range);
  // The range dialog ended with OK: mask and view move in (the caller's records are zeroed), the
  // picture is trimmed, every variant discarded and the visible ones made again.
  void AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, uint32_t transColor, const TRect& range);
  void CountSourceColors();
  void LayoutVariants();
  void GenerateVariants();
  // The variant of one tag made from TrimmedPicture; raises "TfrmPikra.MakeFarecPicture: Invalid iIndex"
  // for a tag that names no variant. An empty picture when it failed or was cancelled.
  TrecPicture MakeFarecPicture(int tag, int progressIndex, TProgressRun& run);
  void CalcPNGSizes();
  void InvalidateColorSizes();

  // The commands.
  TToggleResult ToggleVariant(int tag);
  void ToggleDither();
  void ToggleProgressive();
  void ToggleInterlace();
  void ToggleCalcPNGSize();
  void SetReductionQuality(const TReductionQuality& quality);

  // Frees the variants of tags first..last and forgets their sizes.
  void DiscardVariants(int first, int last);

 private:
  TrecPicture MakeJpegVariant(int tag, int progressIndex, TProgressRun& run);
  void Notify(int panel) const;

  TPanelAssignment panels_;
  std::array<bool, kPanelCount> buttonsEnabled_{};
};

// Thousands separated with ",": 12345 → "12,345".
std::string GroupThousands(int64_t value);
