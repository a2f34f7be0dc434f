/*
 * Compares the first argument with the help and version options and prints the matching answer to
 * the given stream; later arguments are not looked at.
 */
#include "window/command_line.h"

#include <string_view>

#include "platform/program_info.h"

namespace {

constexpr const char* kUsage =
    "usage: pikra [FILE | /c]\n"
    "  FILE        open the picture FILE\n"
    "  /c          paste the picture on the clipboard\n"
    "  --help      show this help\n"
    "  --version   show the version of Pikra\n"
    "pikra-cli --help lists the commands of the command-line program.\n";

}  // namespace

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::FILE* out) {
  // With no argument argv[1] is the null pointer that ends the list, and a string_view must not be
  // built from it.
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, out);
    return 0;
  }
  if (first == "--version") {
    std::fprintf(out, "pikra %s\n", ProgramVersion().c_str());
    return 0;
  }
  return std::nullopt;
}
