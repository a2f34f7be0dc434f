/*
 * Translates between typed settings and the strings of one registry key. Reads go through Read,
 * where a missing value is an empty string, and each reader then checks the text and falls back to
 * a default instead of failing. Writers produce the form their reader accepts, so a change to one
 * side needs the same change on the other. The Apply functions go one step further and pass a
 * limit on to the picture or memory code, where it takes effect.
 */
#include "engine/settings_layout.h"

#include "engine/memory_budget.h"

#include <charconv>

#include "picture/picture_limit.h"
#include "support/numeric_text.h"
#include "platform/settings_store.h"

namespace {

std::string Read(const char* name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, name, value);
  return value;
}

void Write(const char* name, const std::string& value) { SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, name, value); }

int32_t ReadNumber(const char* name, int32_t fallback) {
  int position = 1;
  return NextIntToken(Read(name), position, '\0', fallback);
}

// The fallback travels as 1 or 0, so a missing value yields the default while any stored number
// but 0 means true.
bool ReadFlag(const char* name, bool fallback) { return ReadNumber(name, fallback ? 1 : 0) != 0; }

void WriteNumber(const char* name, int32_t value) { Write(name, std::to_string(value)); }

// An out-of-range number gives the fallback instead of wrapping: 300 would otherwise become 44.
uint8_t Byte(int32_t value, uint8_t fallback) { return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : fallback; }

}  // namespace

std::string ReadPikraValue(const char* name) { return Read(name); }

uint64_t ReadMaxPixelsSetting() {
  const std::string text = Read("MaxPixels");
  uint64_t pixels = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, pixels);
  // The whole text must be a number: "400x" stops early, "-5" is no unsigned number, and an empty
  // or overflowing text sets the error. All of them give the default.
  return error == std::errc() && stop == end && pixels > 0 ? pixels : kDefaultMaxPicturePixels;
}

void ApplyMaxPixelsSetting() { SetMaxPicturePixels(ReadMaxPixelsSetting()); }

void ApplyMaxPixels(uint64_t pixels) { SetMaxPicturePixels(pixels); }

uint64_t ReadMaxMemorySetting() {
  uint64_t bytes = 0;
  return ParseMemorySize(Read("MaxMemory"), bytes) ? bytes : DefaultMemoryBudget();
}

void ApplyMaxMemorySetting() { SetMemoryBudget(ReadMaxMemorySetting()); }
void WritePikraValue(const char* name, const std::string& value) { Write(name, value); }

TFlagsSetting ReadFlagsSetting() {
  TFlagsSetting flags;
  std::string text = Read("Flags");
  if (text.empty()) return flags;
  int position = 1;
  // Each call moves position on to the next field, so the calls must stay in the order of the
  // stored fields. "3,7,0,1" gives keptFields "3,7", the preview off and the PNG size on.
  int32_t first = NextIntToken(text, position, ',', 0);
  int32_t second = NextIntToken(text, position, ',', 0);
  flags.keptFields = std::to_string(first) + "," + std::to_string(second);
  flags.previewQuality = NextIntToken(text, position, ',', 1) != 0;
  flags.calcPngSize = NextIntToken(text, position, ',', 0) != 0;
  return flags;
}

// Pass a struct that came from ReadFlagsSetting with only the options changed; a fresh one would
// overwrite the first two fields with "0,0".
void WriteFlagsSetting(const TFlagsSetting& flags) {
  Write("Flags", flags.keptFields + "," + (flags.previewQuality ? "1" : "0") + "," + (flags.calcPngSize ? "1" : "0"));
}

TReductionQuality ReadReductionQualitySetting() {
  const std::string text = Read("Reduction");
  int position = 1;
  const int32_t iterations = NextIntToken(text, position, ',', 0);
  const int32_t mode = NextIntToken(text, position, ',', 0);
  TReductionQuality quality;
  // The fields are judged separately: "150,1" keeps the default iterations, as 150 is above the
  // limit, but still selects the clamped diffusion.
  if (iterations >= 0 && iterations <= kMostRefineIterations) quality.refineIterations = iterations;
  if (mode == 1) quality.ditherMode = TDitherMode::Clamped;
  return quality;
}

void WriteReductionQualitySetting(const TReductionQuality& quality) {
  Write("Reduction", std::to_string(quality.refineIterations) + "," +
                         (quality.ditherMode == TDitherMode::Clamped ? "1" : "0"));
}

// Only the exact text "1" turns this on, so "2" reads as off here, whereas ReadFlag would take it
// as true.
bool ReadShowQualitySetting() { return Read("ShowPsnr") == "1"; }

void WriteShowQualitySetting(bool show) { Write("ShowPsnr", show ? "1" : "0"); }

bool ReadBackgroundSizesSetting() { return Read("PngSizeInBackground") == "1"; }

void WriteBackgroundSizesSetting(bool on) { Write("PngSizeInBackground", on ? "1" : "0"); }

bool ReadOptimizeSetting() { return Read("Optimize") == "1"; }

void WriteOptimizeSetting(bool on) { Write("Optimize", on ? "1" : "0"); }

double ReadMinPsnrSetting() {
  const std::string text = Read("MinPsnr");
  double decibels = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, decibels, std::chars_format::fixed);
  // The fixed format takes no exponent, so "1e2" stops at the "e" and reads as 0. The range
  // comparisons also turn away "nan" and "inf", which from_chars itself accepts.
  return error == std::errc() && stop == end && decibels > 0 && decibels < kMostMinPsnr ? decibels : 0;
}

void WriteMinPsnrSetting(double decibels) {
  char text[32];
  // A negative figure or NaN fails the comparison and is stored as "0". to_chars ignores the
  // locale, so 36.5 is written with a point, as the reader expects.
  const auto [end, error] = std::to_chars(text, text + sizeof text, decibels > 0 ? decibels : 0.0);
  Write("MinPsnr", error == std::errc() ? std::string(text, end) : "0");
}

std::optional<bool> ReadBatchOptimizeSetting() {
  const std::string text = Read("ConvOptimize");
  if (text == "1") return true;
  if (text == "0") return false;
  // Kept apart from false so that the caller can tell a choice never stored from one switched off.
  return std::nullopt;
}

void WriteBatchOptimizeSetting(bool on) { Write("ConvOptimize", on ? "1" : "0"); }

int ReadBatchColoursSetting() {
  const std::string text = Read("ConvColours");
  int colours = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, colours);
  // The limits are checked after the parse: "16" gives 16, while "1", "300" and "16 " all give 0.
  return error == std::errc() && stop == end && colours >= 2 && colours <= 256 ? colours : 0;
}

void WriteBatchColoursSetting(int colours) { WriteNumber("ConvColours", colours); }

TLoadOptions ReadLoadOptionsSetting() {
  // Defaults come from a fresh TLoadOptions, so changing them there changes what missing values
  // mean here.
  const TLoadOptions defaults;
  TLoadOptions options;
  options.AutoOrient = ReadFlag("AutoOrient", defaults.AutoOrient);
  options.ColourManagement = ReadFlag("ColourManagement", defaults.ColourManagement);
  options.KeepAlpha = ReadFlag("KeepAlpha", defaults.KeepAlpha);
  return options;
}

void WriteLoadOptionsSetting(const TLoadOptions& options) {
  Write("AutoOrient", options.AutoOrient ? "1" : "0");
  Write("ColourManagement", options.ColourManagement ? "1" : "0");
  Write("KeepAlpha", options.KeepAlpha ? "1" : "0");
}

TVariantSelection ReadSelectionSetting() {
  std::string text = Read("Btn");
  // An empty text counts as missing and selects the default string, not an empty selection.
  return TVariantSelection::FromString(text.empty() ? kDefaultSelectionString : text);
}

void WriteSelectionSetting(const TVariantSelection& selection) { Write("Btn", selection.ToString()); }

std::string SizeSettingText(const TSizeSetting& s) {
  return std::to_string(s.Width) + "," + std::to_string(s.Height) + "," + std::to_string(s.Unit) + "," +
         std::to_string(s.ReduceQuality) + "," + std::to_string(s.ExpandQuality);
}

// Fields are read in the order SizeSettingText writes them, each with its own default: "800,600"
// sets width and height and leaves unit and qualities at theirs.
TSizeSetting ParseSizeSetting(const std::string& text) {
  const TSizeSetting d;
  TSizeSetting s;
  int position = 1;
  s.Width = NextIntToken(text, position, ',', d.Width);
  s.Height = NextIntToken(text, position, ',', d.Height);
  s.Unit = Byte(NextIntToken(text, position, ',', d.Unit), d.Unit);
  s.ReduceQuality = Byte(NextIntToken(text, position, ',', d.ReduceQuality), d.ReduceQuality);
  s.ExpandQuality = Byte(NextIntToken(text, position, ',', d.ExpandQuality), d.ExpandQuality);
  // A stored value can be anything; the size command's limits hold for it as for typed ones.
  return ClampSizeSetting(s);
}

TSizeSetting ReadDefaultSizeSetting() { return ParseSizeSetting(Read("DefSize")); }

void WriteDefaultSizeSetting(const TSizeSetting& size) { Write("DefSize", SizeSettingText(size)); }

TrecConvert ReadConvertSettings() {
  TrecConvert c;
  c.SrcDir = Read("ConvSrcDir");
  c.Recursive = ReadFlag("ConvRecursive", true);
  c.UseDstDir = ReadFlag("ConvUseDstDir", false);
  c.DstDir = Read("ConvDstDir");
  c.SaveSubDir = ReadFlag("ConvSaveSubDir", false);
  int32_t kind = ReadNumber("ConvGrphKind", gkJpeg);
  // The range is checked on the full number before narrowing; a stored 256 would otherwise be cut
  // to 0 and pass as a valid format.
  c.GrphKind = static_cast<uint8_t>(kind >= gkJpeg && kind <= gkAvif ? kind : int32_t{gkJpeg});
  c.Prefix = Read("ConvPrefix");
  c.Suffix = Read("ConvSuffix");
  return c;
}

// Each field is a separate write, so when the store refuses one, those before it are already
// stored. The flags go out as 1 or 0, which ReadFlag takes back.
void WriteConvertSettings(const TrecConvert& c) {
  Write("ConvSrcDir", c.SrcDir);
  WriteNumber("ConvRecursive", c.Recursive);
  WriteNumber("ConvUseDstDir", c.UseDstDir);
  Write("ConvDstDir", c.DstDir);
  WriteNumber("ConvSaveSubDir", c.SaveSubDir);
  WriteNumber("ConvGrphKind", c.GrphKind);
  Write("ConvPrefix", c.Prefix);
  Write("ConvSuffix", c.Suffix);
}
