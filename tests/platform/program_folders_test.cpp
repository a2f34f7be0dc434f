/*
 * Checks how the program's folders follow from the environment, with TScopedEnv setting variables
 * for one block at a time. Returned folders carry no trailing slash, so callers can append "/" and
 * a name.
 */
#include "platform/program_folders.h"

#include <gtest/gtest.h>

#include "common/temp_folder.h"

namespace {

TEST(ProgramFoldersTest, XdgVariablesWinWhenAbsolute) {
  TScopedEnv home("HOME", "/home/someone");
  {
    TScopedEnv config("XDG_CONFIG_HOME", "/tmp/conf/");
    TScopedEnv data("XDG_DATA_HOME", "/tmp/data");
    EXPECT_EQ(ConfigHomeFolder(), "/tmp/conf");
    EXPECT_EQ(LocalAppDataFolder(), "/tmp/data");
    EXPECT_EQ(CommSetIniPath(), "/tmp/data/Quillo/CommSet.ini");
  }
  // A relative or empty value counts as unset, and the folder is then built from HOME.
  TScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
  TScopedEnv data("XDG_DATA_HOME", "");
  EXPECT_EQ(ConfigHomeFolder(), "/home/someone/.config");
  EXPECT_EQ(LocalAppDataFolder(), "/home/someone/.local/share");
}

TEST(ProgramFoldersTest, SystemConfigFoldersKeepOrderAndDefault) {
  {
    // "rel" is relative and the third field empty, so both drop out.
    TScopedEnv dirs("XDG_CONFIG_DIRS", "/a:rel::/b/");
    EXPECT_EQ(ConfigSystemFolders(), (std::vector<std::string>{"/a", "/b"}));
  }
  TScopedEnv dirs("XDG_CONFIG_DIRS", "");
  EXPECT_EQ(ConfigSystemFolders(), std::vector<std::string>{"/etc/xdg"});
}

TEST(ProgramFoldersTest, ProgramAndPluginFolders) {
  EXPECT_EQ(ProgramFolder(), PIKRA_BIN_DIR);
  EXPECT_EQ(WindowsFolder(), "/usr/lib/pikra/spi");
  EXPECT_FALSE(SystemFolder().empty());
  EXPECT_NE(SystemFolder().back(), '/');
}

}  // namespace
