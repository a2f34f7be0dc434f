// The transparency options of pikra-cli: --mask FILE (a picture of the working picture's size whose
// light pixels become transparent), --range L,T,R,B (the trim range, inclusive picture pixels after
// --size) and --trans-color #RRGGBB (the colour of the transparent palette entry, default black).
// Handed to the engine after the picture is opened, as the range dialog's OK would; a batch hands
// them to the conversion of every file.
#pragma once
#include <optional>
#include <string>

#include "cli/options.h"
#include "engine/variant_engine.h"

struct TCliRangeRequest {
  std::string maskFile;
  std::optional<TRect> range;
  TColorRef transColor = 0;
  bool Any() const { return !maskFile.empty() || range.has_value(); }
};

// The options these commands take besides their own.
extern const TCliOption kRangeOptions[3];
// False with a message when a value is not understood.
bool ReadRangeOptions(const TCliParsed& parsed, TCliRangeRequest& request, std::string& error);
// The mask picture at 24 bits (left empty without --mask); false with the reader's reason when it
// cannot be read.
bool LoadRangeMask(const TCliRangeRequest& request, TrecPicture& mask, std::string& error);
// False with the reason when the mask cannot be read or does not fit, or the range lies outside.
bool ApplyRangeRequest(TVariantEngine& engine, const TCliRangeRequest& request, std::string& error);
