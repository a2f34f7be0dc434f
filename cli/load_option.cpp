/*
 * Turns the load flags of a command line into TLoadOptions and prints the warnings of a load to
 * stderr.
 */
#include "cli/load_option.h"

#include <cstdio>

#include "cli/texts.h"
#include "engine/picture_file.h"

const TCliOption kLoadOptions[3] = {{"no-auto-orient", false}, {"no-colour-management", false}, {"keep-alpha", false}};

TLoadOptions ReadLoadOptions(const TCliParsed& parsed) {
  TLoadOptions options;
  // Two flags are negative: orientation and colour management stay on unless their flag is given,
  // while alpha is kept only on request.
  options.AutoOrient = !parsed.Has("no-auto-orient");
  options.ColourManagement = !parsed.Has("no-colour-management");
  options.KeepAlpha = parsed.Has("keep-alpha");
  return options;
}

void ReportLoadWarnings(const std::string& file, const std::vector<TLoadWarning>& warnings) {
  for (TLoadWarning warning : warnings)
    std::fprintf(stderr, "pikra-cli: %s: %s\n", file.c_str(),
                 (CliLanguage() == TCliLanguage::Japanese ? LoadWarningNote(warning) : LoadWarningText(warning)).c_str());
}
