// The commands of pikra-cli. RunCli dispatches on the first argument and returns the exit code:
// 0 success, 1 a failure of the work, 2 a wrong argument, 130 cancelled.
#pragma once
#include <string>
#include <vector>

int RunCli(const std::vector<std::string>& args);
