// The commands of pikra-cli. RunCli dispatches on the first argument to the command table and
// returns the exit code: 0 success (also when files were skipped as not smaller), 1 a failure of
// the work (also when nothing fits --max-bytes), 2 a wrong argument, 130 cancelled (Ctrl-C).
// Each command lives in a file of its own (cmd_<name>.cpp) and gets the arguments after its name.
#pragma once
#include <string>
#include <vector>

#include "cli/texts.h"

// The exit codes.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

using TCliArgList = std::vector<std::string>;

struct TCliCommand {
  const char* name;
  const char* synopsis;  // the arguments, as the usage line shows them
  TCliText summary;      // one line for --help
  int (*run)(const TCliArgList& args);
};

int RunInfo(const TCliArgList& args);
int RunConvert(const TCliArgList& args);
int RunFormats(const TCliArgList& args);
int RunVariants(const TCliArgList& args);
int RunBatch(const TCliArgList& args);
int RunSmallest(const TCliArgList& args);

int RunCli(const TCliArgList& args);
