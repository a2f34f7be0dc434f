// The choices of a reduction beyond its colour count, a plain value shared by every layer that
// passes them on (the engine, the front ends' settings): no algorithm is reached through it.
#pragma once
#include <cstdint>

// Beyond the plain reduction: Lloyd iterations on the box-split palette (0 keeps it as it is; the
// refined palette is then mapped to the nearest colour), the kind of error diffusion, and whether a
// colour count between two powers of two makes a palette of that many entries (the boxes of the
// largest spread split once more) rather than one of the power of two above.
// Split criterion: 0 the largest weighted variance, 1 the largest weighted range.
constexpr uint8_t kCutVariance = 0;
constexpr uint8_t kCutRange = 1;

// Clamped diffusion carries at most half the distance to the next palette colour, fine diffusion a
// quarter, less where the picture's neighbouring pixels differ (nothing where they differ by the
// distance), which keeps more of the nearest colours' accuracy while still breaking up bands.
enum class TDitherMode : uint8_t { Classic, Clamped, Fine };
constexpr int kDefaultRefineIterations = 5;  // when refinement is asked for without a number
constexpr int kMostRefineIterations = 100;
struct TReductionQuality {
  int refineIterations = 0;
  TDitherMode ditherMode = TDitherMode::Classic;
  bool exactCount = false;
  bool operator==(const TReductionQuality&) const = default;
};
