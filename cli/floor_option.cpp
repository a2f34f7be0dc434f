/*
 * Reads the quality floor and the list of allowed formats from parsed options, and words the
 * chosen file and its figure for output.
 */
#include "cli/floor_option.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

const TCliOption kFloorOptions[2] = {{"min-psnr", true}, {"formats", true}};

namespace {
constexpr const char* kAllFormats = "png,gif,jpg,webp,avif";
}  // namespace

// False when the option is absent or its text is not wholly a number: "38dB" stops at "d". The
// bounds are exclusive and also refuse "nan" and "inf". The floor may be overwritten even on
// false.
bool ReadMinPsnr(const TCliParsed& parsed, double& floor) {
  if (!parsed.Has("min-psnr")) return false;
  const std::string& text = parsed.options.at("min-psnr");
  char* end = nullptr;
  floor = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && floor > 0 && floor < 200;
}

bool ReadFloorFormats(const TCliParsed& parsed, std::vector<TFileFormat>& formats) {
  std::stringstream in(parsed.Has("formats") ? parsed.options.at("formats") : kAllFormats);
  std::string word;
  while (std::getline(in, word, ',')) {
    const std::optional<TFileFormat> f = FileFormatNamed(word);
    if (!f || *f == TFileFormat::Bmp) return false;
    // Keeps the order of first mention: "png,gif,png" gives png, gif.
    if (std::find(formats.begin(), formats.end(), *f) == formats.end()) formats.push_back(*f);
  }
  return !formats.empty();
}

std::string FloorFigure(const TPsnr& psnr) {
  // Tested first because identical pictures have no finite PSNR.
  if (psnr.Identical()) return "lossless";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", psnr.Decibels());
  return text;
}

// The parameter goes in verbatim, so it must already read like "quality=57".
std::string ChoiceText(TFileFormat format, const std::string& parameter, int64_t size, const TPsnr& psnr) {
  return std::string("format=") + OutputFormatOf(format).name + " " + parameter + " size=" + std::to_string(size) +
         " psnr=" + FloorFigure(psnr);
}
