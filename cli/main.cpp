// pikra-cli: the command-line front end over Pikra's engine.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/global_memory.h"

int main(int argc, char** argv) {
  // A closed pipe is a failed write (EPIPE) that the command reports, not a signal that kills it.
  std::signal(SIGPIPE, SIG_IGN);
  MapLargeBlocks();
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = RunCli(args);
  // Lines that could not all be written (a reader that went away) make the run a failure.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && code == kExitDone) return kExitFailed;
  return code;
}
