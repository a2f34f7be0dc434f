/*
 * Maps a run's mode and progress to bar position and label: WithinItem handles one item, then
 * ProgressViewFor scales that into the whole run.
 */
#include "window/progress_logic.h"

namespace {

constexpr const char* kGenerating = "画像生成中";

// The bar value within one item and the label text, by mode.
TProgressView WithinItem(uint8_t mode, int percent, const std::string& phase) {
  const auto runMode = static_cast<TProgressRunMode>(mode);
  const int position = PositionWithinItem(runMode, percent, phase);
  switch (runMode) {
    case TProgressRunMode::ColourGeneration:
    case TProgressRunMode::JpegVariants:
    case TProgressRunMode::ParallelVariants: return {position, kGenerating};
    case TProgressRunMode::PngSizes: return {position, "PNG サイズ計算中"};
    default: return {position, phase};
  }
}

}  // namespace

TProgressView ProgressViewFor(uint8_t mode, int32_t total, int32_t index, int percent, const std::string& phase) {
  TProgressView view = WithinItem(mode, percent, phase);
  // Finished items plus this item's share, both rounded down: index 1 of 4 at position 50 gives 25
  // + 12 = 37.
  if (total != 0) view.position = index * 100 / total + (view.position * 100 / total) / 100;
  return view;
}
