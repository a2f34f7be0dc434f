/*
 * Runs one call of the program: global options are taken out of the arguments first, so the
 * command word is then the first argument left and its table row receives the rest. The same table
 * feeds the help text, so a new row is both dispatched and listed. Wrong arguments and exceptions
 * thrown by a command become the exit code that RunCli returns.
 */
#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/texts.h"
#include "engine/memory_budget.h"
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

constexpr const char* kGlobalSynopsis = "[--max-pixels N] [--max-memory N] COMMAND [ARGS]";

void PrintHelp() {
  const int width = TerminalColumns();
  std::printf("%s\n%s\n", WrapText(Say(TCliText::Usage), kGlobalSynopsis, width).c_str(),
              Say(TCliText::HelpCommands).c_str());
  auto line = [width](const char* name, TCliText summary) {
    char lead[64];
    // Pads the name to 20 columns, so summaries start at column 23; a longer name pushes its own
    // summary right, and past 63 characters the lead is cut.
    std::snprintf(lead, sizeof lead, "  %-20s ", name);
    std::printf("%s\n", WrapText(lead, Say(summary), width).c_str());
  };
  for (const TCliCommand& c : kCommands) line(c.synopsis, c.summary);
  line("--help", TCliText::HelpHelp);
  line("--version", TCliText::HelpVersion);
  line("--max-pixels N", TCliText::HelpMaxPixels);
  line("--max-memory N", TCliText::HelpMaxMemory);
  std::printf("%s\n", WrapText("", Say(TCliText::HelpExitCodes), width).c_str());
}

// An option before the command that holds for the whole run; it overrides the stored setting.
struct TGlobalOption {
  // Includes the leading dashes, since it is compared with the whole argument.
  const char* name;
  TCliText missing, malformed;        // the messages for a missing and a malformed value
  bool (*apply)(const std::string&);  // false when the value is malformed
};

bool ApplyPixelOption(const std::string& text) {
  uint64_t pixels = 0;
  if (!ParseCliCount(text, UINT64_MAX, pixels)) return false;
  ApplyMaxPixels(pixels);
  return true;
}

bool ApplyMemoryOption(const std::string& text) {
  uint64_t bytes = 0;
  if (!ParseMemorySize(text, bytes)) return false;
  SetMemoryBudget(bytes);
  return true;
}

constexpr TGlobalOption kGlobalOptions[] = {
    {"--max-pixels", TCliText::MaxPixelsNeedsNumber, TCliText::MaxPixelsWhole, ApplyPixelOption},
    {"--max-memory", TCliText::MaxMemoryNeedsBytes, TCliText::MaxMemoryNeedsBytes, ApplyMemoryOption},
};

// Takes "--NAME VALUE" or "--NAME=VALUE" of each global option out of the arguments (anywhere
// before "--") and puts it into effect after the stored settings; false with a message when a
// value is missing or malformed.
bool TakeGlobalOptions(TCliArgList& args, std::string& error) {
  // The stored limits go first, so that an option found below replaces them.
  ApplyMaxPixelsSetting();
  ApplyMaxMemorySetting();
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    // Refers into args, so it must not be read after the erase below.
    const std::string& a = args[i];
    for (const TGlobalOption& option : kGlobalOptions) {
      const std::string name = option.name, joined = name + "=";
      const bool separate = a == name;
      // Matches the joined form only at the start: "--max-pixels=5" passes, "--max-pixelsX" is
      // left for the command to judge.
      if (!separate && a.rfind(joined, 0) != 0) continue;
      if (separate && i + 1 >= args.size()) {
        error = Say(option.missing);
        return false;
      }
      // Takes effect at once, so options before a malformed one stay applied even though the call
      // returns false.
      if (!option.apply(separate ? args[i + 1] : a.substr(joined.size()))) {
        error = Say(option.malformed);
        return false;
      }
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i + (separate ? 2 : 1)));
      // Steps back because the next argument has moved into slot i. With "--max-pixels 5 info a",
      // i wraps from 0 to the largest size_t and ++i returns it to 0, now "info". The break is
      // needed too: the other options would be tested against a stale reference.
      --i;
      break;
    }
  }
  return true;
}

}  // namespace

int RunCli(const TCliArgList& arguments) {
  TCliArgList args = arguments;
  std::string error;
  if (!TakeGlobalOptions(args, error)) return CliUsageError(error, kGlobalSynopsis);
  // Also reached when only global options were given.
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
      // The name is dropped, so a command sees its own arguments from index 0.
      return c.run(TCliArgList(args.begin() + 1, args.end()));
    } catch (const std::exception& e) {
      return CliFailure(c.name, e.what());
    }
  }
  return CliUsageError(Say(TCliText::UnknownCommand, {args[0]}), Say(TCliText::CommandsHint));
}
