/*
 * Drives the option dialog through its own controls and checks what reaches the settings store.
 * The fixture points XDG_CONFIG_HOME at a temporary folder, so the tests work on settings of their
 * own. Where a click or call opens a modal dialog, a runner set up beforehand answers it in the
 * user's place.
 */
#include "window/frm_option.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "window/help_contexts.h"
#include "common/temp_folder.h"
#include "controls/app_property.h"
#include "controls/folder_browser.h"
#include "controls/modal_run.h"
#include "platform/settings_store.h"

namespace {

std::string StoredSpiDir() {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\LIB", "SpiDir", value);
  return value;
}

class OptionDialog : public testing::Test {
 protected:
  // Declared before `config_`, whose initializer reads its path; destruction runs the other way
  // round.
  TTempFolder temp_;
  TScopedEnv config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  QWidget main_;
};

TEST_F(OptionDialog, PluginFolderIsStoredAtEveryChange) {
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\LIB", "SpiDir", "/opt/spi");
  TfrmOption dialog(&main_);
  EXPECT_EQ(dialog.windowTitle(), "環境設定");
  EXPECT_EQ(dialog.edtSPIDir->text(), "/opt/spi");
  // Read back while the dialog is still open: the edit alone stores, with no button pressed.
  dialog.edtSPIDir->setText("/opt/sp");
  EXPECT_EQ(StoredSpiDir(), "/opt/sp");
  dialog.edtSPIDir->clear();
  EXPECT_EQ(StoredSpiDir(), "");
}

TEST_F(OptionDialog, BrowseButtonStartsAtTheTextAndStoresTheChoice) {
  const std::string start = temp_.Put("spi/.keep"), chosen = temp_.Put("other/.keep");
  const QString startFolder = QString::fromStdString(temp_.Path() + "/spi");
  const QString chosenFolder = QString::fromStdString(temp_.Path() + "/other");
  TfrmOption dialog(&main_);
  dialog.edtSPIDir->setText(startFolder);
  QString seen;
  // Must exist before the click, since it runs inside `click()`; `seen` is therefore filled when
  // that returns.
  TScopedModalRunner runner([&](QDialog& d) {
    auto& browser = dynamic_cast<TFolderBrowser&>(d);
    seen = browser.SelectedPath();
    browser.SelectPath(chosenFolder);
    return static_cast<int>(QDialog::Accepted);
  });
  dialog.btnRefSPIDir->click();
  EXPECT_EQ(seen, startFolder);
  EXPECT_EQ(dialog.edtSPIDir->text(), chosenFolder);
  EXPECT_EQ(StoredSpiDir(), chosenFolder.toStdString());
}

TEST_F(OptionDialog, PreviewOptionAsLeftByAnyClose) {
  // From false the toggle leaves true, and the call returns true although the dialog ends as
  // Rejected.
  for (bool start : {false, true}) {
    TScopedModalRunner runner([](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmOption&>(d);
      dialog.cboxExpandNotPreview->toggle();
      return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(RunOptionDialog(&main_, start), !start);
  }
}

TEST_F(OptionDialog, HelpButtonAsksForTheDialogsContext) {
  TAppProperty app;
  // Stays -1 unless the click reaches the handler.
  int asked = -1;
  app.OnHelp = [&](int, int data, bool&) {
    asked = data;
    return true;
  };
  app.Apply();
  TfrmOption dialog(&main_);
  dialog.btnHelp->click();
  EXPECT_EQ(asked, kHelpOptionDialog);
  EXPECT_EQ(HelpContextOf(dialog.edtSPIDir), kHelpOptionDialog);
}

}  // namespace
