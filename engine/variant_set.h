// The 80 variant slots of the main window: each made variant and its quality figure against the
// trimmed picture, which slots each change of the choices discards, and the run that makes the
// panels' missing variants from the trimmed picture. Every variant is held once: a palette variant
// as its picture (owned here), the full-colour variant as the document's trimmed picture itself,
// and a lossy variant (JPEG, WebP, AVIF) as its file's bytes only, whose figure is summed while they
// are decoded once; what is painted of it is decoded from the bytes part by part (the part last
// painted kept while its panel is shown; WebP and AVIF, which decode only whole, whole), and a
// caller that reads it whole gets it decoded.
//   a new picture or size, a range accepted: every slot (kAllSlots);
//   the diffusion: the colour slots 0..19 (kColourSlots); progressive and the optimisation: the
//   JPEG slots 20..39 (kJpegSlots; the WebP and AVIF slots 40..79 depend on neither); the patterns
//   for another colour count: 10..13 (kPatternSlots);
//   the reduction quality: the palette and pattern slots (ReductionQualityDiscards).
// The sizes and files of the slots are the size measurement's (engine/variant_sizes.h).
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/picture_document.h"
#include "engine/progress_host.h"
#include "engine/variant_catalog.h"
#include "engine/variant_maker.h"
#include "engine/variant_save.h"
#include "picture/quality_figure.h"
#include "picture/rec_picture.h"

constexpr const char* kJpegFailedText = "JPEG 画像の生成に失敗しました";
// What a JPEG, WebP or AVIF variant that could not be made shows: kJpegFailedText,
// "WebP 画像の生成に失敗しました", "AVIF 画像の生成に失敗しました".
std::string CodecFailedText(int tag);

// An inclusive range of slots.
struct TSlotRange {
  int first = 0, last = 0;
};
constexpr TSlotRange kAllSlots{0, kVariantSlots - 1};
constexpr TSlotRange kColourSlots{0, kFirstJpegTag - 1};
constexpr TSlotRange kJpegSlots{kFirstJpegTag, kFirstWebpTag - 1};
constexpr TSlotRange kPatternSlots{kFirstPatternTag, kFirstPatternTag + 3};
// Whether a new reduction quality discards the slot: the palette and pattern variants.
bool ReductionQualityDiscards(int tag);

// One run making the missing variants of the panels; the hooks are called on the calling thread.
struct TMakeRun {
  const std::vector<int>* tags = nullptr;  // the panels' tags
  const TPictureDocument* document = nullptr;
  // The settings of a tag's variant; raises for a tag naming none (its panel then stays empty).
  std::function<TVariantSettings(int tag)> settingsOf;
  unsigned threads = 0;  // 0 one per core, 1 one variant after the other on the calling thread
  TProgressHost* progress = nullptr;
  // A made lossy variant's file (its byte length is the variant's size).
  std::function<void(int tag, const TPreparedFile& file)> lossyMade;
  // A message for the user ("JPEG 画像の生成に失敗しました").
  std::function<void(const std::string& message)> show;
  // The panel's variant is in its slot (buttons enabled), or the panel stays empty (disabled).
  std::function<void(int panel, bool enabled)> panelDone;
};

class TVariantSet {
 public:
  // The document's trimmed picture is the source of every variant, the full-colour one's picture
  // and the size of the lossy ones; it must outlive the set, and every slot is discarded before it
  // changes.
  explicit TVariantSet(const TPictureDocument& document) : document_(document) {}
  ~TVariantSet();
  TVariantSet(const TVariantSet&) = delete;
  TVariantSet& operator=(const TVariantSet&) = delete;

  bool Made(int tag) const;
  // The picture of a made palette or full-colour variant; nullptr for a lossy variant (see
  // LossyFile), for one not made and for a tag outside the slots.
  const TrecPicture* Variant(int tag) const;
  // The file of a made lossy variant (its format and bytes; no bytes otherwise).
  const TPreparedFile& LossyFile(int tag) const;
  // The picture of a made variant for a caller that reads it whole (the clipboard, the structural
  // similarity): the variant itself, or a lossy variant's file decoded into `decoded`, which the
  // caller frees. nullptr when not made. Decoder errors raise.
  const TrecPicture* WholePicture(int tag, TrecPicture& decoded) const;
  // A picture holding at least the part (right and bottom exclusive, in trimmed-picture pixels,
  // top-left 0, 0) of a made variant at the trimmed picture's outer coordinates: the variant
  // itself, or for a lossy variant a part around it decoded from its file (the whole picture for a
  // format that decodes whole anyway: WebP, AVIF), kept for the next paints until a part beyond it
  // is asked for, the slot is discarded or DropPainted. nullptr when not made. Decoder errors raise.
  const TrecPicture* PaintSource(int tag, const TRect& part) const;
  // The decoded parts of the slots not among the tags (the panels shown) go.
  void DropPainted(const std::vector<int>& shown);
  // The quality figure of a made variant, or nullptr while it is not made.
  const TPsnr* Quality(int tag) const;
  // The slot's variant and figure go.
  void Discard(int tag);

  // Makes the missing variants of the run's panels on the shared task runner; every panel is handed
  // to panelDone as its variant is ready, a panel already made at once. A variant that fails or is
  // cancelled leaves its panel empty and sets stop, while the variants made before it or beside it
  // stay; one after the other, no later variant is made.
  void MakeMissing(const TMakeRun& run, bool& stop);

 private:
  struct TSlot {
    TrecPicture picture{};       // a palette variant
    bool trimmed = false;        // the full-colour variant: the trimmed picture itself
    TPreparedFile lossy;         // a lossy variant's file
    std::optional<TPsnr> quality;
    mutable TrecPicture painted{};  // the part of a lossy variant last painted
  };
  // A variant made, before it goes into its slot.
  struct TMade {
    TSlot slot;
    bool made = false;
  };
  // Makes one variant from the document (a palette reduction, the trimmed picture itself, or a
  // lossy file and its figure); not made when cancelled. Errors raise, with nothing left behind.
  TMade Make(const TVariantSettings& settings, TProgressCallback progress, bool& cancel) const;
  struct TVariantJob;
  // The variant (its picture taken over and zeroed) into the slot, the slot's earlier one freed.
  void Put(int tag, TMade& made);

  const TPictureDocument& document_;
  std::array<TSlot, kVariantSlots> slots_{};
};
