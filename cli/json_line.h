// One JSON object on one line, as the --json output of pikra-cli prints per file. Every text is
// escaped: quotes, backslashes and control characters, and each byte that is not part of valid
// UTF-8 (a file name in another encoding) as the lone surrogate \uDC80 … \uDCFF of that byte (the
// form Python's "surrogateescape" reads back: os.fsencode(json.loads(line)["source"]) gives the
// name's bytes).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct TPsnr;

// text as a JSON string with its quotes.
std::string JsonString(const std::string& text);

class TJsonLine {
 public:
  TJsonLine& Text(const char* key, const std::string& value);
  TJsonLine& Number(const char* key, int64_t value);
  // null when the value is missing.
  TJsonLine& Number(const char* key, std::optional<int64_t> value);
  TJsonLine& Bool(const char* key, bool value);
  TJsonLine& Null(const char* key);
  // The quality figure: dB with four decimals, "lossless" for an identical picture (JSON has no
  // infinity), null while it is not known.
  TJsonLine& Psnr(const char* key, const TPsnr* psnr);
  // The structural similarity with six decimals, null while it is not known.
  TJsonLine& Ssim(const char* key, const std::optional<double>& ssim);
  // "{...}" without a line end.
  std::string Close() const { return body_ + "}"; }
  // Writes the object and a line end to standard output at once.
  void Print() const;

 private:
  TJsonLine& Raw(const char* key, const std::string& value);
  std::string body_ = "{";
};
