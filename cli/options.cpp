/*
 * Sorts a command's arguments into options and positionals, and holds the number parsers and
 * messages the commands share. ParseCliArgs stores option values as raw text without judging them;
 * readers such as ReadMaxBytes check them afterwards in the TCliParsed it filled. The number
 * parsers only return false, and their caller words the message.
 */
#include "cli/options.h"

#include "cli/help_text.h"
#include "cli/texts.h"
#include "engine/variant_save.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>

namespace {

// The pointer leads into `known`, so it is valid only as long as that vector is unchanged.
const TCliOption* FindOption(const std::vector<TCliOption>& known, const std::string& name) {
  auto it = std::find_if(known.begin(), known.end(), [&](const TCliOption& o) { return name == o.name; });
  return it == known.end() ? nullptr : &*it;
}

}  // namespace

bool ParseCliArgs(const std::vector<std::string>& args, const std::vector<TCliOption>& known, size_t positionals,
                  TCliParsed& parsed, std::string& error, size_t mostPositionals) {
  parsed = TCliParsed{};
  bool onlyPositional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!onlyPositional && (a == "--help" || a == "-h")) {
      // The empty message is what tells a request for help from an error; CliUsageError then
      // prints to stdout and returns 0.
      error.clear();
      return false;
    }
    // Tested before the positional branch, which would otherwise take any two-character argument.
    // A letter the command does not know falls through and becomes a positional.
    if (!onlyPositional && a.size() == 2 && a[0] == '-' && a[1] != '-' && FindOption(known, a.substr(1))) {
      parsed.options[a.substr(1)] = "";
      continue;
    }
    if (onlyPositional || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--") onlyPositional = true;
      else parsed.positional.push_back(a);
      continue;
    }
    const size_t equals = a.find('=');
    // The name lies between the dashes and the equals sign: in "--size=10" that sign is at 6, so 6
    // - 2 = 4 characters are taken.
    const std::string name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const TCliOption* option = FindOption(known, name);
    if (!option) {
      error = Say(TCliText::UnknownOption, {name});
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (option->takesValue) {
      if (i + 1 == args.size()) {
        error = Say(TCliText::OptionNeedsValue, {name});
        return false;
      }
      // The next argument is taken whatever it looks like, so a value may begin with a dash.
      // Advancing i keeps it from being read again as an argument of its own.
      value = args[++i];
    } else if (option->optionalNumber && i + 1 < args.size() && !args[i + 1].empty() &&
               std::all_of(args[i + 1].begin(), args[i + 1].end(), [](unsigned char c) { return std::isdigit(c); })) {
      // Only a following argument made wholly of digits is taken as the number; anything else
      // stays in place for the next round, and the option keeps an empty value.
      value = args[++i];
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    parsed.options[name] = value;
  }
  // The maximum lets the default of 0 for mostPositionals mean exactly `positionals`.
  if (parsed.positional.size() < positionals || parsed.positional.size() > std::max(positionals, mostPositionals)) {
    error = Say(parsed.positional.size() < positionals ? TCliText::MissingArgument : TCliText::TooManyArguments);
    return false;
  }
  return true;
}

std::string OutputFormatNames() {
  std::string names;
  for (const TOutputFormat& format : OutputFormats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

int CliUsageError(const std::string& what, const std::string& synopsis) {
  const std::string usage = WrapText(Say(TCliText::Usage), synopsis, TerminalColumns());
  if (what.empty()) {
    std::printf("%s\n", usage.c_str());
    return 0;
  }
  std::fprintf(stderr, "pikra-cli: %s\n%s\n", what.c_str(), usage.c_str());
  return 2;
}

int CliFailure(const std::string& subject, const std::string& reason) {
  std::fprintf(stderr, "pikra-cli: %s: %s\n", subject.c_str(), Localize(reason).c_str());
  return 1;
}

void CliWarning(const std::string& what) {
  std::fprintf(stderr, "pikra-cli: %s\n", Say(TCliText::Warning, {what}).c_str());
}

bool ParseCliByteCount(const std::string& text, uint64_t& value) {
  constexpr uint64_t kMax = INT32_MAX;
  uint64_t unit = 1;
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) unit = 1024;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) digits.pop_back();
  // Dividing the limit avoids an overflow in the product: for M the limit is 2047, so "2047M"
  // passes as 2146435072 and "2048M" is refused. A lone "K" leaves no digits and fails in
  // ParseCliCount.
  if (!ParseCliCount(digits, kMax, value) || value > kMax / unit) return false;
  value *= unit;
  return true;
}

bool ReadMaxBytes(const TCliParsed& parsed, uint64_t& maxBytes, std::string& error) {
  // Zero can stand for "not given" because a successful parse yields at least 1.
  maxBytes = 0;
  if (!parsed.Has("max-bytes") || ParseCliByteCount(parsed.options.at("max-bytes"), maxBytes)) return true;
  error = Say(TCliText::MaxBytesNumber);
  return false;
}

bool ParseCliCount(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return false;
  // from_chars reports a number too large for 64 bits as an error instead of wrapping round.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= max;
}
