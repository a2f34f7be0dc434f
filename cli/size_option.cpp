/*
 * Turns the parsed size and quality options into a size setting or an error text. ReadSizeOptions
 * first resets the setting, so absent options leave its defaults, then reads the size through
 * ReadSizeSpec, ReadExtent and ReadScaled and both qualities through ReadQuality. The first value
 * that cannot be read ends the work, perhaps with the setting half filled, so use it only after
 * true.
 */
#include "cli/size_option.h"

#include <cstdint>

#include "cli/texts.h"

namespace {

// A positive decimal with at most `decimals` digits after a point, scaled by 10^decimals; false
// when malformed, zero or beyond 32 bits.
bool ReadScaled(const std::string& text, int decimals, int32_t& value) {
  int64_t v = 0;
  // −1 until a point is seen, then the number of digits behind it.
  int after = -1;
  for (char c : text) {
    if (c == '.' && after < 0 && decimals > 0) {
      after = 0;
      continue;
    }
    if (c < '0' || c > '9' || after == decimals) return false;
    v = v * 10 + (c - '0');
    if (after >= 0) ++after;
    // Checking after each digit keeps v far from the 64-bit limit, however long the text is.
    if (v > INT32_MAX) return false;
  }
  if (text.empty() || after == 0) return false;
  // Missing decimals are filled with zeros: with two decimals "12.5" arrives as 125 and becomes
  // 1250, and "100" becomes 10000.
  for (int i = after < 0 ? 0 : after; i < decimals; ++i) v *= 10;
  if (v <= 0 || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// "P%" → percent · 100; "N" → pixels.
bool ReadExtent(const std::string& text, bool percent, int32_t& value) {
  if (!percent) return ReadScaled(text, 0, value);
  return text.size() > 1 && text.back() == '%' && ReadScaled(text.substr(0, text.size() - 1), 2, value);
}

bool ReadSizeSpec(const std::string& spec, TSizeSetting& size) {
  // The last character fixes the unit for both axes, so "50%x40" and "50x40%" both fail in
  // ReadExtent.
  const bool percent = !spec.empty() && spec.back() == '%';
  const size_t x = spec.find('x');
  if (x == std::string::npos) {
    if (!percent || !ReadExtent(spec, true, size.Width)) return false;
    size.Height = size.Width;
  } else if (!ReadExtent(spec.substr(0, x), percent, size.Width) ||
             !ReadExtent(spec.substr(x + 1), percent, size.Height)) {
    return false;
  }
  size.Unit = percent ? 0 : 1;
  return true;
}

struct TQualityName {
  const char* name;
  uint8_t value;
};
constexpr TQualityName kReduceQualities[] = {{"low", 0}, {"high", 1}};
constexpr TQualityName kExpandQualities[] = {{"low", 0}, {"middle", 1}, {"high", 2}};

template <size_t N>
bool ReadQuality(const TCliParsed& parsed, const char* option, const TQualityName (&names)[N], uint8_t& value,
                 std::string& error) {
  auto it = parsed.options.find(option);
  if (it == parsed.options.end()) return true;
  for (const TQualityName& q : names)
    if (it->second == q.name) {
      value = q.value;
      return true;
    }
  error = Say(TCliText::InvalidOption, {option, it->second});
  return false;
}

}  // namespace

bool ReadSizeOptions(const TCliParsed& parsed, TSizeSetting& size, std::string& error) {
  size = TSizeSetting{};
  auto spec = parsed.options.find("size");
  if (spec != parsed.options.end() && !ReadSizeSpec(spec->second, size)) {
    error = Say(TCliText::InvalidSize, {spec->second});
    return false;
  }
  return ReadQuality(parsed, "reduce-quality", kReduceQualities, size.ReduceQuality, error) &&
         ReadQuality(parsed, "expand-quality", kExpandQualities, size.ExpandQuality, error);
}
