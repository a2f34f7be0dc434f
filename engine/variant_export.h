// What leaves the main window's engine as files and blocks: a panel's variant saved (from the bytes
// its size was measured with when they are kept), several saved side by side, a variant of any
// settings written or prepared and committed, the clipboard block of a made variant, a palette
// variant of any colour count beside the panels, and the JPEG quality or palette size whose file
// fits a byte budget. Every file is of the document's trimmed picture with the engine's choices.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/picture_document.h"
#include "engine/size_fit.h"
#include "engine/variant_choices.h"
#include "engine/variant_save.h"
#include "engine/variant_set.h"
#include "engine/variant_sizes.h"
#include "picture/quality_figure.h"

// A palette variant of any colour count made beside the panels: its quality figures and, when
// asked for, the byte size of its PNG file (−1 otherwise).
struct TCountVariant {
  TPsnr psnr;
  std::optional<double> ssim;
  int64_t size = -1;
};

class TVariantExport {
 public:
  // Reads what it is given as it is at each call; all must outlive it.
  TVariantExport(const TPictureDocument& document, const TVariantChoices& choices, const TVariantSet& variants,
                 const TVariantSizes& sizes)
      : document_(document), choices_(choices), variants_(variants), sizes_(sizes) {}

  // Writes the made variant of a tag as the save command does ("" when written, else the message
  // why nothing was written; writer errors raise).
  std::string SaveVariant(int tag, const std::string& fileName) const;
  // Several saves at once, side by side on the worker threads; the answers in the files' order.
  std::vector<std::string> SaveVariants(const std::vector<std::pair<int, std::string>>& files) const;
  // A packed-DIB block of the made variant of a tag (nullptr when not made); the caller owns it.
  void* ClipboardBlock(int tag) const;
  // One variant with the given settings written to a file in the format its name's extension
  // names. "" when written or cancelled (cancel tells which), else the refusal. A cancel the
  // progress callback reports before the file is put in place leaves the earlier file as it was.
  std::string WriteVariantAs(const std::string& fileName, const TVariantSettings& settings, int progressIndex,
                             TProgressCallback progress, bool& cancel) const;
  // The two halves of WriteVariantAs: prepared in memory ("" when prepared or cancelled, else the
  // refusal), then put in place.
  std::string PrepareVariantAs(TFileFormat format, const TVariantSettings& settings, TPreparedFile& out,
                               int progressIndex, TProgressCallback progress, bool& cancel) const;
  void CommitPrepared(const std::string& fileName, const TPreparedFile& file, int progressIndex,
                      TProgressCallback progress, bool& cancel) const;
  // A palette variant of exactly that many colours (2 … 256) with the diffusion, the reduction
  // quality and the optimisation of its PNG size; nothing when cancelled.
  std::optional<TCountVariant> MakeCountVariant(int colours, bool pngSize, TProgressCallback progress,
                                                bool& cancel) const;
  // How MakeCountVariant makes its variant: the palette variants' settings with exactly that many
  // entries.
  TVariantSettings CountVariantSettings(int colours) const;
  // The highest JPEG quality or the most palette colours whose file fits in maxBytes, by bisection
  // (see TVariantEngine); settings takes the choice when one fits.
  TFitResult FitJpegQuality(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                            bool& cancel) const;
  TFitResult FitPaletteColours(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                               bool& cancel, bool everyCount) const;

 private:
  const TPictureDocument& document_;
  const TVariantChoices& choices_;
  const TVariantSet& variants_;
  const TVariantSizes& sizes_;
};
