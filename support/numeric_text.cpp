/*
 * Converts floating-point values to integers, rounds them to decimal digits and axis steps, and
 * reads hexadecimal numbers, paths and delimited tokens from text. Both rounding functions to
 * int64_t end in SaturatedInt, while RoundToDigits and NiceStep split a value into mantissa and
 * power of ten with DecimalExponent and ScaleByPow10. No state is kept here: a caller walking
 * through a text holds the position, which NextToken and NextIntToken advance.
 */
#include "support/numeric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/hex_digit.h"

namespace {

int64_t SaturatedInt(double x) {
  if (std::isnan(x)) return 0;
  // A double holds 2^63 but not 2^63 - 1, so the upper test needs >=; -2^63 itself fits and may
  // reach the cast, which is undefined for values out of range.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (x >= kLimit) return std::numeric_limits<int64_t>::max();
  if (x < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// x * 10^k with one rounding: powers of ten with k >= 0 are exact up to 10^22, so a negative k
// divides by 10^-k instead of multiplying by an inexact 10^k.
double ScaleByPow10(double x, int k) {
  return k >= 0 ? x * std::pow(10.0, k) : x / std::pow(10.0, -k);
}

int DecimalExponent(double x) { return static_cast<int>(std::floor(std::log10(std::fabs(x)))); }

// Bytes of the character that starts with `lead`, by the UTF-8 lead byte (1 for anything else).
int Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int64_t RoundUp(double x) {
  double whole = std::trunc(x);
  return SaturatedInt(x - whole > 0 ? whole + 1 : whole);
}

int64_t RoundHalfAway(double x) { return SaturatedInt(x >= 0 ? x + 0.5 : x - 0.5); }

double RoundToDigits(int digits, double x) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  // For x = 1234 and digits = 2 the exponent is 3 and k is 2: 12.34 rounds to 12 and is scaled
  // back to 1200.
  int k = DecimalExponent(x) - digits + 1;
  return ScaleByPow10(static_cast<double>(RoundHalfAway(ScaleByPow10(x, -k))), k);
}

double NiceStep(bool bFine, double x) {
  if (!(x > 0) || !std::isfinite(x)) return 0;
  // For x = 0.04, e is -2 and m is 4, so the fine step is 5 / 100 = 0.05.
  int e = DecimalExponent(x);
  double m = ScaleByPow10(x, -e);
  double step;
  if (bFine)
    step = m < 1.5 ? 1 : m < 3 ? 2 : m < 7 ? 5 : 10;
  else
    step = m <= 2 ? 2 : m <= 5 ? 5 : 10;
  return ScaleByPow10(step, e);
}

void NiceRange(double a, double b, double& lo, double& hi, double& step) {
  // For a = 97 and b = 3 this is NiceStep of 18.8, so the step is 20 and the axis runs from 0 to
  // 100.
  step = NiceStep(true, std::fabs(a - b) / 5);
  if (step == 0) {
    lo = b;
    hi = a;
    return;
  }
  lo = std::floor(b / step) * step;
  hi = std::ceil(a / step) * step;
}

uint32_t SwapRB(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

uint32_t HexToInt(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    value = value * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
  }
  return value;
}

uint32_t HexToIntDef(std::string_view text, uint32_t fallback) {
  if (text.empty()) return fallback;
  uint64_t value = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0) return fallback;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is, and
    // leading zeros do no harm.
    if (value > 0xFFFFFFFFu) return fallback;
  }
  return static_cast<uint32_t>(value);
}

void IncludeDelimiter(std::string& path) {
  if (path.empty() || path.back() != '/') path += '/';
}

void ExcludeDelimiter(const std::string& path, std::string& result) {
  result = path;
  if (!result.empty() && result.back() == '/') result.pop_back();
}

void NextToken(std::string_view text, int& position, char delimiter, std::string& token,
               const std::string& fallback) {
  size_t start = position < 1 ? 0 : static_cast<size_t>(position) - 1;
  size_t i = start;
  while (i < text.size() && text[i] != delimiter) {
    int length = Utf8Length(static_cast<unsigned char>(text[i]));
    ++i;
    // Stops at the first byte that is no continuation, so a cut-off sequence does not swallow a
    // delimiter after it.
    while (--length > 0 && i < text.size() && IsContinuation(static_cast<unsigned char>(text[i])))
      ++i;
  }
  token = start < text.size() ? std::string(text.substr(start, i - start)) : std::string();
  // i counts from 0 and position from 1, hence + 2 to step over the delimiter. In "a,b" position
  // goes 1, 3, 4 and then stays at 4.
  size_t next = i < text.size() ? i + 2 : std::max(i, text.size()) + 1;
  position = next > static_cast<size_t>(std::numeric_limits<int>::max())
                 ? std::numeric_limits<int>::max()
                 : static_cast<int>(next);
  if (token.empty()) token = fallback;
}

int32_t NextIntToken(std::string_view text, int& position, char delimiter, int32_t fallback) {
  std::string token;
  NextToken(text, position, delimiter, token, std::string());
  std::string_view digits = token;
  // from_chars takes a minus but no plus, so the plus is removed here; requiring a digit next
  // refuses "+-5".
  bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  if (digits.empty() || (plus && !(digits.front() >= '0' && digits.front() <= '9'))) return fallback;
  int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return fallback;
  return value;
}
