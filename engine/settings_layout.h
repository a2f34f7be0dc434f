// The settings of the variant engine and the batch conversion in the settings store, key
// "SOFTWARE\QUILLO\Pikra": "Btn" (the selection string), "DefSize" (width, height, unit, reduce and
// expand quality as comma-separated decimals) and the eight "Conv" values of the batch settings
// (strings, and decimals for the flags and the format), and "Reduction" (the palette variants'
// quality). Missing or unreadable values and fields take
// their defaults; a flag is set by any number but 0; a format outside 0..3 reads as 0. Writes raise
// ERegistryError when the store refuses them.
#pragma once
#include <cstdint>
#include <optional>

#include "engine/batch_plan.h"
#include "engine/size_setting.h"
#include "engine/variant_selection.h"
#include "formats/load_options.h"
#include "picture/reduction_quality.h"

constexpr const char* kPikraKey = "SOFTWARE\\QUILLO\\Pikra";

TVariantSelection ReadSelectionSetting();
void WriteSelectionSetting(const TVariantSelection& selection);

TSizeSetting ReadDefaultSizeSetting();
void WriteDefaultSizeSetting(const TSizeSetting& size);

TrecConvert ReadConvertSettings();
void WriteConvertSettings(const TrecConvert& conv);

// "Flags": four comma-separated decimals; fields 1 and 2 are not used here and kept as found ("0,0"
// when missing), field 3 the open dialog's careful preview (default 1), field 4 the PNG size option
// (default 0).
struct TFlagsSetting {
  std::string keptFields = "0,0";
  bool previewQuality = true;
  bool calcPngSize = false;
};
TFlagsSetting ReadFlagsSetting();
void WriteFlagsSetting(const TFlagsSetting& flags);

// "Reduction": the palette variants' quality as two comma-separated decimals, the refinement's
// iterations (0 = none, at most 100) and the diffusion kind (0 classic, 1 clamped); "0,0" when
// missing, and a field out of range reads as its default.
TReductionQuality ReadReductionQualitySetting();
void WriteReductionQualitySetting(const TReductionQuality& quality);

// "ShowPsnr": "1" when the panels show the quality figure after the size, else "0" (default).
bool ReadShowQualitySetting();
void WriteShowQualitySetting(bool show);

// "PngSizeInBackground": "1" when the PNG sizes are measured in the background after the variants
// appear, else "0" (default).
bool ReadBackgroundSizesSetting();
void WriteBackgroundSizesSetting(bool on);

// "Optimize": "1" when PNG and JPEG files are written in their fewest bytes (ファイルを最適化),
// else "0" (default).
bool ReadOptimizeSetting();
void WriteOptimizeSetting(bool on);

// "MinPsnr": the quality floor in decibels whose smallest panel the window marks, as decimal text
// ("38", "36.5"); off is written as "0". Only a figure above 0 and below kMostMinPsnr counts: "0",
// missing, malformed or out of range read as 0, off.
constexpr double kMostMinPsnr = 200;
double ReadMinPsnrSetting();
void WriteMinPsnrSetting(double decibels);

// The batch dialog's own options beside the "Conv" values. "ConvOptimize": "1" or "0" once the
// dialog was shown; missing or anything else reads as nothing, and the dialog starts from
// "Optimize". "ConvColours": the exact colour count 2 … 256 of a palette condition as a decimal;
// "0", missing or anything else reads as 0, the top-left panel's own count.
std::optional<bool> ReadBatchOptimizeSetting();
void WriteBatchOptimizeSetting(bool on);
int ReadBatchColoursSetting();
void WriteBatchColoursSetting(int colours);

// "AutoOrient", "ColourManagement" (both "1" by default) and "KeepAlpha" ("0" by default): how
// picture files are opened — turned upright by their EXIF orientation, converted from their colour
// profile to sRGB, and with their transparent pixels marked transparent. A missing or unreadable
// value reads as the default.
TLoadOptions ReadLoadOptionsSetting();
void WriteLoadOptionsSetting(const TLoadOptions& options);

// "MaxPixels": the picture-size limit of every reader in pixels, as decimal text (default
// 400000000; a missing, malformed or zero value gives the default). ApplyMaxPixelsSetting puts the
// stored limit into effect; the programs call it at start. ApplyMaxPixels puts a limit given on
// the command line into effect instead.
uint64_t ReadMaxPixelsSetting();
void ApplyMaxPixelsSetting();
void ApplyMaxPixels(uint64_t pixels);

// "MaxMemory": the memory budget (engine/memory_budget.h) in bytes, "N" or with a K, M or G suffix;
// a missing or malformed value gives the default. ApplyMaxMemorySetting puts it into effect; the
// programs call it at start.
uint64_t ReadMaxMemorySetting();
void ApplyMaxMemorySetting();

// A plain string value of the program's key ("InitData", "path"); "" when missing.
std::string ReadPikraValue(const char* name);
void WritePikraValue(const char* name, const std::string& value);

// The comma-separated form of a size setting and its reading, field by field with defaults.
std::string SizeSettingText(const TSizeSetting& size);
TSizeSetting ParseSizeSetting(const std::string& text);
