// Hue, saturation and brightness in the colour dialog's integer units: H in thousandths of a degree
// (0 up to, not including, 360000), S 0 to 256, V 0 to 255; R, G, B 0 to 255. Integer arithmetic,
// division truncating toward zero, so that the fields and the blocks always agree.
#pragma once

struct THsv {
  int H = 0, S = 0, V = 0;
  bool operator==(const THsv&) const = default;
};
struct TRgb {
  int R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

THsv HsvFromRgb(int R, int G, int B);
// H is taken modulo 360000.
TRgb RgbFromHsv(int H, int S, int V);
