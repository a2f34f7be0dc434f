// pikra-cli formats: the plug-in registry that opening a file uses, one "LABEL<TAB>PATTERN" line
// per pattern in the order the plug-ins are asked, then "masks=" and the file masks of the batch
// search.
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/texts.h"
#include "engine/picture_file.h"

int RunFormats(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, {}, 0, parsed, error)) return CliUsageError(error.empty() ? error : Say(TCliText::FormatsNoArguments), "formats");
  for (const auto& [label, pattern] : PictureReaderPatterns()) std::printf("%s\t%s\n", label.c_str(), pattern.c_str());
  std::printf("masks=%s\n", PictureFileMasks().c_str());
  return 0;
}
