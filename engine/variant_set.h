// The 80 variant slots of the main window: each made variant's picture (owned here) and its quality
// figure against the trimmed picture, which slots each change of the choices discards, and the run
// that makes the panels' missing variants from the trimmed picture.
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
  // A made JPEG, WebP or AVIF variant's file and its byte size.
  std::function<void(int tag, const TVariantResult& made)> codedMade;
  // A message for the user ("JPEG 画像の生成に失敗しました").
  std::function<void(const std::string& message)> show;
  // The panel's variant is in its slot (buttons enabled), or the panel stays empty (disabled).
  std::function<void(int panel, bool enabled)> panelDone;
};

class TVariantSet {
 public:
  TVariantSet() = default;
  ~TVariantSet();
  TVariantSet(const TVariantSet&) = delete;
  TVariantSet& operator=(const TVariantSet&) = delete;

  // The made variant of a tag, or nullptr (also for a tag outside the slots).
  const TrecPicture* Variant(int tag) const;
  bool Made(int tag) const { return Variant(tag) != nullptr; }
  // The quality figure of a made variant, or nullptr while it is not made.
  const TPsnr* Quality(int tag) const;
  // The slot's picture and figure go.
  void Discard(int tag);

  // Makes the missing variants of the run's panels on the shared task runner; every panel is handed
  // to panelDone as its variant is ready, a panel already made at once. A variant that fails or is
  // cancelled leaves its panel empty and sets stop, while the variants made before it or beside it
  // stay; one after the other, no later variant is made.
  void MakeMissing(const TMakeRun& run, bool& stop);

 private:
  // The picture (taken over and zeroed) into the slot, the slot's earlier picture freed.
  void Put(int tag, TrecPicture& picture);

  std::array<TrecPicture, kVariantSlots> pictures_{};
  std::array<std::optional<TPsnr>, kVariantSlots> quality_;
};
