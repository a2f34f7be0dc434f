/*
 * Tests the recent-file list in memory and as stored: adding a path puts it first, Load merges
 * entries kept in an older layout, and Save clears stored entries past its own end.
 */
#include "engine/recent_files.h"

#include <gtest/gtest.h>

#include "common/temp_folder.h"
#include "platform/settings_store.h"

namespace {

std::string Hist(const std::string& name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, name, value);
  return value;
}

// The sixth add pushes out /a; adding /c again moves it to the front instead of listing it twice.
TEST(TRecentFiles, AtMostFiveMostRecentFirst) {
  TRecentFiles list;
  for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/f"}) list.Add(f);
  list.Add("/c");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/c", "/f", "/e", "/d", "/b"}));
}

TEST(TRecentFiles, TakesOverTheOlderListAndDeletesBeyondTheEnd) {
  TTempFolder folder;
  TScopedEnv env("XDG_CONFIG_HOME", folder.Path());
  SetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "H0", "/older.png");
  SetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "Count", "1");
  SetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "H1", "/one.png");
  SetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "H2", "/two.png");
  TRecentFiles list;
  list.Load();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/older.png", "/one.png", "/two.png"}));
  EXPECT_EQ(Hist("H0"), "");
  EXPECT_EQ(Hist("Count"), "");

  // H2 was stored above, so saving a single entry has to remove it as well as overwrite H1.
  TRecentFiles shorter;
  shorter.Add("/only.png");
  shorter.Save();
  EXPECT_EQ(Hist("H1"), "/only.png");
  EXPECT_EQ(Hist("H2"), "");
}

}  // namespace
