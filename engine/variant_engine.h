// The engine of the main window and the one way in for every front end, a façade over its parts:
// the document (engine/picture_document.h: the loaded picture, its size and range model, the source
// colours), the choices (engine/variant_choices.h), the 80 variant slots and their discard rules
// (engine/variant_set.h), their byte sizes and kept files (engine/variant_sizes.h), files and blocks
// out (engine/variant_export.h) and the panel texts (engine/panel_texts.h). The engine itself lays
// out the panels and carries out the commands that bring pictures in, make, discard and measure
// variants. Front ends read the state and the panel texts through the accessors and change it only
// through the commands; progress, messages and repaints go out through the hooks.
// Every event discards exactly what depends on it:
//   new picture or size (ApplySize), range accepted: all variants and sizes;
//   diffusion changed: variants and sizes 0..19; progressive or optimisation changed: 20..39
//   (the WebP and AVIF variants 40..79 depend on neither);
//   interlace changed: sizes 0..19 only; pattern mode for another colour count: 10..13;
//   reduction quality changed: the palette variants 1..8 and 10..13 (the diffusion kind only while
//   diffusing).
// With sizes in the background, the PNG sizes of made variants are measured on worker threads
// after the variants appear (whether or not the PNG size option is on), without a progress run;
// discarding a variant or its size stops its measurement before the variant goes.
// While the engine is stopped (a variant failed or was cancelled) no variant is made; laying out,
// the diffusion, progressive and reduction-quality commands, opening, pasting, accepting a range,
// zooming and CalcPNGSizes resume it; a new size and a scanned picture do not.
// A picture stands for the working, view and trimmed pictures until they differ, and the loaded
// picture is the working picture at its own size: none of them is copied before it must be.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/background_sizes.h"
#include "engine/panel_texts.h"
#include "engine/picture_document.h"
#include "engine/progress_host.h"
#include "engine/size_fit.h"
#include "engine/size_setting.h"
#include "engine/variant_choices.h"
#include "engine/variant_export.h"
#include "engine/variant_maker.h"
#include "engine/variant_save.h"
#include "engine/variant_selection.h"
#include "engine/variant_set.h"
#include "engine/variant_sizes.h"
#include "picture/quality_figure.h"
#include "picture/rec_picture.h"
#include "range/range_model.h"
#include "support/list_vex.h"

constexpr const char* kLoadFailedText = "ファイルの読込みに失敗しました";
constexpr const char* kPasteFailedText = "クリップボードの画像を読み込めませんでした";

class TVariantEngine {
 public:
  using TSizeLabelForm = ::TSizeLabelForm;
  using TCountVariant = ::TCountVariant;

  TVariantEngine();
  ~TVariantEngine();
  TVariantEngine(const TVariantEngine&) = delete;
  TVariantEngine& operator=(const TVariantEngine&) = delete;

  // Hooks (all optional): the progress display, plain messages (without a hook they go to the
  // platform's message box), a panel whose picture, size or buttons just changed, the panels
  // assigned anew (before the missing variants are made), and a new working picture (a picture
  // taken in, or the picture at a new size; after its variants are made), whose view the caller
  // remembers afresh.
  TProgressHost* Progress = nullptr;
  std::function<void(const std::string&)> ShowMessage;
  std::function<void(int panel)> PanelChanged;
  std::function<void()> LayoutChanged;
  std::function<void()> WorkPictureReplaced;
  // Called on a worker thread when a size measured in the background is known: it may only wake
  // the interface thread, which then calls CollectBackgroundSizes. Set it before the first picture.
  std::function<void()> BackgroundSizeReady;

  // --- Read access -------------------------------------------------------------------------------
  bool HasPicture() const { return doc_.HasPicture(); }
  const TPictureDocument& Document() const { return doc_; }
  const TrecPicture& LoadedPicture() const { return doc_.LoadedPicture(); }
  const TrecPicture& WorkPicture() const { return doc_.Range().WorkPicture; }
  const TrecPicture& Mask() const { return doc_.Range().Mask; }
  const TrecPicture& View() const { return doc_.Range().View; }
  const TrecPicture& TrimmedPicture() const { return doc_.Trimmed(); }
  const TRangeModel& Range() const { return doc_.Range(); }
  TRect TrimRect() const { return TrimRange(doc_.Range()); }
  bool HasTrans() const { return doc_.Range().HasTrans; }
  TColorRef TransColor() const { return doc_.Range().TransColor; }
  const TVariantSelection& Selection() const { return choices_.selection; }
  bool Interlace() const { return choices_.interlace; }
  bool Optimize() const { return choices_.optimize; }
  bool CalcPNGSize() const { return choices_.calcPngSize; }
  const TReductionQuality& ReductionQuality() const { return choices_.reductionQuality; }
  const TSizeSetting& CurrentSize() const { return doc_.CurrentSize(); }
  const TSizeSetting& DefaultSize() const { return doc_.DefaultSize(); }
  int32_t SourceColorCount() const { return doc_.SourceColorCount(); }
  const TListPtrVex& SourceColors() const { return doc_.SourceColors(); }
  int32_t PatternBits() const { return choices_.patternBits; }
  bool VariantMade(int tag) const { return variants_.Made(tag); }
  // The picture of a made palette or full-colour variant (the trimmed picture itself for full
  // colour), or nullptr (also for a lossy variant, which keeps its file only, and for a tag outside
  // the slots).
  const TrecPicture* Variant(int tag) const { return variants_.Variant(tag); }
  // The file of a made lossy variant (no bytes otherwise).
  const TPreparedFile& VariantLossyFile(int tag) const { return variants_.LossyFile(tag); }
  // What the window paints of a variant: a picture holding at least the part (in trimmed-picture
  // pixels) at the trimmed picture's coordinates, decoded from the file for a lossy variant and
  // kept while its panel is shown (see TVariantSet::PaintSource); nullptr when not made.
  const TrecPicture* VariantPaintSource(int tag, const TRect& part) const { return variants_.PaintSource(tag, part); }
  // Byte size of a tag's file, −1 when not computed.
  int32_t VariantSize(int tag) const { return sizes_.Size(tag); }
  // The quality figure of a made variant against the trimmed picture (marked pixels left out when
  // transparency is on), or nullptr while the variant is not made.
  const TPsnr* VariantQuality(int tag) const { return variants_.Quality(tag); }
  // The structural similarity of a made variant against the trimmed picture (with transparency on,
  // the windows centred on marked pixels left out), computed when asked; nullopt while the variant
  // is not made or when no window fits the picture.
  std::optional<double> VariantSsim(int tag) const;
  bool Stopped() const { return stopFlag_; }

  // --- The panels and their texts ------------------------------------------------------------------
  // No panel is in use (and no variant is made in the slots) before the first LayoutVariants.
  const TPanelAssignment& Panels() const { return panels_; }
  int PanelTag(int panel) const { return texts_.PanelTag(panel); }  // 0 for a panel not in use
  // "16色", "パターン１", "JPEG:80%"; "" when not in use
  std::string PanelCaption(int panel) const { return texts_.Caption(panel); }
  bool PanelButtonsEnabled(int panel) const;
  // "(12,345Byte)" when the size is known ("▲(12,345Byte)" when not smaller than the source file),
  // "(未計算)" when not; "(不明)" on the first panel while there is no picture.
  std::string SizeLabel(int panel) const {
    return SizeLabel(panel, qualityInLabel_ ? TSizeLabelForm::WithQuality : TSizeLabelForm::Size);
  }
  // The label in a given form, whatever the option says: shorter forms for narrow panels.
  std::string SizeLabel(int panel, TSizeLabelForm form) const { return texts_.SizeLabel(panel, form); }
  // "PSNR 38.52 dB", "PSNR ∞ (劣化なし)" for the panel's variant; empty while it is not made.
  std::string QualityText(int panel) const { return texts_.QualityText(panel); }
  // The byte size of the file the picture was opened from; 0 for a pasted or scanned picture.
  int64_t SourceFileBytes() const { return doc_.SourceFileBytes(); }
  // Whether the variant's file is known to be at least as large as the picture's own file (its size
  // label then starts with "▲").
  bool VariantLarger(int tag) const { return texts_.VariantLarger(tag); }
  // The panel's tooltip: the quality figure and, for a larger file, a line saying so.
  std::string PanelToolTip(int panel) const { return texts_.ToolTip(panel); }
  // The panel whose variant has the highest quality figure among those whose size is known and at
  // most maxBytes (the smaller file on equal figures, the earlier panel on equal sizes); −1 if none.
  int BestPanelWithin(int64_t maxBytes) const { return texts_.BestPanelWithin(maxBytes); }
  // The quality floor in decibels (0: none, the default): the panel of the smallest file among
  // those whose size and figure are known and reach it is marked ("★" before its size label, a
  // line of its tooltip). When the marked panel changes, both panels are notified.
  void SetMinPsnr(double decibels);
  double MinPsnr() const { return texts_.MinPsnr(); }
  // That panel; −1 without a floor or when no panel reaches it.
  int SmallestPanelReaching() const { return texts_.SmallestPanelReaching(); }
  // "選択部分の色数 = 12色, サイズ = (24, 4)"; empty before the first picture.
  const std::string& ConditionLine() const { return doc_.ConditionLine(); }

  // --- Pictures in ---------------------------------------------------------------------------------
  // Opens a picture file (built-in readers by extension, plug-ins otherwise, by content where the
  // name misleads) with the load options and takes it in: upright, in sRGB, and with KeepAlpha its
  // transparent pixels marked in the mask (at every size the picture is given). False with the
  // reason (in English, and in Japanese for the window) when it cannot be read; the current picture
  // then stays as it was.
  bool OpenFile(const std::string& fileName, std::string* reason = nullptr, std::string* japaneseReason = nullptr);
  // How files are opened (all on but KeepAlpha by default), and what the last opened file's load
  // warned about (nothing after a paste or a scan).
  void SetLoadOptions(const TLoadOptions& options) { loadOptions_ = options; }
  const TLoadOptions& LoadOptions() const { return loadOptions_; }
  const std::vector<TLoadWarning>& LoadWarnings() const { return loadWarnings_; }
  // The memory a picture taken in will cost per pixel, checked against the memory budget before it
  // is read (engine/memory_budget.h): by default that of the visible panels' variants; callers that
  // make less set their own (convert: kOneVariantBytesPerPixel). 0 restores the default.
  void SetExpectedBytesPerPixel(uint64_t bytes) { expectedBytesPerPixel_ = bytes; }
  uint64_t ExpectedBytesPerPixel() const;
  // A packed-DIB global block as the clipboard layer delivers it (any BMP info-header form); false
  // when it cannot be read (the current picture stays). The caller keeps the block.
  bool PastePackedDib(const void* block);
  // A packed DIB from the scanner, read as a pasted one but with the stop state kept; false when it
  // cannot be read (the current picture stays). The caller keeps the block.
  bool TakeScannedPicture(const void* block);
  // A new picture (origin 0, 0; other depths are converted to 24 bits), taken over and zeroed:
  // CurrentSize becomes DefaultSize, then ApplySize.
  void TakeLoadedPicture(TrecPicture& picture);

  // --- Settings and commands -----------------------------------------------------------------------
  // Start-up settings (no work is done; LayoutVariants or a picture follows).
  void SetSelection(const TVariantSelection& selection) { choices_.selection = selection; }
  void SetDefaultSize(const TSizeSetting& size) { doc_.SetDefaultSize(size); }
  // The refined palette and the kind of diffusion of the palette variants.
  void SetReductionQuality(const TReductionQuality& quality);
  // A new output size for the current picture (the size dialog), held within the limits of its
  // unit: when it differs from CurrentSize, the picture is resampled, range and mask reset and every
  // variant made again (the stop state is kept); false when nothing changed.
  bool ApplySize(const TSizeSetting& size);
  void ApplySize();
  void ResetSizeToDefault() { doc_.ResetSizeToDefault(); }
  // The range dialog ended with OK: mask and view move in (the caller's records are zeroed), the
  // picture is trimmed to the inclusive range, every variant discarded and the visible ones made.
  void AcceptRange(TrecPicture& mask, TrecPicture& view, bool hasTrans, TColorRef transColor, const TRect& range);
  // Transparency and range given from outside (pikra-cli): with a mask picture (24 bits, the working
  // picture's size) its light pixels become transparent in transColor, without one nothing is; then
  // the picture is trimmed to the inclusive range and every variant made again, as after AcceptRange.
  // False with the reason when the mask has another size or the range leaves the picture.
  bool AcceptMaskPicture(const TrecPicture* maskPicture, TColorRef transColor, const TRect& range, std::string& reason);
  // A command that resumes generation after a stop (the open command, the zoom commands).
  void Resume() { stopFlag_ = false; }

  TToggleResult ToggleVariant(int tag);
  void SetDither(bool on);
  void SetProgressive(bool on);
  void SetInterlace(bool on);
  void SetCalcPNGSize(bool on);
  // PNG and JPEG files in their fewest bytes for the same pixels ("ファイルを最適化"): the JPEG
  // variants and every PNG size are made again.
  void SetOptimize(bool on);
  void ToggleDither() { SetDither(!choices_.selection.dither); }
  void ToggleProgressive() { SetProgressive(!choices_.selection.progressive); }
  void ToggleInterlace() { SetInterlace(!choices_.interlace); }
  void ToggleCalcPNGSize() { SetCalcPNGSize(!choices_.calcPngSize); }

  void LayoutVariants();
  void GenerateVariants();
  void CalcPNGSizes();
  // Sizes in the background (off by default): turning it on measures the missing sizes at once.
  void SetSizesInBackground(bool on);
  bool SizesInBackground() const { return sizesInBackground_; }
  // Takes the sizes the background has measured into the labels (their panels are notified).
  void CollectBackgroundSizes();
  // Whether a background measurement is queued or running.
  bool BackgroundSizesBusy() const { return sizes_.BackgroundBusy(); }
  // Waits until the background has measured everything queued, then collects it.
  void WaitForBackgroundSizes();
  // Whether the size labels end with the quality figure ("(12,345Byte) 38.52 dB").
  void SetQualityInLabel(bool on);
  bool QualityInLabel() const { return qualityInLabel_; }
  // Threads that make variants and measure sizes side by side: 0 one per core (the default), 1 one
  // variant after the other on the calling thread, stopping at the first that fails or is cancelled.
  void SetWorkerThreads(unsigned threads) { choices_.workerThreads = threads; }

  // --- Variants out --------------------------------------------------------------------------------
  // How the variant of a tag is made from the trimmed picture (the engine's options, mask and
  // source colours); raises "TfrmPikra.MakeFarecPicture: Invalid iIndex" for a tag naming none.
  TVariantSettings SettingsForTag(int tag) const { return ChosenSettings(tag, choices_, doc_); }
  // A reduction of the trimmed picture to a number of colours (2 … 256) as the palette variants are
  // made: the source's own colours when they fit, the mask's transparency, the diffusion option and
  // the reduction quality; callers may change the other reduction choices.
  TVariantSettings PaletteSettings(int colours) const { return ChosenPaletteSettings(colours, choices_, doc_); }
  // Writes the made variant of a tag as the save command does ("" when written, else the message
  // why nothing was written; writer errors raise).
  std::string SaveVariant(int tag, const std::string& fileName) const { return export_.SaveVariant(tag, fileName); }
  // Several saves at once, side by side on the worker threads; the answers in the files' order.
  std::vector<std::string> SaveVariants(const std::vector<std::pair<int, std::string>>& files) const {
    return export_.SaveVariants(files);
  }
  // A packed-DIB block of the made variant of a tag for the clipboard (nullptr when not made); the
  // caller owns the block.
  void* VariantClipboardBlock(int tag) const { return export_.ClipboardBlock(tag); }
  // One variant of the current trimmed picture with the given settings, written to a file in the
  // format its name's extension names (a JPEG name writes the trimmed picture at the settings'
  // quality). "" when written or cancelled (cancel tells which), else the refusal. A cancel the
  // progress callback reports before the file is put in place leaves the earlier file as it was.
  std::string WriteVariantAs(const std::string& fileName, const TVariantSettings& settings, int progressIndex,
                             TProgressCallback progress, bool& cancel) const {
    return export_.WriteVariantAs(fileName, settings, progressIndex, progress, cancel);
  }
  // The two halves of WriteVariantAs, for a caller that looks at the bytes before they are put in
  // place (or sends them elsewhere): the file prepared in memory in the format ("" when prepared or
  // cancelled, cancel tells which, else the refusal), then put in place as the file; a cancel the
  // progress callback reports before that leaves the earlier file as it was.
  std::string PrepareVariantAs(TFileFormat format, const TVariantSettings& settings, TPreparedFile& out,
                               int progressIndex, TProgressCallback progress, bool& cancel) const {
    return export_.PrepareVariantAs(format, settings, out, progressIndex, progress, cancel);
  }
  void CommitPrepared(const std::string& fileName, const TPreparedFile& file, int progressIndex,
                      TProgressCallback progress, bool& cancel) const {
    export_.CommitPrepared(fileName, file, progressIndex, progress, cancel);
  }
  // A palette variant of any colour count (2 … 256; exactly that many entries where the picture
  // has more colours) beside the panels, made from the trimmed picture with the selection's
  // diffusion and the reduction quality: its quality figures and, with pngSize, the byte size of
  // its PNG file (−1 otherwise). Nothing when cancelled.
  std::optional<TCountVariant> MakeCountVariant(int colours, bool pngSize, TProgressCallback progress,
                                                bool& cancel) const {
    return export_.MakeCountVariant(colours, pngSize, progress, cancel);
  }
  // How MakeCountVariant makes its variant, for writing it with WriteVariantAs (its file is the one
  // whose size MakeCountVariant measures).
  TVariantSettings CountVariantSettings(int colours) const { return export_.CountVariantSettings(colours); }
  // Whether a count variant beats the panel that BestPanelWithin chose (−1: none) by the same rule:
  // its size known and at most maxBytes, a higher quality figure, or an equal one in a smaller file.
  bool CountVariantWins(const TCountVariant& count, int64_t maxBytes, int bestPanel) const {
    return texts_.BeatsPanel(count.psnr, count.size, maxBytes, bestPanel);
  }
  // The highest JPEG quality (10 … 100 in steps of 5), or the most palette colours (2, 4 … 256, with
  // everyCount 2, 3 … 256 with palettes of exactly that many entries; the settings' other reduction
  // choices kept), whose file of the trimmed picture fits in maxBytes, found by bisection; settings
  // takes the choice when one fits. The sizes are those the files written by WriteVariantAs take.
  TFitResult FitJpegQuality(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                            bool& cancel) const {
    return export_.FitJpegQuality(settings, maxBytes, progress, cancel);
  }
  TFitResult FitPaletteColours(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                               bool& cancel, bool everyCount = false) const {
    return export_.FitPaletteColours(settings, maxBytes, progress, cancel, everyCount);
  }

 private:
  // opacity: the picture's opacity plane (empty: opaque), see TPictureDocument::Take.
  void TakeIn(TrecPicture& picture, bool resume, int64_t sourceFileBytes = 0, std::vector<uint8_t> opacity = {});
  // After a new mask and view: resumed, every variant discarded and the visible ones made.
  void RangeAccepted();
  // A packed DIB read and taken in; false when it cannot be read.
  bool TakePackedDib(const void* block, bool resume);
  // After a new working picture: every variant discarded and the visible ones made.
  void ResetVariants();
  // The slots' variants, sizes and files go (their panels' buttons disabled).
  void DiscardVariants(TSlotRange slots);
  void DiscardVariant(int tag);
  // The sizes and files of the colour slots go (their panels notified).
  void InvalidateColorSizes();
  // After variants appear or sizes were discarded: measured in the background, or with the
  // progress run while the PNG size option is on.
  void MeasureSizes();
  void StartBackgroundSizes();
  // The panels' made variants whose sizes are not known, in panel order.
  std::vector<TPngSizeJob> MissingSizes() const;
  void NotifyAll() const;
  void Notify(int panel) const;
  void Show(const std::string& message) const;

  TPictureDocument doc_;
  TVariantChoices choices_;
  TLoadOptions loadOptions_;
  std::vector<TLoadWarning> loadWarnings_;
  uint64_t expectedBytesPerPixel_ = 0;
  TVariantSet variants_{doc_};
  TVariantSizes sizes_;  // after variants_: its background workers end before any picture goes
  TPanelAssignment panels_;
  std::array<bool, kPanelCount> buttonsEnabled_{};
  bool qualityInLabel_ = false;
  bool sizesInBackground_ = false;
  bool stopFlag_ = false;
  mutable int floorPanel_ = -1;  // the panel marked as the smallest reaching the floor, as last notified
  TPanelTexts texts_{doc_, panels_, variants_, sizes_};
  TVariantExport export_{doc_, choices_, variants_, sizes_};
};
