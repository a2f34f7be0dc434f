// What the batch dialog shows of the condition (the variant of the top-left panel with the current
// size and options) and which output formats that condition allows: JPEG, WebP or AVIF alone for
// a condition of that format, otherwise PNG, BMP and GIF, without GIF for full colour.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/size_setting.h"

// "幅 = 50%" CR LF "高 = 50%", or the pixels with "ピクセル"; percentages rounded to whole ones.
std::string ConditionSizeText(const TSizeSetting& size);
// "拡大画質 : 高" CR LF "縮小画質 : 低".
std::string ConditionScaleText(const TSizeSetting& size);
// The options that apply, one per line joined by CR LF; empty when none applies.
std::string ConditionOptionsText(bool dither, bool interlace, bool progressive);
struct TBatchCondition;
class TVariantEngine;
// The condition of a batch run from the main window's engine: the variant of the top-left panel
// (tag 0 when no variant is checked), the current size, diffusion, interlace, progressive and the
// reduction quality.
TBatchCondition EngineBatchCondition(const TVariantEngine& engine);
// The engine's trim range leaves part of the working picture out.
bool EngineIsTrimmed(const TVariantEngine& engine);

// "変換例: ImageA → " + prefix + "ImageA" + suffix.
std::string ConversionSampleText(const std::string& prefix, const std::string& suffix);

// Makes the condition a palette of exactly `colours` (2 … 256) colours: a power of two becomes its
// own palette tag (Colours 0, as if its panel were the condition), any other count the palette tag
// of the power of two above with Colours set.
void SetConditionColours(TBatchCondition& condition, int colours);
// The kind as the batch condition names it, with an exact colour count: "100色".
std::string ConditionKindText(const TBatchCondition& condition);

// Per batch kind (JPEG, PNG, BMP, GIF, WebP, AVIF) whether the condition tag allows it.
std::array<bool, 6> OfferedFormats(int conditionTag);
// The format to preselect: the stored one when offered, else the condition's own format (JPEG,
// WebP, AVIF), else PNG.
uint8_t OfferedFormat(int conditionTag, uint8_t stored);
