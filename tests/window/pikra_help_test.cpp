#include "window/pikra_help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_folder.h"
#include "platform/settings_store.h"
#include "window/help_contexts.h"

namespace {

TEST(PikraHelp, ContextCommandWritesTheFramesetAndOpensIt) {
  TTempFolder temp;
  TScopedEnv config("XDG_CONFIG_HOME", temp.Path() + "/config");
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Help", temp.Path() + "/help");
  std::vector<std::string> opened;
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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every context the windows use opens a page that exists, at an anchor the page has, in the help
// folder the build puts beside the programs.
TEST(HelpPages, EveryContextHasItsPageAndAnchor) {
  for (int context : kHelpContexts) {
    char page[32], anchor[32];
    std::snprintf(page, sizeof page, "f%.4d.html", context / 10000);
    std::snprintf(anchor, sizeof anchor, "id=\"%.4d\"", context % 10000);
    const std::string text = Slurp(std::string(PIKRA_BIN_DIR) + "/help/" + page);
    ASSERT_FALSE(text.empty()) << page;
    EXPECT_NE(text.find(anchor), std::string::npos) << page << " lacks " << anchor;
  }
  EXPECT_FALSE(Slurp(std::string(PIKRA_BIN_DIR) + "/help/menu.html").empty());
}

}  // namespace
