/*
 * Checks the numbering that identifies output variants and the words users may type for them. Tags
 * 1 to 8 are palettes of 2 to 256 colours, 9 is full colour and 10 to 13 are patterns. JPEG starts
 * at 20, WebP at 40 and AVIF at 60, each running from 10 % to 100 % in steps of 5, with lossless
 * WebP at 59. The two parsers divide the words between them: one yields tags, the other free
 * colour counts.
 */
#include "engine/variant_catalog.h"

#include <gtest/gtest.h>

TEST(VariantCatalog, LabelsKindsAndQualities) {
  struct Case { int tag; TVariantKind kind; const char* label; const char* condition; };
  const Case cases[] = {
      {0, TVariantKind::Unused, "", ""},
      {1, TVariantKind::Palette, "2色", "2色"},
      {8, TVariantKind::Palette, "256色", "256色"},
      {9, TVariantKind::FullColour, "1600万色", "1600万色"},
      {10, TVariantKind::Pattern, "パターン１", "パターン１"},
      {13, TVariantKind::Pattern, "パターン４", "パターン４"},
      {14, TVariantKind::Unused, "", ""},
      {19, TVariantKind::Unused, "", ""},
      {20, TVariantKind::Jpeg, "JPEG:10%", "JPEG 10%"},
      {34, TVariantKind::Jpeg, "JPEG:80%", "JPEG 80%"},
      {38, TVariantKind::Jpeg, "JPEG:100%", "JPEG 100%"},
      {39, TVariantKind::Unused, "", ""},
      {40, TVariantKind::Webp, "WebP:10%", "WebP 10%"},
      {48, TVariantKind::Webp, "WebP:50%", "WebP 50%"},
      {58, TVariantKind::Webp, "WebP:100%", "WebP 100%"},
      {59, TVariantKind::WebpLossless, "WebP:ロスレス", "WebP ロスレス"},
      {60, TVariantKind::Avif, "AVIF:10%", "AVIF 10%"},
      {68, TVariantKind::Avif, "AVIF:50%", "AVIF 50%"},
      {78, TVariantKind::Avif, "AVIF:100%", "AVIF 100%"},
      {79, TVariantKind::Unused, "", ""},
      {80, TVariantKind::Unused, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariantKind(c.tag), c.kind) << c.tag;
    EXPECT_EQ(PanelLabel(c.tag), c.label) << c.tag;
    EXPECT_EQ(ConditionKindText(c.tag), c.condition) << c.tag;
  }
  // Quality is 10 plus 5 per tag after the first: 10 + 15 * 5 = 85. A palette tag is the power of
  // two, so 7 gives 128.
  EXPECT_EQ(JpegQuality(35), 85);
  EXPECT_EQ(PaletteColours(7), 128);
  EXPECT_EQ(SelectableTags().front(), 1);
  // The list skips patterns and gaps: nine palette and full-colour tags fill indices 0 to 8, 19
  // JPEG tags 9 to 27, and 20 WebP tags 28 to 47.
  EXPECT_EQ(SelectableTags()[9], 20);
  EXPECT_FALSE(IsSelectableTag(10));
  EXPECT_EQ(SelectableTags()[28], 40);
  EXPECT_EQ(SelectableTags()[47], 59);
  EXPECT_EQ(SelectableTags().back(), 78);
}

// The format a variant's file always has and the quality it compresses at.
TEST(VariantCatalog, FixedFormatsAndQualities) {
  // Palette and full-colour variants have no fixed format. Lossless WebP has a format but no
  // quality.
  struct Case { int tag; std::optional<TFileFormat> format; std::optional<int> quality; };
  const Case cases[] = {
      {4, std::nullopt, std::nullopt},          {9, std::nullopt, std::nullopt},
      {20, TFileFormat::Jpeg, 10},               {38, TFileFormat::Jpeg, 100},
      {39, std::nullopt, std::nullopt},          {40, TFileFormat::Webp, 10},
      {53, TFileFormat::Webp, 75},               {59, TFileFormat::Webp, std::nullopt},
      {60, TFileFormat::Avif, 10},               {73, TFileFormat::Avif, 75},
      {79, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariantFileFormat(c.tag), c.format) << c.tag;
    EXPECT_EQ(CodecQuality(c.tag), c.quality) << c.tag;
  }
}

TEST(VariantCatalog, ParsesUserWords) {
  // A bare number is tried as a colour count first, so "2" is tag 1 and "16" is tag 4, and then as
  // a tag, as with "26". Bare WebP and AVIF tags such as "59" are refused; they need the "t"
  // prefix. Pattern tags are refused even with it.
  struct Case { const char* word; int tag; };
  const Case cases[] = {
      {"16", 4}, {"16色", 4}, {"2", 1}, {"256", 8}, {"16M", 9}, {"16m", 9}, {"1600万色", 9},
      {"jpeg80", 34}, {"JPEG:80%", 34}, {"JPEG 100%", 38}, {"jpeg10", 20}, {"t34", 34}, {"26", 26},
      {"9", 9}, {"5", 5}, {"t4", 4},
      {"jpeg82", 0}, {"jpeg105", 0}, {"jpeg5", 0}, {"12", 0}, {"15色", 0}, {"t10", 0}, {"", 0}, {"abc", 0},
      {"39", 0}, {"-4", 0},
      {"webp80", 54}, {"WebP:80%", 54}, {"WEBP 100%", 58}, {"webp10", 40}, {"webp-lossless", 59},
      {"WebP:ロスレス", 59}, {"WebP ロスレス", 59}, {"webp lossless", 59}, {"avif50", 68}, {"AVIF:10%", 60},
      {"avif 100%", 78}, {"t59", 59}, {"t78", 78},
      {"webp82", 0}, {"webp", 0}, {"avif5", 0}, {"avif-lossless", 0}, {"jpeg-lossless", 0}, {"t79", 0},
      {"40", 0}, {"59", 0}, {"t39", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVariantTag(c.word).value_or(0), c.tag) << c.word;
}

// Colour counts that no tag names: any "N色", and plain numbers that are neither powers of two nor
// selectable tags; the words a tag takes are no such count.
TEST(VariantCatalog, ParsesColourCountsNoTagNames) {
  // No word in both tables is accepted by both parsers. "26" names a JPEG tag and so is no count,
  // while "26色" is 26 colours; "40" is a count because only "t40" could mean the tag.
  struct Case { const char* word; int colours; };
  const Case cases[] = {
      {"100", 100}, {"100色", 100}, {"12", 12}, {"15色", 15}, {"26色", 26}, {"5色", 5}, {"255", 255},
      {"3色", 3}, {"16", 0}, {"16色", 0}, {"26", 0}, {"5", 0}, {"1色", 0}, {"257", 0}, {"0", 0}, {"jpeg80", 0},
      {"16M", 0}, {"t34", 0}, {"", 0}, {"x色", 0}, {"40", 40}, {"60", 60}, {"78", 78}, {"webp80", 0},
      {"avif50", 0}, {"t59", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColourCount(c.word).value_or(0), c.colours) << c.word;
}
