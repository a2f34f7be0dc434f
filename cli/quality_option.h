// The reduction-quality options that convert, variants and batch share: "--refine [N]" (Lloyd
// iterations on the palette, 5 when no number is given, 0 to 100) and "--dither-mode
// classic|clamped|fine" (the kind of error diffusion when diffusing).
#pragma once
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/variant_maker.h"

extern const std::vector<TCliOption> kQualityOptions;

// Sets what the options give (leaving the rest of `quality` as it was); false with a message when a
// value is not allowed.
bool ReadReductionQuality(const TCliParsed& parsed, TReductionQuality& quality, std::string& error);
