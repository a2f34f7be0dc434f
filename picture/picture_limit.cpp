#include "picture/picture_limit.h"

#include <atomic>

namespace {

std::atomic<uint64_t> gMaxPixels{kDefaultMaxPicturePixels};

struct TRefusal {
  uint64_t width = 0, height = 0, limit = 0;
};
thread_local TRefusal tLastRefusal;

}  // namespace

uint64_t MaxPicturePixels() { return gMaxPixels.load(); }

void SetMaxPicturePixels(uint64_t pixels) { gMaxPixels.store(pixels ? pixels : kDefaultMaxPicturePixels); }

bool PictureSizeAllowed(uint64_t width, uint64_t height) {
  const uint64_t limit = MaxPicturePixels();
  // Written as a division so that no product of two large sizes can overflow.
  if (width == 0 || height <= limit / width) return true;
  tLastRefusal = {width, height, limit};
  return false;
}

std::string PictureTooLargeText() {
  const TRefusal& r = tLastRefusal;
  return "picture too large: " + std::to_string(r.width) + " x " + std::to_string(r.height) +
         " pixels, more than the limit of " + std::to_string(r.limit) + " pixels";
}

std::string PictureTooLargeTextJapanese() {
  const TRefusal& r = tLastRefusal;
  return "画像が大きすぎます: " + std::to_string(r.width) + " x " + std::to_string(r.height) + " 画素で、上限の " +
         std::to_string(r.limit) + " 画素を超えます";
}

void CheckPictureSize(uint64_t width, uint64_t height) {
  if (!PictureSizeAllowed(width, height)) throw EPictureTooLarge(PictureTooLargeText());
}
