/*
 * Converts between RGB and integer hue, saturation and brightness, splitting the hue circle into
 * six sectors of 60000 units.
 */
#include "colour_dialog/colour_hsv.h"

#include <algorithm>

namespace {

constexpr int kFullTurn = 360000, kSector = 60000;

}  // namespace

THsv HsvFromRgb(int R, int G, int B) {
  const int max = std::max({R, G, B}), min = std::min({R, G, B});
  THsv hsv;
  hsv.V = max;
  // Greys keep hue and saturation 0; leaving here also avoids dividing by d, or by max for black.
  if (max == min) return hsv;
  const int d = max - min, half = d / 2;
  hsv.S = (d * 256 + max / 2) / max;
  // The largest channel picks the base sector and the other two the offset: (255, 128, 0) gives
  // (128 · 60000 + 127) / 255 = 30118. With red largest and blue above green the offset is
  // negative and wraps by a full turn.
  if (R == max) {
    hsv.H = ((G - B) * kSector + half) / d;
    if (hsv.H < 0) hsv.H += kFullTurn;
  } else if (G == max) {
    hsv.H = ((B - R) * kSector + half) / d + 2 * kSector;
  } else {
    hsv.H = ((R - G) * kSector + half) / d + 4 * kSector;
  }
  return hsv;
}

TRgb RgbFromHsv(int H, int S, int V) {
  if (S == 0) return {V, V, V};
  // The second modulo brings negative hues into range, so the sector index below stays within 0 to
  // 5.
  H = (H % kFullTurn + kFullTurn) % kFullTurn;
  // e is the saturation scaled by the position within the sector; p, q and t are the lowest,
  // falling and rising channels. H 30118, S 256, V 255 gives e 129, p 0 and t 128, hence (255,
  // 128, 0) again.
  const int e = (S * (H % kSector) + kSector / 2) / kSector;
  const int p = (V * (256 - S) + 128) / 256;
  const int q = (V * (256 - e) + 128) / 256;
  const int t = (V * (256 - S + e) + 128) / 256;
  const TRgb bySector[6] = {{V, t, p}, {q, V, p}, {p, V, t}, {p, q, V}, {t, p, V}, {V, p, q}};
  return bySector[H / kSector];
}
