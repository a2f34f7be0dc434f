// pikra-cli formats: the plug-in registry that opening a file uses, one "LABEL<TAB>PATTERN" line
// per pattern in the order the plug-ins are asked, then "masks=" and the file masks of the batch
// search.
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "formats/picture_loader.h"
#include "formats/spi_registries.h"

int RunFormats(const TCliArgList& args) {
  if (!args.empty()) return CliUsageError("formats takes no arguments", "formats");
  for (const TSpiEntry& entry : MainSpiRegistry()) std::printf("%s\t%s\n", entry.Label.c_str(), entry.Pattern.c_str());
  std::printf("masks=%s\n", GetSpiMasks().c_str());
  return 0;
}
