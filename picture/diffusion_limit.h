// Limits of the clamped error diffusion: each palette entry gets a bound on the error it may pass
// on, half (or a quarter, for the fine diffusion) of the distance (in colour steps) to the nearest
// entry of another colour, in the diffusion's units of
// 1/256 of a colour step. An error within the bound moves a pixel at most halfway towards the next
// colour, which is what a flat area or a gradient between two colours needs; larger errors (at
// edges, or where the palette has no colour near the picture's) are cut to the bound instead of
// spreading as noise over the following pixels.
#pragma once
#include <cstdint>

#include "platform/bitmap_types.h"

// Fills limits[0..255] for entries 0..count-1 of the palette; every other entry (the transparent
// one among them) gets 0, so a pixel taking it passes no error on. A palette of one colour has
// nothing to move towards: its bound is 0 too.
// `share` is the part of the distance a bound allows, in 1/256: kHalfDistance for the clamped
// diffusion, kQuarterDistance for the fine one.
constexpr int32_t kHalfDistance = 128;
constexpr int32_t kQuarterDistance = 64;
// The fine diffusion's damping by the picture's activity (see TDiffusionRows::SetErrorLimits): a
// quarter of an activity equal to the distance cuts the quarter-distance bound to nothing.
constexpr int32_t kFineDamping = kQuarterDistance;
void ClampedDiffusionLimits(const RGBQUAD* palette, int count, int32_t limits[256], int32_t share = kHalfDistance);
