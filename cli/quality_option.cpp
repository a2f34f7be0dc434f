/*
 * Reads the options for palette refinement and dithering into a TReductionQuality. It relies on
 * ParseCliArgs storing an empty text for a bare --refine, which selects the default count. Fields
 * are set as the options are read, so after a failure `quality` may already be partly changed.
 */
#include "cli/quality_option.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "cli/texts.h"

namespace {

const std::map<std::string, TDitherMode> kDitherModes = {{"classic", TDitherMode::Classic},
                                                         {"clamped", TDitherMode::Clamped},
                                                         {"fine", TDitherMode::Fine}};

}  // namespace

const std::vector<TCliOption> kQualityOptions = {{"refine", false, true}, {"dither-mode", true}};

bool ReadReductionQuality(const TCliParsed& parsed, TReductionQuality& quality, std::string& error) {
  if (parsed.Has("refine")) {
    const std::string& text = parsed.options.at("refine");
    quality.refineIterations = kDefaultRefineIterations;
    if (!text.empty()) {
      // At most three digits keep stoi from overflowing before the range is compared; a longer
      // text such as "0005" is refused even though its value is small.
      const bool number = text.size() <= 3 && std::all_of(text.begin(), text.end(), ::isdigit);
      if (!number || std::stoi(text) > kMostRefineIterations) {
        error = Say(TCliText::RefineRange);
        return false;
      }
      quality.refineIterations = std::stoi(text);
    }
  }
  if (parsed.Has("dither-mode")) {
    auto mode = kDitherModes.find(parsed.options.at("dither-mode"));
    if (mode == kDitherModes.end()) {
      error = Say(TCliText::DitherModeValues);
      return false;
    }
    quality.ditherMode = mode->second;
  }
  return true;
}
