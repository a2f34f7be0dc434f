/*
 * Checks numeric and text helpers against tables of inputs and expected results. The numeric tests
 * cover rounding, significant digits, step sizes and hex parsing; the text tests cover path
 * delimiters and a tokenizer that takes a one-based byte position and moves it on with each call.
 * The tests share no state.
 */
#include "support/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumericTest, Rounding) {
  struct Case {
    double x;
    int64_t up, halfAway;
  } cases[] = {
      {0, 0, 0},     {2.0, 2, 2},   {2.1, 3, 2},  {2.5, 3, 3},   {-2.5, -2, -3},
      {-2.4, -2, -2}, {-0.5, 0, -1}, {0.49, 1, 0}, {-7.9, -7, -8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundUp(c.x), c.up) << c.x;
    EXPECT_EQ(RoundHalfAway(c.x), c.halfAway) << c.x;
  }
  // NaN becomes 0, and values beyond int64_t stop at the nearest limit.
  EXPECT_EQ(RoundHalfAway(std::nan("")), 0);
  EXPECT_EQ(RoundUp(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundHalfAway(-1e300), std::numeric_limits<int64_t>::min());
}

// Counts significant digits, not decimals: 0.0123 to two gives 0.012. A carry may add a place, as
// 99.96 to three gives 100.
TEST(NumericTest, RoundToDigits) {
  struct Case {
    int digits;
    double x, expected;
  } cases[] = {
      {2, 1234.5, 1200}, {2, 0, 0},        {3, 1234.5, 1230}, {1, 150, 200},  {1, -150, -200},
      {2, 0.0123, 0.012}, {2, 0.0125, 0.013}, {3, 99.96, 100}, {4, 1234.5, 1235}, {2, 1, 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.x), c.expected) << c.x;
}

TEST(NumericTest, NiceStepAndRange) {
  struct Case {
    bool fine;
    double x, expected;
  } cases[] = {
      {true, 0.04, 0.05}, {true, 1, 1},   {true, 1.49, 1}, {true, 1.5, 2},   {true, 2.99, 2},
      {true, 3, 5},       {true, 0.3, 0.5}, {true, 6.9, 5}, {true, 7, 10},    {true, 51, 50},
      {false, 2, 2},      {false, 2.01, 5}, {false, 5, 5}, {false, 5.1, 10}, {false, 0.2, 0.2},
      {false, 1, 2},      {true, 0, 0},   {true, -3, 0},
  };
  // The fine step changes at 1.5, 3 and 7, so 6.9 gives 5 and 7 gives 10. The other takes the
  // first of 2, 5 and 10 that is large enough: 2.01 gives 5.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NiceStep(c.fine, c.x), c.expected) << c.x;

  double lo, hi, step;
  // The larger end comes first. A fifth of the span picks the step, then the ends move outward to
  // its multiples: 255 / 50 is 5.1, so hi is 6 * 50.
  NiceRange(255, 0, lo, hi, step);  // 51 -> step 50
  EXPECT_DOUBLE_EQ(step, 50);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 300);
  NiceRange(9.3, -1.2, lo, hi, step);  // 2.1 -> step 2
  EXPECT_DOUBLE_EQ(step, 2);
  EXPECT_DOUBLE_EQ(lo, -2);
  EXPECT_DOUBLE_EQ(hi, 10);
  NiceRange(4, 4, lo, hi, step);
  EXPECT_EQ(step, 0);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 4);
}

TEST(NumericTest, SwapRBAndHex) {
  EXPECT_EQ(SwapRB(0x00112233u), 0x00332211u);
  // The top byte is cleared, not kept.
  EXPECT_EQ(SwapRB(0xFF0000FFu), 0x00FF0000u);
  struct Case {
    const char* text;
    uint32_t lenient, strict;
  } cases[] = {
      {"FF8000", 0xFF8000, 0xFF8000}, {"ff", 0xFF, 0xFF},       {"", 0, 7},
      {"1G", 0x10, 7},                {"#12", 0x012, 7},        {"FFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
      {"123456789", 0x23456789, 7},   {"0000000001", 1, 1},
  };
  // The lenient reader counts a bad character as digit 0 and lets surplus high digits fall off;
  // the strict one returns its default.
  for (const Case& c : cases) {
    EXPECT_EQ(HexToInt(c.text), c.lenient) << c.text;
    EXPECT_EQ(HexToIntDef(c.text, 7), c.strict) << c.text;
  }
}

TEST(TextTest, Delimiters) {
  const std::pair<std::string, std::string> include[] = {
      {"/home/a", "/home/a/"}, {"/home/a/", "/home/a/"}, {"", "/"}};
  for (auto [path, expected] : include) {
    IncludeDelimiter(path);
    EXPECT_EQ(path, expected);
  }
  const std::pair<std::string, std::string> exclude[] = {
      {"/home/a/", "/home/a"}, {"/home/a", "/home/a"}, {"a//", "a/"}, {"", ""}};
  for (const auto& [path, expected] : exclude) {
    std::string result = "stale";
    ExcludeDelimiter(path, result);
    EXPECT_EQ(result, expected);
  }
}

TEST(TextTest, NextTokenWalksFields) {
  const std::string text = "10,,日本,x";
  int position = 1;
  std::string token;
  const std::pair<std::string, int> steps[] = {
      {"10", 4}, {"def", 5}, {"日本", 12}, {"x", 13}, {"def", 13}};
  // The commas are bytes 3, 4 and 11, since each kanji takes three bytes. At the end the position
  // stays at length + 1, which is 13.
  for (const auto& [expected, next] : steps) {
    NextToken(text, position, ',', token, "def");
    EXPECT_EQ(token, expected);
    EXPECT_EQ(position, next);
  }
  position = -3;
  NextToken(text, position, ',', token, "");
  EXPECT_EQ(token, "10");
}

TEST(TextTest, NextTokenNeverSplitsUtf8) {
  // A delimiter byte that a truncated sequence would swallow still ends the token, and a stray
  // continuation byte counts as one character.
  const std::string text = "\xE6\x97,\x80" "a,\xE6";
  int position = 1;
  std::string token;
  NextToken(text, position, ',', token, "");
  EXPECT_EQ(token, "\xE6\x97");
  NextToken(text, position, ',', token, "");
  // The literal is split because "a" is a hex digit and would extend the escape.
  EXPECT_EQ(token, "\x80" "a");
  NextToken(text, position, ',', token, "");
  EXPECT_EQ(token, "\xE6");
  EXPECT_EQ(position, 8);
}

TEST(TextTest, NextIntToken) {
  const std::string text = "12,-3,+4,x,,99999999999,+-1,7 ,2147483647";
  const int32_t expected[] = {12, -3, 4, -1, -1, -1, -1, -1, 2147483647, -1};
  int position = 1;
  // Nine fields, ten reads: the last is past the end. An overflow or a trailing space gives the
  // default, not part of the number.
  for (int32_t value : expected) EXPECT_EQ(NextIntToken(text, position, ',', -1), value);
}

}  // namespace
