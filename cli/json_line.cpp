/*
 * Builds one JSON object as text, member by member. The adding methods turn a value into finished
 * JSON text and end in Raw, which appends it with its key to body_ and returns the object, so
 * calls can be chained. Strings and keys pass through JsonString, which walks them one UTF-8
 * sequence at a time.
 */
#include "cli/json_line.h"

#include <cstdio>

#include "engine/variant_engine.h"

namespace {

// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the byte there starts none.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t n;
  unsigned long code;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1Fu;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0Fu;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07u;
  else return 0;
  // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
  // inside the string.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // The smallest code that needs n bytes, indexed by n. E0 80 80 decodes to 0, below 0x800, and is
  // refused as overlong; ED A0 80 decodes to 0xD800 and is refused as a surrogate.
  const unsigned long lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  char escape[8];
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\u%04X", 0xDC00u + c);
      quoted += escape;
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
      quoted += escape;
    } else {
      quoted.append(text, i, n);
    }
    i += n;
  }
  return quoted + "\"";
}

// The value goes in unescaped, so it must already be valid JSON.
TJsonLine& TJsonLine::Raw(const char* key, const std::string& value) {
  // body_ starts as the brace alone; anything longer already holds a member and needs a comma.
  if (body_.size() > 1) body_ += ',';
  body_ += JsonString(key) + ":" + value;
  return *this;
}

TJsonLine& TJsonLine::Text(const char* key, const std::string& value) { return Raw(key, JsonString(value)); }

TJsonLine& TJsonLine::Number(const char* key, int64_t value) { return Raw(key, std::to_string(value)); }

TJsonLine& TJsonLine::Number(const char* key, std::optional<int64_t> value) {
  return value ? Number(key, *value) : Null(key);
}

TJsonLine& TJsonLine::Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }

TJsonLine& TJsonLine::Null(const char* key) { return Raw(key, "null"); }

TJsonLine& TJsonLine::Psnr(const char* key, const TPsnr* psnr) {
  if (!psnr) return Null(key);
  if (psnr->Identical()) return Raw(key, "\"lossless\"");
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", psnr->Decibels());
  return Raw(key, text);
}

TJsonLine& TJsonLine::Ssim(const char* key, const std::optional<double>& ssim) {
  if (!ssim) return Null(key);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", *ssim);
  return Raw(key, text);
}

void TJsonLine::Print() const {
  const std::string line = Close() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}
