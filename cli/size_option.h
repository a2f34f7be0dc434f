// The size options of pikra-cli: --size SPEC with SPEC "P%" (both axes), "P%xQ%" or "WxH" in
// pixels (percentages with up to two decimals), --reduce-quality low|high and
// --expand-quality low|middle|high, read into a size setting (defaults: 100 %, high, high).
#pragma once
#include <string>

#include "cli/options.h"
#include "engine/size_setting.h"

// False with a message when a value is not understood.
bool ReadSizeOptions(const TCliParsed& parsed, TSizeSetting& size, std::string& error);
