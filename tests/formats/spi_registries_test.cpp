/*
 * Checks which folders the plug-in registries are built from and when the settings file is
 * written. The fixture puts one plug-in in each source folder, so the names in a registry tell
 * which folders were scanned and in what order. The main registry takes SpiDir directly, while the
 * preview registry takes its folder from the settings file and writes that file first if there is
 * none. The last test covers the INI reading and writing on its own.
 */
#include "formats/spi_registries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/spi_settings_file.h"
#include "spi_test_support.h"

namespace {

namespace fs = std::filesystem;

// Folders holding one test plug-in each, and a settings file path below a folder not yet made.
class SpiRegistries : public testing::Test {
 protected:
  SpiRegistries() {
    for (const char* name : {"program", "spidir", "ini", "fixed"}) fs::create_directory(Folder(name));
    fs::copy_file(TestPlugin("alpha"), Folder("program") + "/alpha.spi");
    fs::copy_file(TestPlugin("beta"), Folder("spidir") + "/beta.spi");
    fs::copy_file(TestPlugin("infoonly"), Folder("ini") + "/infoonly.spi");
    fs::copy_file(TestPlugin("png"), Folder("fixed") + "/png.spi");
    sources_.ProgramFolder = Folder("program");
    // The trailing slash is deliberate: the preview tests expect the folder to come back, and to
    // be written, without it.
    sources_.SpiDir = Folder("spidir") + "/";
    sources_.SettingsFile = Folder("data") + "/Quillo/CommSet.ini";
    sources_.FixedFolders = {Folder("fixed"), Folder("missing")};
  }
  std::string Folder(const std::string& name) const { return temp_.Path() + "/" + name; }

  TTempFolder temp_;
  TSpiSources sources_;
};

// A plug-in is named once per registered pattern, so alpha, with its two patterns, gives "alpha
// alpha ".
std::string Plugins(const TSpiRegistry& registry) {
  std::string names;
  for (const TSpiEntry& e : registry) names += fs::path(e.Path).stem().string() + " ";
  return names;
}

TEST_F(SpiRegistries, MainRegistryScansProgramFolderSpiDirAndTheFixedFolders) {
  EXPECT_EQ(Plugins(BuildMainSpiRegistry(sources_)), "alpha alpha beta png ");
  EXPECT_FALSE(fs::exists(sources_.SettingsFile));
}

TEST_F(SpiRegistries, PreviewRegistryTakesSpiDirOverIntoANewSettingsFile) {
  TPreviewSpiRegistry preview = BuildPreviewSpiRegistry(sources_);
  EXPECT_EQ(Plugins(preview.Registry), "alpha alpha beta png ");
  EXPECT_EQ(preview.PluginFolder, Folder("spidir"));
  EXPECT_EQ(ReadText(sources_.SettingsFile), "[SPI]\nFolder=" + Folder("spidir") + "\n");
}

TEST_F(SpiRegistries, PreviewRegistryFollowsAnExistingSettingsFileOnly) {
  // The Folder under [Other] must be passed over, and the lower-case names, the spaces around "="
  // and the closing slash must do no harm.
  temp_.Put("data/Quillo/CommSet.ini", "[Other]\nFolder=/x\n[spi]\nfolder = " + Folder("ini") + "/\n");
  std::string before = ReadText(sources_.SettingsFile);
  TPreviewSpiRegistry preview = BuildPreviewSpiRegistry(sources_);
  EXPECT_EQ(Plugins(preview.Registry), "alpha alpha infoonly png ");
  EXPECT_EQ(preview.PluginFolder, Folder("ini"));
  EXPECT_EQ(ReadText(sources_.SettingsFile), before);

  // A file without the value still counts as existing, so SpiDir is not consulted and beta stays
  // out.
  temp_.Put("data/Quillo/CommSet.ini", "[SPI]\n");
  EXPECT_EQ(Plugins(BuildPreviewSpiRegistry(sources_).Registry), "alpha alpha png ");
}

TEST_F(SpiRegistries, AFailedTakeOverIsIgnored) {
  // A plain file named "data" makes it impossible to create the folder data/Quillo, yet SpiDir
  // must still be used for this registry.
  temp_.Put("data", "a file where the settings folder should be");
  TPreviewSpiRegistry preview = BuildPreviewSpiRegistry(sources_);
  EXPECT_EQ(Plugins(preview.Registry), "alpha alpha beta png ");
  EXPECT_FALSE(fs::exists(sources_.SettingsFile));

  // With no SpiDir there is nothing to take over, so no settings file may appear.
  sources_.SpiDir.clear();
  sources_.SettingsFile = Folder("empty") + "/CommSet.ini";
  EXPECT_EQ(Plugins(BuildPreviewSpiRegistry(sources_).Registry), "alpha alpha png ");
  EXPECT_FALSE(fs::exists(sources_.SettingsFile));
}

TEST(SpiSettingsFile, WritesOneValueAndKeepsEverythingElse) {
  TTempFolder temp;
  std::string path = temp.Put("CommSet.ini", "; comment\n[A]\nFolder=a\n\n[SPI]\nOther=1\n[B]\nx=y\n");
  // The new line goes to the end of its own section, before [B], and keeps the spelling of the key
  // as passed, while the section is found regardless of case.
  ASSERT_TRUE(WriteIniValue(path, "spi", "FOLDER", "/opt/spi"));
  EXPECT_EQ(ReadText(path), "; comment\n[A]\nFolder=a\n\n[SPI]\nOther=1\nFOLDER=/opt/spi\n[B]\nx=y\n");
  ASSERT_TRUE(WriteIniValue(path, "SPI", "Folder", "/usr/spi"));
  EXPECT_EQ(ReadIniValue(path, "SPI", "Folder"), "/usr/spi");
  EXPECT_EQ(ReadIniValue(path, "A", "Folder"), "a");
  EXPECT_EQ(ReadIniValue(path, "B", "Folder"), "");
  EXPECT_EQ(ReadIniValue(temp.Path() + "/missing.ini", "SPI", "Folder"), "");
}

}  // namespace
