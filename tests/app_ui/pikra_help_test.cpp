/*
 * Checks that the help call writes a frameset page into the folder named in the settings and hands
 * its path to a replaceable opener, which here only records it.
 */
#include "app/ui/pikra_help.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_folder.h"
#include "platform/settings_store.h"

namespace {

TEST(PikraHelp, ContextCommandWritesTheFramesetAndOpensIt) {
  TTempFolder temp;
  TScopedEnv config("XDG_CONFIG_HOME", temp.Path() + "/config");
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Help", temp.Path() + "/help");
  std::vector<std::string> opened;
  // SetHelpOpener returns the opener it replaces; that one is put back at the end because this
  // lambda refers to a local vector.
  const THelpOpener previous = SetHelpOpener([&](const std::string& file) { opened.push_back(file); });
  bool callHelp = true;
  EXPECT_TRUE(AppPropertyHelp(1, 2000203, callHelp));
  EXPECT_FALSE(callHelp);
  ASSERT_EQ(opened, std::vector<std::string>{temp.Path() + "/help/tmpindex.html"});
  EXPECT_TRUE(std::filesystem::exists(opened[0]));
  callHelp = true;
  EXPECT_TRUE(AppPropertyHelp(2, 0, callHelp));  // other commands are not handled
  EXPECT_TRUE(callHelp);
  EXPECT_EQ(opened.size(), 1u);
  SetHelpOpener(previous);
}

}  // namespace
