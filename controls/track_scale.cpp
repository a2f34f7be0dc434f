/*
 * Does the arithmetic behind the track-bar field and its popup, holding no state beyond the
 * TTrackScale passed in. Count, ValueOf and PositionOf translate between values and slider
 * positions, with ScaleIndex serving the style that runs 1, 2, ..., 9, 10, 20. TrackMarks builds
 * on them to choose ticks and labels, and PlacePopup works in screen coordinates alone. The
 * logarithmic styles need a range above 0, and lineSize must not be 0 where it divides.
 */
#include "controls/track_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "support/numeric_text.h"
#include "platform/hex_digit.h"

// With step 5 and nudge 0.01, both 10 and 9.999 go to 15; without the nudge 9.999 would stop at
// 10.
double StepUp(double p, double nudge, double step) { return (std::floor((p + nudge) / step) + 1) * step; }

// With step 5 and back 0.01, 12 goes to 10, and 10 itself goes on to 5.
double StepDown(double p, double back, double step) { return std::floor((p - back) / step) * step; }

double WrapOrClamp(double p, double min, double max, bool wrap) {
  // Wrapping jumps to the opposite end and drops the excess: in 0 to 100, 107 becomes 0, not 7.
  if (wrap) {
    if (p > max) p = min;
    if (p < min) p = max;
    return p;
  }
  return p > max ? max : p < min ? min : p;
}

double SnapToScale(double x, double min, double max) {
  double m = std::fmax(std::fabs(max), std::fabs(min));
  if (m == 0) return 0;
  // For a magnitude of 200, log10 less 3 is about -0.7, floored to -1, so c is 0.1 and 33.3333
  // becomes 33.3. A magnitude of 0 has no logarithm, hence the return above.
  double c = std::pow(10.0, std::floor(std::log10(m) - 3));
  return c * static_cast<double>(RoundHalfAway(x / c));
}

std::string FormatGeneral(double value) {
  if (value == 0) return "0";  // also for -0
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string FormatHex(double value) {
  int64_t v = RoundHalfAway(value);
  char buffer[24];
  // A negative value is written as a minus and its magnitude, -26 as "-1A". Negating as unsigned
  // keeps the smallest int64_t defined.
  std::snprintf(buffer, sizeof buffer, v < 0 ? "-%llX" : "%llX",
                static_cast<unsigned long long>(v < 0 ? -static_cast<unsigned long long>(v) : v));
  return buffer;
}

bool ParseFieldText(const std::string& text, bool hex, double& value) {
  if (hex) {
    double v = 0;
    for (char c : text) v = v * 16 + std::max(0, HexDigitValue(c));
    value = v;
    return true;
  }
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  double v = 0;
  auto [ptr, ec] = std::from_chars(begin, end, v);
  // The whole trimmed text must be consumed, so "12 px" fails; from_chars also accepts "inf" and
  // "nan", which the last test rejects. On failure value keeps its old content.
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// 50 has the logarithm 1.699: the fraction gives 5 - 1 = 4 and the whole decade 9, so the index is
// 13. Values in between go to the nearest step, 24 to the index of 20.
int ScaleIndex(double v) {
  double l = std::log10(v);
  double whole = std::trunc(l);
  return static_cast<int>(RoundHalfAway(std::pow(10.0, l - whole) - 1) + 9 * static_cast<int64_t>(whole));
}

int TTrackScale::Count() const {
  switch (style) {
    // Both ends are positions, hence the + 1. In the etbvsExp1 case lineSize is measured in
    // decades: 1 to 1000 at 0.05 gives 61 positions.
    case etbvsNormal: return static_cast<int>(RoundHalfAway((high - low) / lineSize)) + 1;
    case etbvsExp1: return static_cast<int>(RoundHalfAway((std::log10(high) - std::log10(low)) / lineSize)) + 1;
    case etbvsExp2: return ScaleIndex(high) - ScaleIndex(low) + 1;
  }
  return 0;
}

double TTrackScale::ValueOf(int position) const {
  switch (style) {
    case etbvsNormal: {
      double w = position * lineSize + low;
      if (std::fabs(w) < lineSize / 2) return 0;
      // Values land on multiples of lineSize, not on offsets from low: low 1 and lineSize 5 give 5
      // at position 1, not 6.
      return RoundToDigits(3, static_cast<double>(RoundHalfAway(w / lineSize))) * lineSize;
    }
    case etbvsExp1: return std::pow(10.0, std::log10(low) + position * lineSize);
    case etbvsExp2: {
      // Reverses ScaleIndex: with low 10 (index 9), position 4 is index 13, so 10^1 × 5 = 50.
      int k = position + ScaleIndex(low);
      return std::pow(10.0, k / 9) * (k % 9 + 1);
    }
  }
  return 0;
}

int TTrackScale::PositionOf(double v) const {
  int64_t p = 0;
  switch (style) {
    case etbvsNormal: p = RoundHalfAway((v - low) / lineSize); break;
    case etbvsExp1: p = RoundHalfAway(std::log10(v / low) / lineSize); break;
    case etbvsExp2: p = ScaleIndex(v) - ScaleIndex(low); break;
  }
  // The clamp is done in 64 bits, before the narrowing to int.
  int64_t last = Count() - 1;
  return static_cast<int>(p < 0 ? 0 : p > last ? last : p);
}

// 101 positions get 2 pixels each, 202 in all. Above 256 positions, several share a pixel.
int UsableTrackLength(int count) { return count > 0 && count <= 256 ? count * (256 / count) : 256; }

namespace {

// Labels and ticks at round steps of a linear axis (values, or decades for the logarithmic style).
void LinearMarks(double low, double high, double lineSize, int n, int e, bool decades, TTrackMarks& marks) {
  double step = NiceStep(true, std::fabs(high - low) / 5);
  // Without a positive step the loop would not advance.
  if (step <= 0) return;
  // Starts at the first multiple above low and stops about half a step before high, as TrackMarks
  // labels both ends itself. For 0 to 100 with lineSize 1 and a step of 20, the marks are 20, 40,
  // 60 and 80.
  for (double r = std::floor(low / step) * step + step; r < high - step / 2 + lineSize; r += step) {
    int u = static_cast<int>(RoundHalfAway((r - low) / lineSize));
    marks.ticks.push_back(u);
    marks.labels.push_back({static_cast<int>(static_cast<int64_t>(e) * u / (n - 1)),
                            RoundToDigits(2, decades ? std::pow(10.0, r) : r)});
  }
}

// Every inner position gets a tick; labels go to the values 5 · 10^k and 10^k.
void ScaleMarks(const TTrackScale& scale, int n, int e, TTrackMarks& marks) {
  for (int i = 1; i <= n - 2; ++i) marks.ticks.push_back(i);
  double l = std::log10(scale.low);
  int d = static_cast<int>(RoundHalfAway(std::pow(10.0, l - std::trunc(l)) - 1));
  // d is low's leading digit less 1, and p the distance to the first 5 or decade at least two
  // positions away. From 40 (d = 3) the 50 is too close, so p = 6 leads to 100.
  int p = d <= 2 ? 4 - d : d <= 7 ? 9 - d : 13 - d;
  // After a start at a 5 the next label is a decade 5 positions on; after a decade, a 5 four on.
  int next = d >= 3 && d <= 7 ? 4 : 5;
  // From 10 to 1000 there are 19 positions, and p = 4, 9, 13 label 50, 100 and 500; the limit
  // keeps the last label three positions clear of the one at high.
  for (; p < n - 3; p += next, next = 9 - next)
    marks.labels.push_back({static_cast<int>(static_cast<int64_t>(e) * p / (n - 1)), scale.ValueOf(p)});
}

}  // namespace

TTrackMarks TrackMarks(const TTrackScale& scale, int e) {
  TTrackMarks marks;
  int n = scale.Count();
  // The helpers divide by n - 1, so they need at least two positions.
  if (n < 2) return marks;
  marks.labels.push_back({0, scale.low});
  switch (scale.style) {
    case etbvsNormal: LinearMarks(scale.low, scale.high, scale.lineSize, n, e, false, marks); break;
    case etbvsExp1:
      LinearMarks(std::log10(scale.low), std::log10(scale.high), scale.lineSize, n, e, true, marks);
      break;
    case etbvsExp2: ScaleMarks(scale, n, e, marks); break;
  }
  marks.labels.push_back({e, scale.high});
  return marks;
}

TPopupPlace PlacePopup(int32_t pointerX, int32_t thumbX, int32_t editBottom, int32_t editHeight, int32_t width,
                       int32_t height, const TRect& workArea) {
  TPopupPlace place{pointerX - thumbX, editBottom, 0};
  // The popup's bottom then meets the edit's top: edit bottom 700, edit height 20 and popup height
  // 50 give top 630.
  if (place.top + height > workArea.Bottom) place.top -= height + editHeight;
  if (place.left < workArea.Left) {
    place.pointerShift = workArea.Left - place.left;
  } else if (place.left + width > workArea.Right) {
    place.pointerShift = workArea.Right - width - place.left;
  }
  // Pointer 500 and thumb 120 give left 380; at width 300 and a right limit of 640 the shift is
  // -40, so left is 340 and the pointer belongs at 460, still over the thumb.
  place.left += place.pointerShift;
  return place;
}
