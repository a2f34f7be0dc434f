#include "window/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/program_info.h"

namespace {

struct TRun {
  int status;
  std::string out;
};

// Runs the built window program with the given arguments where no display can be reached (no
// X server, no Wayland, the X11 platform forced), so that starting any window fails the run.
// `timeout` ends it should it wait for anything.
TRun RunPikraWithoutDisplay(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 " PIKRA_BIN_DIR
                              "/pikra " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  TRun run{-1, {}};
  if (!pipe) return run;
  std::array<char, 512> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(PikraCommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
  const std::string usage = "usage: pikra [FILE | /c]\n";
  const std::string version = "pikra " + ProgramVersion() + "\n";
  const struct {
    const char* arguments;
    std::string expected;
    bool whole;  // the output is exactly `expected`, else it begins with it
  } cases[] = {{"--help", usage, false}, {"-h", usage, false}, {"--version", version, true}};
  for (const auto& c : cases) {
    const TRun run = RunPikraWithoutDisplay(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    if (c.whole)
      EXPECT_EQ(run.out, c.expected) << c.arguments;
    else
      EXPECT_EQ(run.out.substr(0, c.expected.size()), c.expected) << c.arguments;
  }
  // The help lists every form of the window's command line.
  const std::string help = RunPikraWithoutDisplay("--help").out;
  for (const char* option : {"FILE", "/c", "--help", "--version"}) EXPECT_NE(help.find(option), std::string::npos);
}

TEST(PikraCommandLine, OtherArgumentsStartTheWindow) {
  for (std::array<const char*, 2> argv : {std::array<const char*, 2>{"pikra", "picture.png"}, {"pikra", "/c"},
                                          {"pikra", "--helpful.png"}})
    EXPECT_FALSE(AnswerInfoOption(2, argv.data(), stdout).has_value()) << argv[1];
  const char* alone[] = {"pikra"};
  EXPECT_FALSE(AnswerInfoOption(1, alone, stdout).has_value());
}

}  // namespace
