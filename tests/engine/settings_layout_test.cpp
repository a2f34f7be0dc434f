/*
 * Checks how settings are kept as text values: what a missing value reads as, the exact string a
 * write stores, and how malformed text is read. The fixture points the configuration home at a
 * temporary folder, so tests start with nothing stored. They plant raw text with Put, read it
 * through the typed functions, and look at written text with Get. Readers differ in what they do
 * with bad input: some fall back, others clamp.
 */
#include "engine/settings_layout.h"

#include <gtest/gtest.h>

#include "common/temp_folder.h"
#include "platform/settings_store.h"

namespace {

class SettingsLayout : public ::testing::Test {
 protected:
  void Put(const char* name, const std::string& value) { SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, name, value); }
  std::string Get(const char* name) {
    std::string value;
    GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, name, value);
    return value;
  }
  // Must stay declared before config_: members are initialised in declaration order, and config_
  // takes its path from this folder.
  TTempFolder folder_;
  TScopedEnv config_{"XDG_CONFIG_HOME", folder_.Path()};
};

}  // namespace

TEST_F(SettingsLayout, SelectionStringRoundTrip) {
  EXPECT_EQ(ReadSelectionSetting().ToString(), kDefaultSelectionString);  // missing
  // Ten characters are enough; the rest count as unchecked. The first two are dither and
  // progressive, and the character at index 9 is tag 21. Tag 9 sits at index 29, so toggling it
  // below writes 30 characters.
  Put("Btn", "1100000001");
  TVariantSelection s = ReadSelectionSetting();
  EXPECT_TRUE(s.dither && s.progressive);
  EXPECT_EQ(s.CheckedTags(), std::vector<int>{21});
  s.Toggle(9);
  WriteSelectionSetting(s);
  EXPECT_EQ(Get("Btn"), "110000000100000000000000000001");
  // A WebP and an AVIF variant are stored after the older positions and read back.
  s.Toggle(kWebpLosslessTag);
  // The 19 zeros fill indices 30 to 48, so the lossless WebP tag lands at index 49 and the first
  // AVIF tag at index 50.
  s.Toggle(kFirstAvifTag);
  WriteSelectionSetting(s);
  EXPECT_EQ(Get("Btn"), "110000000100000000000000000001" + std::string(19, '0') + "11");
  EXPECT_EQ(ReadSelectionSetting().CheckedTags(), (std::vector<int>{9, 21, kWebpLosslessTag, kFirstAvifTag}));
}

TEST_F(SettingsLayout, DefaultSizeFieldByField) {
  EXPECT_EQ(ReadDefaultSizeSetting(), TSizeSetting{});
  // The third field is the unit and decides the limits of the two before it: 100 to 160000 for
  // unit 0, 1 to 4096 for unit 1. So a height of 0 becomes 1 in pixels, while 2 becomes 100 in
  // percent. Extents are clamped, but an unreadable extent or an unknown later field takes its
  // default.
  struct Case { const char* text; TSizeSetting size; };
  const Case cases[] = {
      {"5000,abc", {5000, 10000, 0, 1, 2}},
      {"640,480,1,0,1", {640, 480, 1, 0, 1}},
      {",,,,", {10000, 10000, 0, 1, 2}},
      // Out of the size command's limits or unknown: held to the limits, or the default's field.
      {"1,2,300,-1,9", {100, 100, 0, 1, 2}},
      {"99999999,0,1,1,2", {4096, 1, 1, 1, 2}},
      {"160001,-5,0,2,3", {160000, 100, 0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSizeSetting(c.text), c.size) << c.text;
  WriteDefaultSizeSetting({2500, 7500, 0, 0, 1});
  EXPECT_EQ(Get("DefSize"), "2500,7500,0,0,1");
  EXPECT_EQ(ReadDefaultSizeSetting(), (TSizeSetting{2500, 7500, 0, 0, 1}));
}

TEST_F(SettingsLayout, ConvertSettings) {
  TrecConvert d = ReadConvertSettings();
  EXPECT_TRUE(d.SrcDir.empty() && d.DstDir.empty() && d.Prefix.empty() && d.Suffix.empty());
  EXPECT_TRUE(d.Recursive);
  EXPECT_FALSE(d.UseDstDir || d.SaveSubDir);
  EXPECT_EQ(d.GrphKind, gkJpeg);

  // Every field differs from its default above, so one that was not stored would show up after
  // reading.
  TrecConvert c{"/pics/in", false, true, "/pics/out", true, gkGif, "s_", "_x"};
  WriteConvertSettings(c);
  EXPECT_EQ(Get("ConvRecursive"), "0");
  EXPECT_EQ(Get("ConvGrphKind"), "3");
  TrecConvert r = ReadConvertSettings();
  EXPECT_EQ(r.SrcDir, c.SrcDir);
  EXPECT_EQ(r.DstDir, c.DstDir);
  EXPECT_EQ(r.Prefix, c.Prefix);
  EXPECT_EQ(r.Suffix, c.Suffix);
  EXPECT_FALSE(r.Recursive);
  EXPECT_TRUE(r.UseDstDir && r.SaveSubDir);
  EXPECT_EQ(r.GrphKind, gkGif);
  Put("ConvGrphKind", "5");
  EXPECT_EQ(ReadConvertSettings().GrphKind, gkAvif);

  Put("ConvGrphKind", "7");
  // Text that is no number leaves Recursive at its default, true, although "0" was stored before.
  // A "2" reads as true for UseDstDir, whose default is false.
  Put("ConvRecursive", "yes");
  Put("ConvUseDstDir", "2");
  r = ReadConvertSettings();
  EXPECT_EQ(r.GrphKind, gkJpeg);
  EXPECT_TRUE(r.Recursive);
  EXPECT_TRUE(r.UseDstDir);
}

// The batch dialog's optimise option and colour count: written as decimals, read back; what is not
// one of their values reads as unset, so the dialog falls back on the main setting and the panel.
TEST_F(SettingsLayout, BatchOptimizeAndColoursIgnoreWhatTheyCannotBe) {
  EXPECT_EQ(ReadBatchOptimizeSetting(), std::nullopt);
  EXPECT_EQ(ReadBatchColoursSetting(), 0);
  WriteBatchOptimizeSetting(false);
  WriteBatchColoursSetting(100);
  EXPECT_EQ(Get("ConvOptimize"), "0");
  EXPECT_EQ(Get("ConvColours"), "100");
  EXPECT_EQ(ReadBatchOptimizeSetting(), std::optional<bool>(false));
  EXPECT_EQ(ReadBatchColoursSetting(), 100);
  WriteBatchOptimizeSetting(true);
  EXPECT_EQ(ReadBatchOptimizeSetting(), std::optional<bool>(true));
  for (const char* bad : {"", "yes", "2", " 1"}) {
    Put("ConvOptimize", bad);
    EXPECT_EQ(ReadBatchOptimizeSetting(), std::nullopt) << bad;
  }
  // Only plain digits from 2 to 256 count. 0 can stand for unset because it is no valid colour
  // count.
  const struct { const char* text; int colours; } counts[] = {
      {"2", 2}, {"256", 256}, {"7", 7}, {"1", 0}, {"257", 0}, {"-100", 0}, {"100色", 0},
      {"0x10", 0}, {" 100", 0}, {"99999999999", 0}, {"abc", 0}, {"0", 0}};
  for (const auto& c : counts) {
    Put("ConvColours", c.text);
    EXPECT_EQ(ReadBatchColoursSetting(), c.colours) << c.text;
  }
}

// The quality floor reads back as written and anything that is no figure in range reads as off.
TEST_F(SettingsLayout, MinPsnrIgnoresWhatIsNoFloor) {
  EXPECT_EQ(ReadMinPsnrSetting(), 0);
  WriteMinPsnrSetting(36.5);
  EXPECT_EQ(Get("MinPsnr"), "36.5");
  EXPECT_EQ(ReadMinPsnrSetting(), 36.5);
  WriteMinPsnrSetting(0);
  EXPECT_EQ(Get("MinPsnr"), "0");
  // The range is open at both ends: 0 means off and 200 is already too high. "1e2" would be 100
  // but is refused for its notation. EXPECT_EQ compares doubles exactly, so "199.99" must parse to
  // the same value as the literal.
  const struct { const char* text; double floor; } cases[] = {
      {"38", 38}, {"0.5", 0.5}, {"199.99", 199.99}, {"200", 0}, {"-3", 0}, {"0", 0}, {"38dB", 0}, {" 38", 0},
      {"38,5", 0}, {"inf", 0}, {"nan", 0}, {"1e2", 0}, {"", 0}, {"abc", 0}};
  for (const auto& c : cases) {
    Put("MinPsnr", c.text);
    EXPECT_EQ(ReadMinPsnrSetting(), c.floor) << c.text;
  }
}

TEST_F(SettingsLayout, FlagsKeepTheirFirstTwoFields) {
  TFlagsSetting missing = ReadFlagsSetting();
  EXPECT_TRUE(missing.previewQuality);
  EXPECT_FALSE(missing.calcPngSize);
  WriteFlagsSetting(missing);
  EXPECT_EQ(Get("Flags"), "0,0,1,0");
  // The first two fields have no meaning here but must survive a read and write: 3 and 7 come back
  // unchanged.
  Put("Flags", "3,7,0,1");
  TFlagsSetting stored = ReadFlagsSetting();
  EXPECT_FALSE(stored.previewQuality);
  EXPECT_TRUE(stored.calcPngSize);
  stored.calcPngSize = false;
  WriteFlagsSetting(stored);
  EXPECT_EQ(Get("Flags"), "3,7,0,0");
}

TEST_F(SettingsLayout, ShowPsnrIsOffUnlessStoredAsOne) {
  EXPECT_FALSE(ReadShowQualitySetting());
  WriteShowQualitySetting(true);
  EXPECT_EQ(Get("ShowPsnr"), "1");
  EXPECT_TRUE(ReadShowQualitySetting());
  Put("ShowPsnr", "yes");
  EXPECT_FALSE(ReadShowQualitySetting());
}

TEST_F(SettingsLayout, ReductionQualityFieldByField) {
  EXPECT_EQ(ReadReductionQualitySetting(), TReductionQuality{});  // missing: the plain reduction
  // Each field falls back alone: 101 becomes 0 rather than being held to a maximum, and the mode
  // after it is still read.
  struct Case { const char* text; TReductionQuality quality; };
  const Case cases[] = {
      {"5,1", {5, TDitherMode::Clamped}},
      {"12", {12, TDitherMode::Classic}},
      {"101,1", {0, TDitherMode::Clamped}},
      {"-3,7", {0, TDitherMode::Classic}},
      {"x,1", {0, TDitherMode::Clamped}},
  };
  for (const Case& c : cases) {
    Put("Reduction", c.text);
    EXPECT_EQ(ReadReductionQualitySetting(), c.quality) << c.text;
  }
  WriteReductionQualitySetting({7, TDitherMode::Clamped});
  EXPECT_EQ(Get("Reduction"), "7,1");
  EXPECT_EQ(ReadReductionQualitySetting(), (TReductionQuality{7, TDitherMode::Clamped}));
}
