#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/texts.h"
#include "engine/settings_layout.h"
#include "platform/program_info.h"

namespace {

const TCliCommand kCommands[] = {
    {"info", "info FILE...", TCliText::HelpInfo, RunInfo},
    {"convert", "convert IN OUT", TCliText::HelpConvert, RunConvert},
    {"formats", "formats", TCliText::HelpFormats, RunFormats},
    {"variants", "variants IN", TCliText::HelpVariants, RunVariants},
    {"batch", "batch SRC", TCliText::HelpBatch, RunBatch},
    {"smallest", "smallest IN OUT_DIR", TCliText::HelpSmallest, RunSmallest},
};

constexpr const char* kMaxPixelsSynopsis = "[--max-pixels N] COMMAND [ARGS]";

void PrintHelp() {
  std::printf("%s[--max-pixels N] COMMAND [ARGS]\n%s\n", Say(TCliText::Usage).c_str(), Say(TCliText::HelpCommands).c_str());
  const int width = TerminalColumns();
  auto line = [width](const char* name, TCliText summary) {
    char lead[64];
    std::snprintf(lead, sizeof lead, "  %-20s ", name);
    std::printf("%s\n", WrapText(lead, Say(summary), width).c_str());
  };
  for (const TCliCommand& c : kCommands) line(c.synopsis, c.summary);
  line("--help", TCliText::HelpHelp);
  line("--version", TCliText::HelpVersion);
  line("--max-pixels N", TCliText::HelpMaxPixels);
  std::printf("%s\n", WrapText("", Say(TCliText::HelpExitCodes), width).c_str());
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
      error = Say(TCliText::MaxPixelsNeedsNumber);
      return false;
    }
    const std::string text = separate ? args[i + 1] : a.substr(std::strlen("--max-pixels="));
    uint64_t pixels = 0;
    if (!ParseCliCount(text, UINT64_MAX, pixels)) {
      error = Say(TCliText::MaxPixelsWhole);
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
  if (args.empty()) return CliUsageError(Say(TCliText::NoCommand), Say(TCliText::CommandsHint));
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
  return CliUsageError(Say(TCliText::UnknownCommand, {args[0]}), Say(TCliText::CommandsHint));
}
