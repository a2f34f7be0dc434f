/*
 * Reads the mask, range and colour options into a TCliRangeRequest and hands that request to the
 * engine. ReadRangeOptions checks only the form of the values; the mask file is opened later by
 * LoadRangeMask, and ApplyRangeRequest needs an engine whose trim range is already set.
 */
#include "cli/range_option.h"

#include <cctype>
#include <cstdio>

#include "cli/texts.h"
#include "engine/picture_file.h"

const TCliOption kRangeOptions[3] = {{"mask", true}, {"range", true}, {"trans-color", true}};

namespace {

bool ParseRange(const std::string& text, TRect& range) {
  char end = 0;
  // The extra %c catches trailing text: "1,2,3,4x" converts five items instead of four and is
  // refused. Equal edges are allowed, since the range is inclusive and then one pixel wide or
  // high.
  return std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &range.Left, &range.Top, &range.Right, &range.Bottom, &end) == 4 &&
         range.Left <= range.Right && range.Top <= range.Bottom;
}

bool ParseColour(const std::string& text, TColorRef& colour) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
  // TColorRef keeps red in the lowest byte, so red and blue change places: #FF8000 becomes
  // 0x0080FF.
  colour = TColorRef(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

}  // namespace

bool ReadRangeOptions(const TCliParsed& parsed, TCliRangeRequest& request, std::string& error) {
  if (parsed.Has("mask")) request.maskFile = parsed.options.at("mask");
  if (parsed.Has("range")) {
    TRect range;
    if (!ParseRange(parsed.options.at("range"), range)) {
      error = Say(TCliText::RangeForm);
      return false;
    }
    request.range = range;
  }
  if (parsed.Has("trans-color") && !ParseColour(parsed.options.at("trans-color"), request.transColor)) {
    error = Say(TCliText::TransColorForm);
    return false;
  }
  return true;
}

bool LoadRangeMask(const TCliRangeRequest& request, TrecPicture& mask, std::string& error) {
  TReadFailure failure;
  // Without a mask file this succeeds and leaves `mask` untouched.
  if (request.maskFile.empty() || LoadPicture24(request.maskFile, mask, failure)) return true;
  error = failure.English;
  return false;
}

bool ApplyRangeRequest(TVariantEngine& engine, const TCliRangeRequest& request, std::string& error) {
  // A colour alone does not count as a request, so the engine is not called for it.
  if (!request.Any()) return true;
  TrecPicture mask{};
  TPictureGuard guard(mask);
  if (!LoadRangeMask(request, mask, error)) {
    error = request.maskFile + ": " + Localize(error);
    return false;
  }
  // A null mask stands for none given, and without --range the engine's present trim range is used
  // again.
  return engine.AcceptMaskPicture(request.maskFile.empty() ? nullptr : &mask, request.transColor,
                                  request.range.value_or(engine.TrimRect()), error);
}
