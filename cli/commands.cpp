#include "cli/commands.h"

#include <cstdio>

namespace {

constexpr const char* kUsage =
    "usage: pikra-cli COMMAND [ARGS]\n"
    "commands:\n"
    "  info FILE            print width, height, depth and colour count of a picture file\n"
    "  convert IN OUT       convert a picture file\n"
    "  --help               show this help\n";

}  // namespace

int RunCli(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs("usage: pikra-cli COMMAND [ARGS] (pikra-cli --help lists the commands)\n", stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "pikra-cli: unknown command '%s'\nusage: pikra-cli COMMAND [ARGS]\n", args[0].c_str());
  return 2;
}
