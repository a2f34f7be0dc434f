// The window's scanner operations and the device and scan dialogs, against the virtual device and
// the stand-in library.
#include "scanner/ui/scan_commands.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "common/sane_test_config.h"
#include "common/temp_folder.h"
#include "controls/modal_run.h"
#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "scanner/ui/frm_scan.h"
#include "scanner/ui/frm_scan_source.h"

namespace {

// The key under which the scanner settings are kept; the tests read it through Stored and write to
// it to set up a chosen device.
constexpr const char* kKey = "SOFTWARE\\QUILLO\\Pikra";

struct TShownBox {
  std::string text, caption;
  TMessageIcon icon;
};
// Global because the hook is a lambda without captures. SetUp empties it, so each test sees its
// own boxes.
std::vector<TShownBox> g_boxes;

// Each test: its own settings file, a message box hook that records, and the virtual device at the
// configuration's defaults with the colour test picture, or with the options a test configures.
class ScanDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    SetMessageBoxHook([](const std::string& text, const std::string& caption, TMessageIcon icon) {
      g_boxes.push_back({text, caption, icon});
    });
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }

  // Replaces the virtual device's configuration. The test picture goes in front of the given
  // options so that a test need not repeat it. To take effect it has to come before the operation
  // that opens the device.
  void Configure(std::vector<std::pair<std::string, std::string>> options) {
    options.insert(options.begin(), {"test-picture", "\"Color pattern\""});
    // emplace destroys the previous configuration object before it builds the new one, so the two
    // never overlap.
    device_.emplace(options);
  }
  // Gives an empty string for a value that was never stored, which the tests use to show that
  // nothing was saved.
  static std::string Stored(const char* name) {
    std::string value;
    GetRegistryVal(HKEY_CURRENT_USER, kKey, name, value);
    return value;
  }

  TWatchdog watchdog_{120, "a scanner dialog test"};
  TTempFolder config_;
  // Must be declared after config_, whose path it takes. Being destroyed in reverse order, it also
  // goes before the folder does.
  TScopedEnv env_{"XDG_CONFIG_HOME", config_.Path()};
  std::optional<TVirtualScanner> device_{std::in_place, std::vector<std::pair<std::string, std::string>>{
                                                            {"test-picture", "\"Color pattern\""}}};
  QWidget owner_;
};

// Presses "スキャン" after letting the test change the dialog, and waits for the scan to end.
TModalRunner ScanRunner(std::function<void(TfrmScan&)> before = {}, std::function<void(TfrmScan&)> during = {}) {
  // Captures by value, because the two callbacks are parameters that are gone by the time a dialog
  // is shown. One runner serves both dialogs: the device dialog is accepted with whatever it has
  // preselected, and any dialog other than these two makes the cast below throw.
  return [=](QDialog& dialog) {
    if (auto* source = dynamic_cast<TfrmScanSource*>(&dialog)) {  // no device chosen yet
      EXPECT_TRUE(QTest::qWaitFor([&] { return source->Listed(); }, 20000));
      return int(QDialog::Accepted);
    }
    auto& scan = dynamic_cast<TfrmScan&>(dialog);
    if (before) before(scan);
    bool ended = false;
    // Connected before the click, so the end of even a very short scan is not missed.
    QObject::connect(&scan, &TfrmScan::ScanEnded, [&] { ended = true; });
    scan.ScanButton()->click();
    // Runs while the scan is under way, which is where a test can cancel it or look at the
    // progress bar.
    if (during) during(scan);
    // qWaitFor keeps the event loop turning, without which the dialog could not handle what the
    // scan reports.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
    return scan.result();
  };
}

TEST_F(ScanDialogsTest, TheChosenDeviceIsStoredAndOfferedAgain) {
  std::vector<std::string> listed;
  TScopedModalRunner runner([&](QDialog& dialog) {
    auto& source = dynamic_cast<TfrmScanSource&>(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.Listed(); }, 20000));
    for (int i = 0; i < source.List()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = source.List()->topLevelItem(i);
      listed.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
    }
    // The runner serves both calls below: the first finds nothing stored and expects the first
    // device, the second expects the stored test:1.
    EXPECT_EQ(source.Selected(), Stored("TwainSource").empty() ? "test:0" : Stored("TwainSource"));
    source.List()->setCurrentItem(source.List()->topLevelItem(1));
    return int(QDialog::Accepted);
  });
  TWAIN_SelectImageSource(&owner_);
  // Checked between the two calls, because the runner adds to the list again the second time.
  EXPECT_EQ(listed, (std::vector<std::string>{"test:0|Noname|frontend-tester", "test:1|Noname|frontend-tester"}));
  EXPECT_EQ(Stored("TwainSource"), "test:1");
  TWAIN_SelectImageSource(&owner_);  // selects test:1 first this time
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ScanDialogsTest, CancellingTheDeviceDialogKeepsTheDefault) {
  // Without a default, scanning asks for a device; cancelled, nothing is scanned.
  std::vector<std::string> shown;
  {
    TScopedModalRunner runner([&](QDialog& dialog) {
      shown.push_back(dynamic_cast<TfrmScanSource*>(&dialog) ? "source" : "scan");
      return int(QDialog::Rejected);
    });
    // Both kinds of dialog would be rejected and noted, so the list shows that the scan dialog
    // never came up after the device dialog was cancelled.
    EXPECT_EQ(TwainAcquireDib(&owner_), nullptr);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"source"});
  EXPECT_EQ(Stored("TwainSource"), "");
  EXPECT_TRUE(g_boxes.empty());

  SetRegistryVal(HKEY_CURRENT_USER, kKey, "TwainSource", "test:0");
  TScopedModalRunner runner([](QDialog& dialog) {
    auto& source = dynamic_cast<TfrmScanSource&>(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.Listed(); }, 20000));
    // Moves the selection away from the stored device before rejecting; otherwise an unchanged
    // value would prove nothing.
    source.List()->setCurrentItem(source.List()->topLevelItem(1));
    return int(QDialog::Rejected);
  });
  TWAIN_SelectImageSource(&owner_);
  EXPECT_EQ(Stored("TwainSource"), "test:0");
}

TEST_F(ScanDialogsTest, ScanWithTheDialogsModeAndResolution) {
  TScopedModalRunner runner(ScanRunner([](TfrmScan& scan) {
    EXPECT_EQ(scan.ModeBox()->currentText().toStdString(), "グレー");
    // The box shows translated captions, so the entry is found by its data, the library's own name
    // for the mode.
    scan.ModeBox()->setCurrentIndex(scan.ModeBox()->findData(QStringLiteral("Color")));
    scan.ResolutionRange()->setValue(100);
  }));
  void* dib = TwainAcquireDib(&owner_);  // no device chosen yet: the device dialog first
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(Stored("TwainSource"), "test:0");
  auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  EXPECT_EQ(h->biBitCount, 24);
  EXPECT_EQ(h->biWidth, 314);  // 80 x 100 mm at 100 dpi
  // 100 mm at 100 dpi is 393.7 rows and 80 mm is 314.96 columns, both cut off.
  EXPECT_EQ(h->biHeight, 393);
  TwainFreeDib(dib);
  // Freeing also clears the caller's pointer.
  EXPECT_EQ(dib, nullptr);
  EXPECT_EQ(Stored("TwainMode"), "Color");
  EXPECT_EQ(Stored("TwainResolution"), "100");
  EXPECT_TRUE(g_boxes.empty());

  // The next scan starts from the stored mode and resolution.
  TScopedModalRunner again(ScanRunner([](TfrmScan& scan) {
    EXPECT_EQ(scan.ModeBox()->currentData().toString().toStdString(), "Color");
    EXPECT_EQ(scan.ResolutionRange()->value(), 100);
    scan.ModeBox()->setCurrentIndex(scan.ModeBox()->findData(QStringLiteral("Gray")));
  }));
  dib = TwainAcquireDib(&owner_);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount, 8);
  TwainFreeDib(dib);
}

TEST_F(ScanDialogsTest, CancelMidwayDeliversNothingAndSaysNothing) {
  // Reads of ten rows (5 %); the scanning thread waits at 10 % until the cancel button is pressed.
  Configure({{"read-limit", "true"}, {"read-limit-size", "1570"}});
  // Shared between the scanning thread, which runs the progress callback, and the test's thread,
  // hence atomic.
  std::atomic<bool> reached{false}, pressed{false};
  std::atomic<int> last{0};
  TScopedModalRunner runner(ScanRunner(
      [&](TfrmScan& scan) {
        scan.OnScanProgress = [&](int percent) {
          last = percent;
          // The exchange lets just the first report of 10 % or more wait; later ones return at
          // once. Ten rows of 196 are 5.1 %, so that is the second read.
          if (percent < 10 || reached.exchange(true)) return;
          // At most 2000 x 10 ms = 20 s, so a test that fails before pressing the button does not
          // block the thread for good.
          for (int i = 0; i < 2000 && !pressed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
      },
      [&](TfrmScan& scan) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return reached.load(); }, 20000));
        scan.CancelButton()->click();
        // Checked while the scanning thread is still held, so the button must react to the click
        // itself and not to the end of the scan.
        EXPECT_FALSE(scan.CancelButton()->isEnabled());
        EXPECT_EQ(scan.CancelButton()->text().toStdString(), "中止しています...");
        pressed = true;
      }));
  EXPECT_EQ(TwainAcquireDib(&owner_), nullptr);
  EXPECT_GE(last, 10);
  // Once released, the scan may finish the read in hand (about 15 %) but must not go on to 20 %.
  EXPECT_LT(last, 20);
  EXPECT_TRUE(g_boxes.empty());
  // The mode is stored after a successful scan, not when the button is pressed.
  EXPECT_EQ(Stored("TwainMode"), "");
}

TEST_F(ScanDialogsTest, ScanOfUnknownHeightShowsABusyBar) {
  Configure({{"hand-scanner", "true"}});
  std::atomic<bool> paused{false}, seen{false};
  TScopedModalRunner runner(ScanRunner(
      [&](TfrmScan& scan) {
        scan.OnScanProgress = [&](int percent) {
          // A negative percentage means that the height is unknown. The first such report holds
          // the scan until the bar has been looked at.
          if (percent >= 0 || paused.exchange(true)) return;
          for (int i = 0; i < 2000 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
      },
      [&](TfrmScan& scan) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
        // share.
        EXPECT_TRUE(QTest::qWaitFor([&] { return paused && scan.Progress()->maximum() == 0; }, 20000));
        seen = true;
      }));
  void* dib = TwainAcquireDib(&owner_);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(dib)->biWidth, 216);
  TwainFreeDib(dib);
}

TEST_F(ScanDialogsTest, FailuresAreReportedAndDeliverNothing) {
  bool ran = false;
  TScopedModalRunner runner([&](QDialog&) {
    ran = true;
    return int(QDialog::Rejected);
  });
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "TwainSource", "test:9");
  EXPECT_EQ(TwainAcquireDib(&owner_), nullptr);
  // The device is opened before the scan dialog is made, so the failure gives the message box and
  // no dialog.
  EXPECT_FALSE(ran);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "スキャナー「test:9」を開けません: Invalid argument");
  EXPECT_EQ(g_boxes[0].caption, "TWAIN Error");
  EXPECT_EQ(g_boxes[0].icon, TMessageIcon::Warning);
}

TEST_F(ScanDialogsTest, ABackendThatHangsOverItsOptionsIsReported) {
  SetScanHelperCommand({PIKRA_BIN_DIR "/pikra-scan", "--library", PIKRA_BIN_DIR "/libpikra-fake-sane.so"});
  // Set before the scan starts the helper, which takes its environment from this process.
  TScopedEnv hang("PIKRA_FAKE_SANE", "hang-options");
  const TScanTimeouts limits = ScanTimeouts();
  TScanTimeouts shorter = limits;
  // Shortens the wait for an answer; the 1 second in the expected text comes from this value.
  shorter.answerMs = 1000;
  SetScanTimeouts(shorter);
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "TwainSource", "fake:0");
  bool ran = false;
  TScopedModalRunner runner([&](QDialog&) {
    ran = true;
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(TwainAcquireDib(&owner_), nullptr);
  // The limits and the helper command are global. They are put back before the assertions, because
  // a failing ASSERT would leave the test at once.
  SetScanTimeouts(limits);
  SetScanHelperCommand({});
  EXPECT_FALSE(ran);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "スキャナーが 1 秒たっても応答しないため、スキャナーの補助プログラムを終了しました");
}

TEST_F(ScanDialogsTest, TheDeviceDialogClosesWhileABackendHangsInTheSearch) {
  SetScanHelperCommand({PIKRA_BIN_DIR "/pikra-scan", "--library", PIKRA_BIN_DIR "/libpikra-fake-sane.so"});
  TScopedEnv hang("PIKRA_FAKE_SANE", "hang-list");
  // Starts as true, so the final check also fails if the dialog was never shown.
  bool listed = true;
  TScopedModalRunner runner([&](QDialog& dialog) {
    // Looks without waiting: the search is hanging, so the list cannot be there and waiting would
    // only run into the time limit.
    listed = dynamic_cast<TfrmScanSource&>(dialog).Listed();
    return int(QDialog::Rejected);
  });
  TWAIN_SelectImageSource(&owner_);  // the search is given up when the dialog goes
  SetScanHelperCommand({});
  EXPECT_FALSE(listed);
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
