// Runs pikra-cli with arguments and a private settings folder; gives its exit code and its output.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <optional>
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

// The standard output of a shell command (an independent decoder, say); nullopt when it fails.
inline std::optional<std::string> Shell(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out = ReadAll(pipe);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Runs a shell command line that starts pikra-cli (stdin: the part before it, e.g. "cat f |"; after
// it: the quoted arguments and redirections) with the settings folder and locale.
inline TCliResult RunCliLine(const std::string& before, const std::vector<std::string>& args, const std::string& after,
                             const std::string& config, const std::string& locale) {
  std::string errFile = config + "/stderr.txt";
  std::string command = before + " LC_ALL=" + ShellQuote(locale) + " XDG_CONFIG_HOME=" + ShellQuote(config) + " " +
                        ShellQuote(PIKRA_CLI);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " " + after + " 2>" + ShellQuote(errFile);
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

// config: the folder that stands for the user's settings; input goes to standard input; locale is
// the run's LC_ALL (English unless a test asks for another).
inline TCliResult RunCli(const std::vector<std::string>& args, const std::string& config, const std::string& input = "",
                         const std::string& locale = "C") {
  return RunCliLine("printf '%s\\n' " + ShellQuote(input) + " |", args, "", config, locale);
}

// The same with standard input read from a file.
inline TCliResult RunCliFrom(const std::string& inputFile, const std::vector<std::string>& args,
                             const std::string& config, const std::string& locale = "C") {
  return RunCliLine("", args, "<" + ShellQuote(inputFile), config, locale);
}
