#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "engine/settings_layout.h"
#include "cli/help_text.h"
#include "cli/options.h"
#include "platform/program_info.h"

namespace {

const TCliCommand kCommands[] = {
    {"info", "info FILE", "print width, height, depth and colour count of a picture file", RunInfo},
    {"convert", "convert IN OUT",
     "write a picture file as BMP, PNG, GIF or JPEG by OUT's extension, resampled to the size given and "
     "reduced to the colours given",
     RunConvert},
    {"formats", "formats", "list the plug-ins' picture types and the file masks of the batch search", RunFormats},
    {"variants", "variants IN", "the variants of a picture with their byte sizes, one line per panel", RunVariants},
    {"batch", "batch SRC", "convert every picture file of a folder with one variant's settings", RunBatch},
};

constexpr const char* kMaxPixelsSynopsis = "[--max-pixels N] COMMAND [ARGS]";

void PrintHelp() {
  std::fputs("usage: pikra-cli [--max-pixels N] COMMAND [ARGS]\ncommands:\n", stdout);
  const int width = TerminalColumns();
  auto line = [width](const char* name, const char* summary) {
    char lead[64];
    std::snprintf(lead, sizeof lead, "  %-20s ", name);
    std::printf("%s\n", WrapText(lead, summary, width).c_str());
  };
  for (const TCliCommand& c : kCommands) line(c.synopsis, c.summary);
  line("--help", "show this help; COMMAND --help shows the options of a command");
  line("--version", "show the version of Pikra");
  line("--max-pixels N", "refuse pictures of more than N pixels (default: the setting \"MaxPixels\", else 400000000)");
}

// Takes "--max-pixels N" or "--max-pixels=N" out of the arguments (anywhere before "--") and puts
// the limit into effect after the stored one; false with a message when N is malformed.
bool TakeMaxPixels(TCliArgList& args, std::string& error) {
  ApplyMaxPixelsSetting();
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const std::string& a = args[i];
    const bool separate = a == "--max-pixels";
    if (!separate && a.rfind("--max-pixels=", 0) != 0) continue;
    if (separate && i + 1 >= args.size()) {
      error = "--max-pixels needs a number of pixels";
      return false;
    }
    const std::string text = separate ? args[i + 1] : a.substr(std::strlen("--max-pixels="));
    uint64_t pixels = 0;
    if (!ParseCliCount(text, UINT64_MAX, pixels)) {
      error = "--max-pixels needs a whole number of pixels of at least 1";
      return false;
    }
    ApplyMaxPixels(pixels);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + (separate ? 2 : 1)));
    --i;
  }
  return true;
}

}  // namespace

int RunCli(const TCliArgList& arguments) {
  TCliArgList args = arguments;
  std::string error;
  if (!TakeMaxPixels(args, error)) return CliUsageError(error, kMaxPixelsSynopsis);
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
