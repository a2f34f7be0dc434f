// The small option parser shared by the commands of pikra-cli, and their uniform messages.
// An argument "--name" or "--name=value" is an option, anything else (and everything after "--")
// a positional argument. Each command states its options and how many positionals it takes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TCliOption {
  const char* name;             // without the leading "--"
  bool takesValue;              // "--name=value" or "--name value"
  bool optionalNumber = false;  // a flag that may be followed by a number: "--name", "--name N", "--name=N"
};

struct TCliParsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // present options; value "" for flags
  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// False with a message when an option is unknown or lacks its value, or the count of positional
// arguments is not from `positionals` to `mostPositionals` (0: exactly `positionals`); false with
// an empty message when "--help" or "-h" asks for the command's usage. "-" alone is a positional
// argument (standard input or output); "-X" is the option named "X" when the command has one.
bool ParseCliArgs(const std::vector<std::string>& args, const std::vector<TCliOption>& known, size_t positionals,
                  TCliParsed& parsed, std::string& error, size_t mostPositionals = 0);

// A whole decimal number from 1 to max, digits only ("2x", "-1", "" and "+3" are refused).
bool ParseCliCount(const std::string& text, uint64_t max, uint64_t& value);

// A byte count from 1 to 2^31 − 1: digits, optionally followed by K (· 1024) or M (· 1024²) in
// either case ("300K", "2m").
bool ParseCliByteCount(const std::string& text, uint64_t& value);
// The byte count of "--max-bytes" (0 when the option is not given); false with a message when it
// is malformed.
bool ReadMaxBytes(const TCliParsed& parsed, uint64_t& maxBytes, std::string& error);

// The words --format takes, from the table of output formats, for messages: "jpg, png, bmp, gif".
std::string OutputFormatNames();

// "pikra-cli: <what>" and "usage: pikra-cli <synopsis>" on stderr, wrapped to the terminal; returns 2.
// With an empty `what` (help was asked for) the usage alone on stdout; returns 0.
int CliUsageError(const std::string& what, const std::string& synopsis);
// "pikra-cli: <subject>: <reason>" on stderr, the reason in the run's language; returns 1.
int CliFailure(const std::string& subject, const std::string& reason);
// "pikra-cli: warning: <what>" on stderr.
void CliWarning(const std::string& what);
