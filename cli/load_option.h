// The load options of pikra-cli: --no-auto-orient (keep the stored orientation, ignoring EXIF),
// --no-colour-management (keep the pixel values, ignoring an embedded colour profile) and
// --keep-alpha (a file's transparent pixels become transparent, as the range dialog marks them),
// and the notes on stderr about what a load did not keep, in the run's language.
#pragma once
#include <string>
#include <vector>

#include "engine/variant_engine.h"
#include "cli/options.h"

extern const TCliOption kLoadOptions[3];
TLoadOptions ReadLoadOptions(const TCliParsed& parsed);
// "pikra-cli: FILE: <note>" on stderr, once for each warning.
void ReportLoadWarnings(const std::string& file, const std::vector<TLoadWarning>& warnings);
