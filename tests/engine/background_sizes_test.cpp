#include "engine/background_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/variant_maker.h"

namespace {

// A 24-bit picture of noise, slow to compress.
TrecPicture Noise(int w, int h) {
  TrecPicture p{};
  RecPictureCreate(p, TPoint{}, w, h, 24, false);
  uint32_t state = 12345;
  for (size_t i = 0; i < RecPictureImageSize(p); ++i) {
    state = state * 1103515245u + 12345u;
    p.pBits[i] = static_cast<uint8_t>(state >> 24);
  }
  return p;
}

int32_t SizeOf(const TrecPicture& p, bool interlace) {
  bool cancel = false;
  return PngByteSize(p, -1, interlace, 0, {}, cancel);
}

// The (tag, size) pairs of the measured files, in tag order.
std::vector<std::pair<int, int32_t>> TagsAndSizes(const std::vector<TBackgroundSizes::TMeasured>& measured) {
  std::vector<std::pair<int, int32_t>> pairs;
  for (const auto& m : measured) pairs.emplace_back(m.tag, m.Size());
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

// Each size is the one measured in the foreground; a tag queued twice is measured once.
TEST(BackgroundSizes, MeasuresEachTagOnce) {
  TrecPicture a = Noise(64, 48), b = Noise(30, 20);
  TPictureGuard ga(a), gb(b);
  TBackgroundSizes sizes;
  sizes.Start({{1, &a, -1, false}, {2, &b, -1, true}}, 2);
  sizes.Start({{1, &a, -1, false}}, 2);
  sizes.Wait();
  EXPECT_EQ(TagsAndSizes(sizes.TakeFinished()),
            (std::vector<std::pair<int, int32_t>>{{1, SizeOf(a, false)}, {2, SizeOf(b, true)}}));
  EXPECT_TRUE(sizes.TakeFinished().empty());
  EXPECT_FALSE(sizes.Busy());
}

// A cancelled job, queued or running (interlaced ones too), gives no size, and once Cancel has
// returned its picture may go at once (the sanitizer build sees a late read).
TEST(BackgroundSizes, CancelledJobsLeaveNoSizeAndReadNoMore) {
  for (bool interlace : {false, true}) {
    TrecPicture big = Noise(1500, 1000), small = Noise(200, 100), kept = Noise(20, 10);
    TPictureGuard gk(kept);
    TBackgroundSizes sizes;
    sizes.Start({{5, &big, -1, interlace}, {6, &small, -1, interlace}, {7, &kept, -1, interlace}}, 1);
    sizes.Cancel(6);
    RecPictureFree(small);
    sizes.Cancel(5);
    RecPictureFree(big);
    sizes.Wait();
    EXPECT_EQ(TagsAndSizes(sizes.TakeFinished()), (std::vector<std::pair<int, int32_t>>{{7, SizeOf(kept, interlace)}}));
  }
}

// CancelAll stops everything; nothing measured before is handed out afterwards.
TEST(BackgroundSizes, CancelAllEndsEveryWorker) {
  TrecPicture a = Noise(800, 600), b = Noise(10, 10);
  TPictureGuard gb(b);
  TBackgroundSizes sizes;
  sizes.Start({{1, &b, -1, false}, {2, &a, -1, false}}, 0);
  sizes.CancelAll();
  RecPictureFree(a);
  EXPECT_FALSE(sizes.Busy());
  EXPECT_TRUE(sizes.TakeFinished().empty());
}
