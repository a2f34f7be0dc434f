// Runs pikra-cli with arguments and a private settings folder; gives its exit code and its output.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct TCliResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadAll(FILE* f) {
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// config: the folder that stands for the user's settings; input goes to standard input.
inline TCliResult RunCli(const std::vector<std::string>& args, const std::string& config, const std::string& input = "") {
  std::string errFile = config + "/stderr.txt";
  std::string command = "printf '%s\\n' " + ShellQuote(input) + " | XDG_CONFIG_HOME=" + ShellQuote(config) + " " +
                        ShellQuote(PIKRA_CLI);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " 2>" + ShellQuote(errFile);
  TCliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  result.out = ReadAll(pipe);
  int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
    result.err = ReadAll(e);
    std::fclose(e);
  }
  return result;
}
