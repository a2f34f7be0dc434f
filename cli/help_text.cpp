/*
 * Finds the width of the output and fills lines greedily, word by word, for the command list and
 * the usage lines. Widths count UTF-8 characters, and a bracketed group is one word, so an option
 * stays beside its value.
 */
#include "cli/help_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kNarrowest = 40;

// Characters of UTF-8 text (continuation bytes not counted).
int Columns(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Words split at spaces outside brackets.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // A count, not a flag, because groups nest: "[--refine [N]] [--json]" gives two words, split
  // only at the space between the groups.
  int depth = 0;
  for (char c : text) {
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == ' ' && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

int TerminalColumns() {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return kDefaultColumns;
}

std::string WrapText(const std::string& lead, const std::string& text, int width) {
  if (width < kNarrowest) width = kNarrowest;
  const int indent = Columns(lead);
  std::string out = lead;
  int used = indent;
  for (const std::string& word : Words(text)) {
    const int length = Columns(word);
    // The first word of a line is placed however long it is. With used = 33 and width = 40, a word
    // of 6 still fits (33 + 1 + 6 = 40) and one of 7 wraps.
    if (used > indent && used + 1 + length > width) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
    } else if (used > indent) {
      out += ' ';
      ++used;
    }
    out += word;
    used += length;
  }
  return out;
}
