#include "cli/commands.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include "cli/options.h"
#include "platform/program_info.h"

namespace {

const TCliCommand kCommands[] = {
    {"info", "info FILE", "print width, height, depth and colour count of a picture file", RunInfo},
    {"convert",
     "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high] "
     "[--colors 2..256|16M] [--dither] [--criterion range|variance] [--nearest] [--progress] "
     "[--interlace] [--quality Q] [--progressive] [--refine [N]] [--dither-mode classic|clamped]",
     "write a picture file as BMP, PNG, GIF or JPEG by OUT's extension, resampled to the size given and "
     "reduced to the colours given",
     RunConvert},
    {"formats", "formats", "list the plug-ins' picture types and the file masks of the batch search", RunFormats},
    {"variants", "variants IN", "the variants of a picture with their byte sizes, one line per panel", RunVariants},
    {"batch", "batch SRC", "convert every picture file of a folder with one variant's settings", RunBatch},
};

void PrintHelp() {
  std::fputs("usage: pikra-cli COMMAND [ARGS]\ncommands:\n", stdout);
  for (const TCliCommand& c : kCommands) std::printf("  %-20s %s\n", c.synopsis, c.summary);
  std::printf("  %-20s %s\n", "--help", "show this help");
  std::printf("  %-20s %s\n", "--version", "show the version of Pikra");
}

}  // namespace

int RunCli(const TCliArgList& args) {
  if (args.empty()) return CliUsageError("no command given", "COMMAND [ARGS] (pikra-cli --help lists the commands)");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp();
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("pikra-cli %s\n", ProgramVersion().c_str());
    return 0;
  }
  for (const TCliCommand& c : kCommands) {
    if (args[0] != c.name) continue;
    try {
      return c.run(TCliArgList(args.begin() + 1, args.end()));
    } catch (const std::exception& e) {
      return CliFailure(c.name, e.what());
    }
  }
  return CliUsageError("unknown command '" + args[0] + "'", "COMMAND [ARGS] (pikra-cli --help lists the commands)");
}
