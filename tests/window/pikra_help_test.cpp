#include "window/pikra_help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTextBrowser>
#include <sys/stat.h>

#include "common/temp_folder.h"
#include "platform/settings_store.h"
#include "window/help_contexts.h"
#include "window/help_window.h"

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

// Where no browser takes the page (the desktop's handler finds no way, nothing else is
// installed), it opens in Pikra's own help window, whose contents open their pages beside them.
TEST(PikraHelp, WithoutABrowserThePageOpensInTheHelpWindow) {
  TTempFolder temp;
  TScopedEnv config("XDG_CONFIG_HOME", temp.Path() + "/config");
  const std::string help = temp.Path() + "/help", bin = temp.Path() + "/bin";
  std::filesystem::copy(std::string(PIKRA_BIN_DIR) + "/help", help);
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Help", help);
  std::filesystem::create_directory(bin);
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n";
  chmod((bin + "/xdg-open").c_str(), 0755);
  TScopedEnv path("PATH", bin), browser("BROWSER", "");
  ShowHelp(kHelpMenuFile + 1);  // the open command: f0200.html#0101
  THelpWindow* window = nullptr;
  auto found = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* h = qobject_cast<THelpWindow*>(w); h && h->isVisible()) window = h;
    return window != nullptr;
  };
  ASSERT_TRUE(QTest::qWaitFor(found, 20000)) << "no help window appeared";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Pikra ヘルプ"));
  EXPECT_EQ(window->Page()->source(), QUrl::fromLocalFile(QString::fromStdString(help + "/f0200.html")).resolved(QUrl("#0101")));
  EXPECT_FALSE(window->Page()->toPlainText().isEmpty());
  EXPECT_TRUE(window->Contents()->toPlainText().contains(QStringLiteral("ファイル一括変換")));
  emit window->Contents()->anchorClicked(QUrl(QStringLiteral("f0650.html")));
  EXPECT_EQ(window->Page()->source().fileName(), QStringLiteral("f0650.html"));
  EXPECT_EQ(window->Page()->documentTitle(), QStringLiteral("サイズ指定"));
  delete window;
}

// Asked from a modal dialog, the help window belongs to it, so that the dialog does not block it.
TEST(PikraHelp, HelpWindowFromAModalDialogIsNotBlockedByIt) {
  TTempFolder temp;
  TScopedEnv config("XDG_CONFIG_HOME", temp.Path() + "/config");
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Help", std::string(PIKRA_BIN_DIR) + "/help");
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  THelpWindow& window = ShowHelpWindow(kHelpRangeDialog);
  EXPECT_EQ(window.parentWidget(), &dialog);
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.Page()->source().fileName(), QStringLiteral("f0620.html"));
  delete &window;
}

}  // namespace
