#include "engine/batch_condition.h"

#include <gtest/gtest.h>

#include "engine/batch_convert.h"
#include "engine/batch_plan.h"

TEST(BatchCondition, Texts) {
  EXPECT_EQ(ConditionSizeText({5000, 2550, 0, 1, 2}), "幅 = 50%\r\n高 = 26%");
  EXPECT_EQ(ConditionSizeText({640, 480, 1, 1, 2}), "幅 = 640ピクセル\r\n高 = 480ピクセル");
  EXPECT_EQ(ConditionScaleText({10000, 10000, 0, 1, 2}), "拡大画質 : 高\r\n縮小画質 : 高");
  EXPECT_EQ(ConditionScaleText({10000, 10000, 0, 0, 1}), "拡大画質 : 中\r\n縮小画質 : 低");
  EXPECT_EQ(ConditionOptionsText(false, false, false), "");
  EXPECT_EQ(ConditionOptionsText(true, false, true), "減色時に拡散(JPEG以外)\r\nプログレッシブ(JPEG のみ)");
  EXPECT_EQ(ConditionOptionsText(false, true, false), "インターレース(PNG, GIF のみ)");
  EXPECT_EQ(ConversionSampleText("s_", "_x"), "変換例: ImageA → s_ImageA_x");
}

TEST(BatchCondition, FormatsOfferedByTheCondition) {
  // Per batch kind: JPEG, PNG, BMP, GIF, WebP, AVIF.
  struct Case { int tag; std::array<bool, 6> offered; };
  const Case cases[] = {
      {34, {true, false, false, false, false, false}},  // JPEG 80 % only
      {9, {false, true, true, false, false, false}},    // 16M: PNG, BMP
      {4, {false, true, true, true, false, false}},
      {48, {false, false, false, false, true, false}},  // WebP 50 % only
      {59, {false, false, false, false, true, false}},  // lossless WebP only
      {68, {false, false, false, false, false, true}},  // AVIF 50 % only
  };
  for (const Case& c : cases) EXPECT_EQ(OfferedFormats(c.tag), c.offered) << c.tag;
  EXPECT_EQ(OfferedFormat(48, gkPng), gkWebp);
  EXPECT_EQ(OfferedFormat(78, gkJpeg), gkAvif);
  EXPECT_EQ(OfferedFormat(4, gkWebp), gkPng);
  EXPECT_EQ(OfferedFormat(59, gkWebp), gkWebp);
  EXPECT_EQ(OfferedFormat(34, gkPng), gkJpeg);
  EXPECT_EQ(OfferedFormat(4, gkJpeg), gkPng);
  EXPECT_EQ(OfferedFormat(9, gkGif), gkPng);
  EXPECT_EQ(OfferedFormat(4, gkGif), gkGif);
  EXPECT_EQ(OfferedFormat(4, 9), gkPng);
}

// An exact colour count: a power of two is its panel's own condition, any other count the palette
// tag above with the count kept; the kind text names the count.
TEST(BatchCondition, ExactColourCounts) {
  const struct { int colours, tag, kept; const char* text; } cases[] = {
      {2, 1, 0, "2色"}, {3, 2, 3, "3色"}, {16, 4, 0, "16色"}, {100, 7, 100, "100色"},
      {129, 8, 129, "129色"}, {255, 8, 255, "255色"}, {256, 8, 0, "256色"}};
  for (const auto& c : cases) {
    TBatchCondition condition;
    condition.Tag = 34;
    SetConditionColours(condition, c.colours);
    EXPECT_EQ(condition.Tag, c.tag) << c.colours;
    EXPECT_EQ(condition.Colours, c.kept) << c.colours;
    EXPECT_EQ(ConditionKindText(condition), c.text);
  }
  TBatchCondition jpeg;
  jpeg.Tag = 34;
  EXPECT_EQ(ConditionKindText(jpeg), "JPEG 80%");
}
