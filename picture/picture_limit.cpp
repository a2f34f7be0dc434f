/*
 * Decides whether a picture of a given size may be read, and words the refusal. The pixel limit is
 * shared by all threads, while the admission and the last refusal belong to one thread. A size is
 * tested against the limit first and then by the admission, if one is set; the message functions
 * must therefore run on the thread that was refused, before its next refusal.
 */
#include "picture/picture_limit.h"

#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

std::atomic<uint64_t> gMaxPixels{kDefaultMaxPicturePixels};

// The last refusal: by the pixel limit, or by the admission when need is set.
struct TRefusal {
  uint64_t width = 0, height = 0, limit = 0;
  uint64_t need = 0, budget = 0;
};
thread_local TRefusal tLastRefusal;
thread_local TPictureAdmission* tAdmission = nullptr;

}  // namespace

uint64_t MaxPicturePixels() { return gMaxPixels.load(); }

void SetMaxPicturePixels(uint64_t pixels) { gMaxPixels.store(pixels ? pixels : kDefaultMaxPicturePixels); }

bool PictureSizeAllowed(uint64_t width, uint64_t height) {
  // Read once, so the limit tested is the one reported even if another thread changes it
  // meanwhile. With 400,000,000 and a width of 30,000, the quotient 13,333 is the greatest height
  // allowed.
  const uint64_t limit = MaxPicturePixels();
  // Written as a division so that no product of two large sizes can overflow.
  if (width != 0 && height > limit / width) {
    // Leaves need at 0, which clears an earlier admission refusal and selects the pixel-limit
    // wording.
    tLastRefusal = {width, height, limit};
    return false;
  }
  uint64_t need = 0, budget = 0;
  // The product cannot overflow here, as the test above bounded it by the limit.
  if (!tAdmission || tAdmission->Admit(width * height, need, budget)) return true;
  tLastRefusal = {width, height, limit, need, budget};
  return false;
}

// Scopes nest: each restores the admission it replaced, so they must end in reverse order on the
// thread that made them.
TPictureAdmissionScope::TPictureAdmissionScope(TPictureAdmission* admission) : previous_(tAdmission) {
  tAdmission = admission;
}

TPictureAdmissionScope::~TPictureAdmissionScope() { tAdmission = previous_; }

std::string MemorySizeText(uint64_t bytes) {
  constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // Stops at TB, so larger values stay in that unit; 1536 bytes become 1.5 and print as "1.5 KB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit > 0 && value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

std::string PictureTooLargeText() {
  const TRefusal& r = tLastRefusal;
  if (r.need)
    return "picture too large for the memory budget: " + std::to_string(r.width) + " x " + std::to_string(r.height) +
           " pixels need about " + MemorySizeText(r.need) + ", more than the budget of " + MemorySizeText(r.budget);
  return "picture too large: " + std::to_string(r.width) + " x " + std::to_string(r.height) +
         " pixels, more than the limit of " + std::to_string(r.limit) + " pixels";
}

std::string PictureTooLargeTextJapanese() {
  const TRefusal& r = tLastRefusal;
  if (r.need)
    return "メモリが足りません: " + std::to_string(r.width) + " x " + std::to_string(r.height) + " 画素の画像には約 " +
           MemorySizeText(r.need) + " が必要で、上限の " + MemorySizeText(r.budget) + " を超えます";
  return "画像が大きすぎます: " + std::to_string(r.width) + " x " + std::to_string(r.height) + " 画素で、上限の " +
         std::to_string(r.limit) + " 画素を超えます";
}

void CheckPictureSize(uint64_t width, uint64_t height) {
  if (!PictureSizeAllowed(width, height)) throw EPictureTooLarge(PictureTooLargeText());
}
