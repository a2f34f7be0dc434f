/*
 * Checks BmpGetUsedColorNum, which counts the distinct colours of a 24-bit picture and can also
 * list them. Pixels under a nonzero mask byte stay out of the list and together add one to the
 * result, however many there are. The hand-built cases state counts and lists directly, and the
 * last test compares random pictures with a std::set filled in the same bottom-up pixel order.
 * That order matters because counting ends at the 4096th colour, so it decides which colours are
 * listed.
 */
#include "picture/colour_count.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/user_error.h"

namespace {

struct TPicture24 {
  // Declared before guard, which is built from it; members are destroyed in reverse order, so rec
  // still exists when guard goes.
  TrecPicture rec;
  TPictureGuard guard{rec};
  TPicture24(int width, int height) {
    RecPictureCreate(rec, {}, width, height, 24, false);
    // Pixels a test never sets are therefore black and count as colour 0x000000.
    std::memset(rec.pBits, 0, RecPictureImageSize(rec));
  }
  // The first byte in memory becomes the highest of the list value: 0x11, 0x22, 0x33 is listed as
  // 0x112233.
  void Set(int x, int y, uint8_t b0, uint8_t b1, uint8_t b2) {
    uint8_t* p = BmpPixelAddress(rec.pBIHeader, rec.pBits, x, y);
    p[0] = b0;
    p[1] = b1;
    p[2] = b2;
  }
};

// Keeps the list's own order, so comparisons with it also check the ascending sort.
std::vector<TListItem> Contents(const TCustomListVex& list) {
  return std::vector<TListItem>(list.List(), list.List() + list.Count());
}

TEST(BmpGetUsedColorNum, OpaqueColoursSortedPlusTransparentFlag) {
  TPicture24 pic(4, 3);
  pic.Set(1, 0, 0x11, 0x22, 0x33);
  pic.Set(2, 0, 0x11, 0x22, 0x33);
  pic.Set(3, 2, 0x01, 0x00, 0x00);
  pic.Set(0, 1, 0xFF, 0xFF, 0xFF);
  pic.Set(0, 2, 0xAA, 0xAA, 0xAA);  // hidden by the mask
  // The mask is a wider bottom-up picture; the trimmed picture starts at its column 2, row 1.
  const int maskStride = 8, maskHeight = 5;
  std::vector<uint8_t> mask(size_t(maskStride) * maskHeight, 0);
  auto maskAt = [&](int x, int y) -> uint8_t& { return mask[size_t(maskHeight - 1 - y) * maskStride + x]; };
  maskAt(2 + 0, 1 + 2) = 255;
  // Hides picture pixel (3, 1), which is black; other black pixels stay visible, so 0x000000 is
  // still listed.
  maskAt(2 + 3, 1 + 1) = 1;
  const uint8_t* topLeft = &maskAt(2, 1);
  TListPtrVex list;
  // A leftover entry, which the call must discard.
  list.Add(77);
  // Four visible colours plus one for the two hidden pixels.
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, topLeft, maskStride, &list), 5);
  EXPECT_EQ(Contents(list), (std::vector<TListItem>{0x000000, 0x010000, 0x112233, 0xFFFFFF}));
  // Without a mask 0xAAAAAA becomes a fifth colour and nothing is added for transparency, so the
  // result is again 5.
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, nullptr, 0, &list), 5);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, nullptr, 0, nullptr), 5);
}

TEST(BmpGetUsedColorNum, ThreeColoursAndTransparencyGiveFour) {
  TPicture24 pic(3, 2);
  pic.Set(0, 0, 1, 2, 3);
  pic.Set(1, 0, 4, 5, 6);
  pic.Set(2, 0, 1, 2, 3);
  pic.Set(0, 1, 9, 9, 9);
  pic.Set(1, 1, 8, 8, 8);
  pic.Set(2, 1, 9, 9, 9);
  // The 7 hides (1, 1), the only pixel of colour 8, 8, 8; the fourth byte of each row is padding.
  std::vector<uint8_t> mask = {0, 7, 0, 0, 0, 0, 0, 0};  // bottom row first, stride 4
  TListPtrVex list;
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, mask.data() + 4, 4, &list), 4);
  EXPECT_EQ(Contents(list), (std::vector<TListItem>{0x010203, 0x040506, 0x090909}));
}

TEST(BmpGetUsedColorNum, StopsAtFourThousandNinetySix) {
  TPicture24 pic(100, 50);
  // 5000 distinct colours, more than the limit even with one pixel hidden.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) pic.Set(x, y, uint8_t(x), uint8_t(y), 0);
  std::vector<uint8_t> mask(100 * 50, 1);
  std::vector<uint8_t> opaque(100 * 50, 0);
  opaque[0] = 9;  // the first pixel visited is transparent; the stop does not add it
  TListPtrVex list;
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, opaque.data() + 49 * 100, 100, &list), 4096);
  EXPECT_EQ(list.Count(), 4096);
  EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, mask.data() + 49 * 100, 100, &list), 1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(BmpGetUsedColorNum, RefusesOtherDepths) {
  TrecPicture rec;
  TPictureGuard guard(rec);
  RecPictureCreate(rec, {}, 2, 2, 8, false);
  TListPtrVex list;
  list.Add(1);
  try {
    BmpGetUsedColorNum(rec.pBIHeader, rec.pBits, nullptr, 0, &list);
    FAIL();
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "BmpGetUsedColorNum: Ilegal BitCount");
  }
  // The list is emptied even though the call throws.
  EXPECT_EQ(list.Count(), 0);
}

// Random pictures against a plain set of the colours met in storage order.
TEST(BmpGetUsedColorNum, MatchesReferenceCount) {
  struct Case { int palette; int maskEvery; };
  uint32_t seed = 7;
  auto next = [&seed] {
    // The shift drops the low bits, which repeat with short periods in a generator modulo 2^32.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (Case c : {Case{300, 0}, Case{2000, 5}, Case{9000, 0}, Case{9000, 3}}) {
    const int w = 97, h = 83;
    TPicture24 pic(w, h);
    std::vector<uint32_t> palette(c.palette);
    for (uint32_t& colour : palette) colour = next() & 0xFFFFFF;
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    std::set<TListItem> seen;
    bool transparent = false, stopped = false;
    for (int row = 0; row < h; ++row) {  // storage order: bottom row first
      for (int x = 0; x < w; ++x) {
        uint32_t colour = palette[next() % palette.size()];
        pic.Set(x, h - 1 - row, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
        // With maskEvery 0 the && skips the modulo, which would otherwise divide by zero.
        bool hidden = c.maskEvery && next() % c.maskEvery == 0;
        mask[size_t(row) * w + x] = hidden ? 1 : 0;
        // Only the reference stops here; the remaining pixels and mask bytes are still filled in
        // for the tested call.
        if (stopped) continue;
        if (hidden) {
          transparent = true;
        } else {
          seen.insert(colour);
          stopped = seen.size() == 4096;
        }
      }
    }
    TListPtrVex list;
    // Once stopped, a transparent pixel met earlier adds nothing.
    int expected = stopped ? 4096 : int(seen.size()) + (transparent ? 1 : 0);
    EXPECT_EQ(BmpGetUsedColorNum(pic.rec.pBIHeader, pic.rec.pBits, mask.data() + size_t(h - 1) * w, w, &list),
              expected) << c.palette;
    EXPECT_EQ(Contents(list), std::vector<TListItem>(seen.begin(), seen.end())) << c.palette;
  }
}

}  // namespace
