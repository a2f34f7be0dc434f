// pikra-cli info FILE: "width=W height=H bits=B colors=C" — B the depth the file stores, C the
// distinct colours of its 24-bit form (4096 meaning 4096 or more), read upright and in sRGB unless
// --no-auto-orient or --no-colour-management say otherwise; the size is the upright one.
#include <cstdio>

#include "cli/commands.h"
#include "cli/load_option.h"
#include "cli/options.h"
#include "engine/picture_file.h"

int RunInfo(const TCliArgList& args) {
  constexpr const char* kSynopsis = "info FILE [--no-auto-orient] [--no-colour-management] [--keep-alpha]";
  TCliParsed parsed;
  std::string error;
  const std::vector<TCliOption> options(std::begin(kLoadOptions), std::end(kLoadOptions));
  if (!ParseCliArgs(args, options, 1, parsed, error)) return CliUsageError(error, kSynopsis);
  const std::string& file = parsed.positional[0];
  TPictureFileFacts facts;
  std::vector<TLoadWarning> warnings;
  if (!DescribePictureFile(file, facts, error, ReadLoadOptions(parsed), &warnings)) return CliFailure(file, error);
  ReportLoadWarnings(file, warnings);
  std::printf("width=%d height=%d bits=%d colors=%d\n", facts.width, facts.height, facts.bits, facts.colours);
  return 0;
}
