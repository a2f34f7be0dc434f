// Small numeric and text routines shared by the controls, the settings and the picture code.
// Conversions from floating point to integers saturate: NaN gives 0, values beyond the range of
// int64_t give its nearest end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// trunc(x), plus 1 when x has a positive fraction.
int64_t RoundUp(double x);
// Halves rounded away from zero: trunc(x + 0.5) for x >= 0, trunc(x - 0.5) below.
int64_t RoundHalfAway(double x);
// x rounded half away from zero to `digits` significant decimal digits; 0 for x = 0.
double RoundToDigits(int digits, double x);
// A step of 1, 2, 5 or 10 times the power of ten of x: fine steps 1 (m < 1.5), 2 (m < 3),
// 5 (m < 7), else 10; coarse steps 2 (m <= 2), 5 (m <= 5), else 10, m being x's mantissa in 1..10.
// 0 when x is not a positive finite number.
double NiceStep(bool bFine, double x);
// Axis range for values between b (low) and a (high): step = NiceStep(true, |a - b| / 5),
// lo = floor(b / step) * step, hi = ceil(a / step) * step. A step of 0 (a = b) leaves lo = b, hi = a.
void NiceRange(double a, double b, double& lo, double& hi, double& step);
// Exchanges the red and blue bytes of a 24-bit colour; the result has no bits above 24.
uint32_t SwapRB(uint32_t colour);
// Hexadecimal digits (0-9, A-F, a-f) accumulated base 16 modulo 2^32; other characters count 0.
uint32_t HexToInt(std::string_view text);
// Like HexToInt, but `fallback` for an empty text, a character that is no hexadecimal digit, or a
// value beyond 32 bits.
uint32_t HexToIntDef(std::string_view text, uint32_t fallback);
// Adds a trailing "/" when missing.
void IncludeDelimiter(std::string& path);
// The path without one trailing "/" when it has one.
void ExcludeDelimiter(const std::string& path, std::string& result);
// Collects the characters from the 1-based `position` up to `delimiter`; a UTF-8 sequence is taken
// as one character and never split. Afterwards `position` is just past the delimiter, or one past
// the end of the text. An empty token gives `fallback`. A position below 1 counts as 1.
void NextToken(std::string_view text, int& position, char delimiter, std::string& token,
               const std::string& fallback);
// NextToken read as a decimal integer (optional sign, digits, within int32_t); `fallback` when the
// token is empty or not such a number.
int32_t NextIntToken(std::string_view text, int& position, char delimiter, int32_t fallback);
