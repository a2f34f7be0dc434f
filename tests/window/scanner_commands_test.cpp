// The main window's scanner commands against the scanner library's virtual device, and against a
// backend that crashes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "window/frm_pikra.h"
#include "window/frm_progress.h"
#include "window/pikra_controller.h"
#include "common/sane_test_config.h"
#include "common/temp_folder.h"
#include "controls/modal_run.h"
#include "formats/bmp_file.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "scanner/ui/frm_scan.h"
#include "scanner/ui/frm_scan_source.h"

namespace {

// Drives the main window's scanner actions through a real window and controller, with a callback
// answering the modal dialogs. Each test calls Start, triggers an action and then inspects the
// engine. Message box texts collect here and the controller's own errors in errors_, so a test can
// tell which way a failure was reported.
std::vector<std::string> gBoxes;

class ScannerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is shared by all the tests in the process, so texts from an earlier one must go
    // first.
    gBoxes.clear();
    SetMessageBoxHook([](const std::string& text, const std::string&, TMessageIcon) { gBoxes.push_back(text); });
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }

  // The hooks are set before InitMainForm and FormShow, so that errors raised while the window
  // starts already reach errors_. It is not part of SetUp because each test chooses whether a
  // scanner is available.
  void Start(bool scannerAvailable) {
    controller_.ShowLoadError = [this](const QString& t) { errors_ << t; };
    controller_.ShowAppError = [this](const QString& t) { errors_ << t; };
    controller_.ScannerAvailable = [scannerAvailable] { return scannerAvailable; };
    controller_.InitMainForm();
    window_.show();
    controller_.FormShow();
  }

  // Members are built in this order and destroyed in reverse. The watchdog therefore spans the
  // life of all the others, env_ can use folder_'s path and redirects the settings before the
  // window exists, and window_ outlives the controller that is built on it.
  TWatchdog watchdog_{120, "a scanner command test"};
  TVirtualScanner device_{{{"mode", "Color"}, {"test-picture", "\"Color pattern\""}}};
  TTempFolder folder_;
  TScopedEnv env_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  TfrmPikra window_;
  TPikraController controller_{window_, {}};
  QStringList errors_;
};

// Chooses the first device in the device dialog, and scans with the scan dialog's defaults.
int AnswerDialogs(QDialog& dialog) {
  if (auto* source = dynamic_cast<TfrmScanSource*>(&dialog)) {
    // The wait runs the event loop until the list is filled; before that there may be no item 0 to
    // choose.
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->Listed(); }, 20000));
    source->List()->setCurrentItem(source->List()->topLevelItem(0));
    return QDialog::Accepted;
  }
  // The cast is to a reference, so a dialog of any other type throws std::bad_cast instead of
  // being answered wrongly.
  auto& scan = dynamic_cast<TfrmScan&>(dialog);
  bool ended = false;
  // Connected before the click, so that a scan ending at once is not missed.
  QObject::connect(&scan, &TfrmScan::ScanEnded, [&] { ended = true; });
  scan.ScanButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
  // The dialog's own result is passed on, so a failed scan is not turned into an accepted one.
  return scan.result();
}

TEST_F(ScannerCommandsTest, WithoutTheLibraryBothCommandsStayGreyed) {
  Start(false);
  EXPECT_FALSE(window_.Action("actSelectTwain")->isEnabled());
  EXPECT_FALSE(window_.Action("actInputTwain")->isEnabled());
  EXPECT_TRUE(window_.Action("actOpen")->isEnabled());
}

TEST_F(ScannerCommandsTest, ScannedPictureBecomesTheNewPictureKeepingTitleAndStop) {
  Start(true);
  ASSERT_TRUE(window_.Action("actSelectTwain")->isEnabled());
  ASSERT_TRUE(window_.Action("actInputTwain")->isEnabled());
  TScopedModalRunner runner(AnswerDialogs);
  window_.Action("actSelectTwain")->trigger();
  std::string stored;
  GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "TwainSource", stored);
  EXPECT_EQ(stored, "test:0");

  // A file whose generation was cancelled: the engine is stopped and the title names the file.
  TrecPicture file{};
  // 300 by 200 differs from the 157 by 196 of the scan, so the size checks below cannot pass on
  // this earlier picture.
  RecPictureCreate(file, {}, 300, 200, 24, false);
  std::string name = folder_.Path() + "/first.bmp";
  SaveBmpFile(name, file.pBIHeader, file.pBits, false);
  RecPictureFree(file);
  controller_.Engine().SetWorkerThreads(1);  // one variant after the other: the cancel is exact
  controller_.ProgressCreated = [](TfrmProgress& progress) {
    uint32_t tick = 0;
    // Each reading is 1000 further on (1000, 2000, 3000), so the dialog sees time pass without the
    // test waiting.
    progress.TickCount = [tick]() mutable { return tick += 1000; };
    progress.Cancelled = true;
  };
  ASSERT_TRUE(controller_.OpenPictureFile(QString::fromStdString(name)));
  ASSERT_TRUE(controller_.Engine().Stopped());
  // Without this the GenerateVariants call below would be cancelled as well.
  controller_.ProgressCreated = nullptr;
  QString title = window_.windowTitle();

  window_.Action("actInputTwain")->trigger();
  const TrecPicture& loaded = controller_.Engine().LoadedPicture();
  ASSERT_EQ(RecPictureWidth(loaded), 157);
  ASSERT_EQ(RecPictureHeight(loaded), 196);
  EXPECT_EQ(RecPictureBitCount(loaded), 24);
  const uint8_t* red = RecPicturePixelAddress(loaded, 2, 7);  // blue, green, red
  EXPECT_EQ((std::vector<uint8_t>{red[0], red[1], red[2]}), (std::vector<uint8_t>{0, 0, 255}));
  const uint8_t* grid = RecPicturePixelAddress(loaded, 0, 0);
  EXPECT_EQ(grid[0], 0x55);
  EXPECT_TRUE(controller_.Engine().Stopped());
  EXPECT_EQ(window_.windowTitle(), title);
  EXPECT_EQ(controller_.CurrentFileName().toStdString(), name);
  // The save dialog proposes no name made from the earlier file, which it would overwrite.
  controller_.Engine().Resume();
  controller_.Engine().GenerateVariants();
  // A marker that tells a dialog never asked for from one that was offered an empty name.
  QString proposed = QStringLiteral("not asked");
  controller_.AskSaveName = [&](const QString&, const QString& offered, const QString&, QString&) {
    proposed = offered;
    return QString();
  };
  controller_.btnSaveClick(controller_.Engine().PanelTag(0));
  EXPECT_NE(proposed, QStringLiteral("not asked"));
  EXPECT_FALSE(proposed.contains(QStringLiteral("first"))) << proposed.toStdString();
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ScannerCommandsTest, AFailedScanLeavesThePictureAlone) {
  Start(true);
  // Stored directly, so the scan uses a device the library refuses without going through the
  // selection dialog.
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "TwainSource", "test:9");
  TScopedModalRunner runner(AnswerDialogs);
  window_.Action("actInputTwain")->trigger();
  EXPECT_FALSE(controller_.Engine().HasPicture());
  EXPECT_EQ(gBoxes, std::vector<std::string>{"スキャナー「test:9」を開けません: Invalid argument"});
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ScannerCommandsTest, ABackendThatCrashesCostsOnlyTheScan) {
  Start(true);
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "TwainSource", "fake:0");
  // The scan runs in a helper process, here started with the fake library, so an abort there ends
  // the helper and not the window.
  SetScanHelperCommand({PIKRA_BIN_DIR "/pikra-scan", "--library", PIKRA_BIN_DIR "/libpikra-fake-sane.so"});
  {
    // Set before the trigger so that the helper inherits it; the block's end removes it again
    // ahead of the second scan.
    TScopedEnv crash("PIKRA_FAKE_SANE", "abort-read");
    TScopedModalRunner runner(AnswerDialogs);
    window_.Action("actInputTwain")->trigger();
  }
  SetScanHelperCommand({});
  EXPECT_FALSE(controller_.Engine().HasPicture());
  // Signal 6 is SIGABRT, the way abort() ends a process.
  EXPECT_EQ(gBoxes, std::vector<std::string>{"スキャナーの補助プログラムが異常終了しました (シグナル 6)"});

  // The window goes on, and scans again from the virtual device.
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "TwainSource", "test:0");
  TScopedModalRunner runner(AnswerDialogs);
  window_.Action("actInputTwain")->trigger();
  ASSERT_TRUE(controller_.Engine().HasPicture());
  EXPECT_EQ(RecPictureWidth(controller_.Engine().LoadedPicture()), 157);
  EXPECT_TRUE(errors_.isEmpty());
}

}  // namespace
