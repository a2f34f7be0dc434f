#include "engine/progress_host.h"

namespace {

// The phase of the first half of an item, per mode; none for one-part items.
const char* FirstHalf(TProgressRunMode mode) {
  switch (mode) {
    case TProgressRunMode::ColourGeneration: return "パレット作成中";
    case TProgressRunMode::JpegVariants: return "JPEG 圧縮中";
    default: return nullptr;
  }
}

}  // namespace

int VariantTaskPosition(int percent, const std::string& phase) {
  if (phase == "WebP 圧縮中" || phase == "AVIF 圧縮中") return percent;
  const bool jpeg = phase == "JPEG 圧縮中" || phase == "JPEG 展開中";
  return PositionWithinItem(jpeg ? TProgressRunMode::JpegVariants : TProgressRunMode::ColourGeneration, percent, phase);
}

int PositionWithinItem(TProgressRunMode mode, int percent, const std::string& phase) {
  const char* first = FirstHalf(mode);
  if (!first) return percent;
  return phase == first ? percent / 2 : percent / 2 + 50;
}
