#include "cli/help_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kNarrowest = 40;

// Whether the UTF-8 sequence starting with this byte is a wide character (kana, kanji, full-width
// forms: U+3000 and above in three bytes), which takes two columns and may end a line anywhere.
bool Wide(unsigned char lead) { return lead >= 0xE3 && lead <= 0xEF; }

// Terminal columns of UTF-8 text (continuation bytes not counted, wide characters twice).
int Columns(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) == 0x80 ? 0 : Wide(c) ? 2 : 1;
  return n;
}

struct TWord {
  std::string text;
  bool spaceBefore;  // joined to the previous word by a space, not directly
};

// Words split at spaces outside brackets, and on both sides of every wide character.
std::vector<TWord> Words(const std::string& text) {
  std::vector<TWord> words;
  std::string word;
  bool space = false;
  // Ends the word being gathered; spaceAfter: a space follows it.
  const auto end = [&](bool spaceAfter) {
    if (word.empty()) {
      space = space || spaceAfter;
      return;
    }
    words.push_back({word, space});
    word.clear();
    space = spaceAfter;
  };
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == ' ' && depth == 0) {
      end(true);
    } else if (Wide(static_cast<unsigned char>(c)) && depth == 0) {
      end(false);
      size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      word = text.substr(i, n);
      i += n - 1;
      end(false);
    } else {
      word += c;
    }
  }
  end(false);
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
  for (const TWord& word : Words(text)) {
    const int length = Columns(word.text);
    const int space = word.spaceBefore && used > indent ? 1 : 0;
    if (used > indent && used + space + length > width) {
      out += "\n" + std::string(size_t(indent), ' ');
      used = indent;
    } else if (space) {
      out += ' ';
      ++used;
    }
    out += word.text;
    used += length;
  }
  return out;
}
