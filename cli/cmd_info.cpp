// pikra-cli info FILE: "width=W height=H bits=B colors=C" — B the depth the file stores, C the
// distinct colours of its 24-bit form (4096 meaning 4096 or more).
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "engine/picture_file.h"

int RunInfo(const TCliArgList& args) {
  constexpr const char* kSynopsis = "info FILE";
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, {}, 1, parsed, error)) return CliUsageError(error, kSynopsis);
  const std::string& file = parsed.positional[0];
  TPictureFileFacts facts;
  if (!DescribePictureFile(file, facts, error)) return CliFailure(file, error);
  std::printf("width=%d height=%d bits=%d colors=%d\n", facts.width, facts.height, facts.bits, facts.colours);
  return 0;
}
