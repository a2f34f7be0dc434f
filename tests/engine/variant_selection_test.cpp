#include "engine/variant_selection.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Labels(const TPanelAssignment& a) {
  std::vector<std::string> labels;
  for (int tag : a.tags) labels.push_back(PanelLabel(tag));
  return labels;
}

}  // namespace

TEST(VariantSelection, DefaultStringGivesTheDefaultPanels) {
  TVariantSelection s = TVariantSelection::FromString(kDefaultSelectionString);
  EXPECT_FALSE(s.dither);
  EXPECT_FALSE(s.progressive);
  EXPECT_EQ(Labels(AssignPanels(s)), (std::vector<std::string>{"16色", "32色", "64色", "128色", "JPEG:80%",
                                                                "JPEG:85%", "JPEG:90%", "JPEG:95%"}));
  EXPECT_EQ(s.ToString(), kDefaultSelectionString);
  EXPECT_EQ(TVariantSelection().ToString(), kDefaultSelectionString);
  EXPECT_EQ(s.ConditionTag(), 4);
}

TEST(VariantSelection, PositionsMapToTagsAndOptions) {
  // Positions 1, 2, 28, 29, 30 and 27: diffusion, progressive, tags 1, 2, 9 and 38.
  std::string text(30, '0');
  text[0] = text[1] = text[27] = text[28] = text[29] = text[26] = '1';
  TVariantSelection s = TVariantSelection::FromString(text);
  EXPECT_TRUE(s.dither);
  EXPECT_TRUE(s.progressive);
  EXPECT_EQ(s.CheckedTags(), (std::vector<int>{1, 2, 9, 38}));
  EXPECT_EQ(s.ToString(), text);
}

// The WebP and AVIF tags follow the older 30 positions: a string of an older version reads as before
// and is written back as it was; one that checks a WebP or AVIF tag is written up to that position;
// positions of a newer version beyond ours are ignored.
TEST(VariantSelection, WebpAndAvifPositionsFollowTheOlderThirty) {
  const std::string older = "010000000000000000000000010011";  // progressive, JPEG 95 %, 2 colours, 16M
  TVariantSelection old = TVariantSelection::FromString(older);
  EXPECT_EQ(old.CheckedTags(), (std::vector<int>{2, 9, 37}));
  EXPECT_EQ(old.ToString(), older);

  std::string text(69, '0');
  text[4] = text[30] = text[49] = text[50] = text[68] = '1';  // tags 5, 40, 59, 60 and 78
  TVariantSelection s = TVariantSelection::FromString(text);
  EXPECT_EQ(s.CheckedTags(), (std::vector<int>{5, 40, 59, 60, 78}));
  EXPECT_EQ(s.ToString(), text);
  EXPECT_EQ(s.ConditionTag(), 5);

  TVariantSelection webp = TVariantSelection::FromString(std::string(30, '0') + "0000000001");  // WebP 55 %
  EXPECT_EQ(webp.CheckedTags(), std::vector<int>{49});
  EXPECT_EQ(webp.ToString(), std::string(30, '0') + "0000000001");
  EXPECT_EQ(AssignPanels(webp).tags, std::vector<int>{49});  // no pattern mode

  TVariantSelection newer = TVariantSelection::FromString(text + "1111");
  EXPECT_EQ(newer.CheckedTags(), s.CheckedTags());
  EXPECT_EQ(newer.ToString(), text);
}

TEST(VariantSelection, ShortAndOddStringsReadAsNotChecked) {
  // Ten characters: positions 11..30 are not checked; "x" is not "1".
  TVariantSelection s = TVariantSelection::FromString("1x00010001");
  EXPECT_TRUE(s.dither);
  EXPECT_FALSE(s.progressive);
  EXPECT_EQ(s.CheckedTags(), (std::vector<int>{6, 21}));
  EXPECT_EQ(s.ToString(), "100001000100000000000000000000");
}

TEST(VariantSelection, StoredStringsOutsideOneToEightAreMadeSound) {
  // None selected: the default eight, the options as stored.
  TVariantSelection none = TVariantSelection::FromString("11");
  EXPECT_TRUE(none.dither);
  EXPECT_EQ(none.CheckedTags(), TVariantSelection().CheckedTags());
  // All 28 selected: the first eight in panel order.
  TVariantSelection all = TVariantSelection::FromString(std::string(30, '1'));
  EXPECT_EQ(all.CheckedTags(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(VariantSelection, ToggleKeepsOneToEight) {
  TVariantSelection s;
  const std::string before = s.ToString();
  EXPECT_EQ(s.Toggle(8), TToggleResult::RefusedFull);  // a ninth variant
  EXPECT_EQ(s.ToString(), before);
  EXPECT_EQ(s.Toggle(4), TToggleResult::Changed);
  EXPECT_EQ(s.Toggle(8), TToggleResult::Changed);
  EXPECT_TRUE(s.IsChecked(8));
  EXPECT_EQ(s.Toggle(10), TToggleResult::Unchanged);  // patterns cannot be selected

  TVariantSelection one = TVariantSelection::FromString("000000000000000000000000000001");
  EXPECT_EQ(one.Toggle(9), TToggleResult::Unchanged);  // the last one stays
  EXPECT_EQ(one.CheckedTags(), std::vector<int>{9});
}

TEST(VariantSelection, PatternModeForOnePaletteVariantAlone) {
  TVariantSelection only256 = TVariantSelection::FromString("00000001");
  TPanelAssignment a = AssignPanels(only256);
  EXPECT_TRUE(a.patternMode);
  EXPECT_EQ(a.patternSource, 8);
  EXPECT_EQ(Labels(a), (std::vector<std::string>{"パターン１", "パターン２", "パターン３", "パターン４"}));
  EXPECT_EQ(only256.ConditionTag(), 8);

  TPanelAssignment full = AssignPanels(TVariantSelection::FromString("000000000000000000000000000001"));
  EXPECT_FALSE(full.patternMode);
  EXPECT_EQ(Labels(full), std::vector<std::string>{"1600万色"});
  TPanelAssignment jpeg = AssignPanels(TVariantSelection::FromString("000000001"));
  EXPECT_FALSE(jpeg.patternMode);
  EXPECT_EQ(jpeg.tags, std::vector<int>{20});
}
