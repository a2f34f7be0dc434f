/*
 * Splits mask and name at the extension, lower-cases the ASCII letters and compares the halves
 * from left to right without backtracking. The extension is compared first, and the base only if
 * it matched.
 */
#include "formats/spi_file_mask.h"

namespace {

// Length of the character starting at text[i]: a well-formed UTF-8 sequence, else one byte.
size_t CharLength(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A malformed or cut-off sequence counts as single bytes, so the walk moves on and stays inside
  // the text.
  if (lead >= 0xF8 || i + length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

bool MatchPart(const std::string& mask, const std::string& name) {
  if (mask.empty()) return true;
  size_t m = 0, n = 0;
  while (m < mask.size()) {
    if (mask[m] == '*') return true;
    if (n >= name.size()) return false;
    size_t nameChar = CharLength(name, n);
    // The mask moves by one byte but the name by a whole character, which may be up to four bytes.
    if (mask[m] == '?') {
      m += 1;
    } else {
      size_t maskChar = CharLength(mask, m);
      if (mask.compare(m, maskChar, name, n, nameChar) != 0) return false;
      m += maskChar;
    }
    n += nameChar;
  }
  return n == name.size();
}

}  // namespace

std::string_view FileNameExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  size_t slash = name.rfind('/');
  // In "dir.x/name" the dot belongs to the directory, so there is no extension.
  if (slash != std::string_view::npos && slash > dot) return {};
  return name.substr(dot);
}

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool MatchFileMask(std::string_view mask, std::string_view name) {
  std::string_view maskExt = FileNameExtension(mask);
  std::string_view nameExt = FileNameExtension(name);
  std::string_view maskBase = mask.substr(0, mask.size() - maskExt.size());
  std::string_view nameBase = name.substr(0, name.size() - nameExt.size());
  if (maskExt == ".*") maskExt = "*";
  // This lets the mask "*." select names without an extension, while "*.jpg" does not match them.
  if (nameExt.empty()) nameExt = ".";
  return MatchPart(AsciiLowerCase(maskExt), AsciiLowerCase(nameExt)) &&
         MatchPart(AsciiLowerCase(maskBase), AsciiLowerCase(nameBase));
}
