// The quality figure of a variant against its source: the summed squared error of the compared
// samples, as a plain value that the engine hands to the front ends (picture/psnr.h computes it).
#pragma once
#include <cstdint>

struct TPsnr {
  uint64_t squaredError = 0;  // sum over the compared samples
  uint64_t samples = 0;       // 3 per compared pixel
  // True when no compared sample differs (also when nothing was compared): the figure is infinite.
  bool Identical() const { return squaredError == 0; }
  // dB; +infinity when Identical().
  double Decibels() const;
};
