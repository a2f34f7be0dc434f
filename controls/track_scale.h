// Numeric rules of the track-bar field, without widgets: stepping by a line or page, wrap or clamp,
// the snap to the field's scale, the text of a value, the mapping between popup positions and values
// in the three styles, the popup's ticks and labels, and the popup's place on the work area.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap_types.h"

enum TEditTrackBarVexStyle { etbvsNormal, etbvsExp1, etbvsExp2 };

// The next multiple of `step` above p; `nudge` keeps a p just below a multiple from stopping on it.
double StepUp(double p, double nudge, double step);
// The multiple of `step` at or below p − back.
double StepDown(double p, double back, double step);
// With wrap, a p above max becomes min and then a p below min becomes max; without, p is clamped.
double WrapOrClamp(double p, double min, double max, bool wrap);
// x rounded to a thousandth of the field's magnitude (the larger of |min| and |max|, floored to a
// power of ten), which removes the binary noise of repeated steps; 0 when both ends are 0.
double SnapToScale(double x, double min, double max);
// Up to 15 significant digits in the shortest form ("100", "0.5", "33.33").
std::string FormatGeneral(double value);
// Upper-case hexadecimal digits of the rounded value, without leading zeros (at least one digit).
std::string FormatHex(double value);
// The parsed value of the field's text, or false when the text is no number. Hexadecimal text adds
// each character's digit value (0 for other characters) to value × 16; an empty text is 0.
bool ParseFieldText(const std::string& text, bool hex, double& value);

// 1, 2, ..., 9, 10, 20, ..., 90, 100, 200, ... have the indices 0, 1, ..., 8, 9, 10, ..., 17, 18, 19, ...
int ScaleIndex(double v);

// The popup's positions 0 .. Count() − 1 over the track range [low, high].
struct TTrackScale {
  TEditTrackBarVexStyle style = etbvsNormal;
  double low = 0, high = 0, lineSize = 1;
  int Count() const;
  double ValueOf(int position) const;
  // The position of v, kept within 0 .. Count() − 1.
  int PositionOf(double v) const;
};

// The usable track length in pixels: a whole number of pixels per position up to 256.
int UsableTrackLength(int count);

struct TTrackLabel {
  int x;         // 0 .. e along the usable track
  double value;  // shown as FormatGeneral(value)
};
struct TTrackMarks {
  std::vector<int> ticks;  // positions with a tick mark
  std::vector<TTrackLabel> labels;
};
// The ticks and labels of a popup whose usable track is e pixels long: low at 0, high at e, and in
// between round values chosen by the style.
TTrackMarks TrackMarks(const TTrackScale& scale, int e);

// Where the popup goes: its top at the edit's bottom (above the edit when it would pass the work
// area's bottom), its thumb under the pointer, moved onto the work area horizontally; pointerShift
// is how far the pointer must move along with it.
struct TPopupPlace {
  int32_t left = 0, top = 0;
  int32_t pointerShift = 0;
};
TPopupPlace PlacePopup(int32_t pointerX, int32_t thumbX, int32_t editBottom, int32_t editHeight, int32_t width,
                       int32_t height, const TRect& workArea);
