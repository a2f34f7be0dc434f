/*
 * Drives the size dialog as a user would and checks what its edits, labels and returned setting
 * then say. The fixture builds a new dialog for each test; a test calls Setup with the picture's
 * extents and a setting, changes widgets, then reads Setting(). In a TSizeSetting the first two
 * values are width and height, in hundredths of a percent when the third is 0 and in pixels when
 * it is 1, so 10000 is 100 %. The last two are the list positions of cmbReduce and cmbExpand.
 */
#include "window/frm_set_size.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "window/help_contexts.h"
#include "engine/settings_layout.h"
#include "controls/app_property.h"
#include "common/temp_folder.h"
#include "controls/edit_track_bar_vex.h"
#include "controls/speed_button_vex.h"

namespace {

class SizeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the dialog is built, so that settings are looked up under the temporary folder
    // from the start.
    env_ = std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", folder_.Path());
    dialog_ = std::make_unique<TfrmSetSize>(&owner_);
  }
  void TearDown() override { dialog_.reset(); }
  TfrmSetSize& d() { return *dialog_; }
  // Types a whole new text into an edit, as the user does after selecting it.
  static void Type(TEditTrackBarVex* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    // Keys arrive one at a time, so typing 320 passes through 3 and 32, and the dialog may react
    // to each.
    QTest::keyClicks(edit, text);
  }
  QStringList Labels() { return {d().lblWidth->text(), d().lblHeight->text()}; }

  TTempFolder folder_;
  std::unique_ptr<TScopedEnv> env_;
  // Declared before dialog_ and so destroyed after it: a Qt parent deletes the children it still
  // has, and dialog_ owns the dialog too.
  QWidget owner_;
  std::unique_ptr<TfrmSetSize> dialog_;
};

TEST_F(SizeDialog, OtherUnitLabelsAndUnitSwitch) {
  d().Setup(640, 480, TSizeSetting{});
  EXPECT_EQ(d().edtWidth->text(), "100");
  EXPECT_EQ(Labels(), (QStringList{"640 ピクセル", "480 ピクセル"}));
  EXPECT_EQ(d().lblTanni->text(), "%");
  d().cmbTanni->setCurrentIndex(1);
  EXPECT_EQ(d().edtWidth->text(), "640");
  EXPECT_EQ(d().edtHeight->text(), "480");
  EXPECT_EQ(Labels(), (QStringList{"100 %", "100 %"}));
  EXPECT_EQ(d().lblTanni->text(), "ピクセル");
  EXPECT_EQ(d().edtWidth->Max(), 4096);
  EXPECT_EQ(d().Setting(), (TSizeSetting{640, 480, 1, 1, 2}));
  // 333 × 333 pixels of 1000 × 1000 become whole percents.
  d().Setup(1000, 1000, TSizeSetting{333, 333, 1, 1, 2});
  // 333 of 1000 is 33.3 %, which becomes 3300 and not 3330.
  d().cmbTanni->setCurrentIndex(0);
  EXPECT_EQ(d().Setting(), (TSizeSetting{3300, 3300, 0, 1, 2}));
  EXPECT_EQ(d().edtWidth->text(), "33");
  // 1 % of a 50-pixel picture is still one pixel.
  d().Setup(50, 50, TSizeSetting{100, 100, 0, 1, 2});
  EXPECT_EQ(Labels(), (QStringList{"1 ピクセル", "1 ピクセル"}));
}

TEST_F(SizeDialog, AspectLockFollowsTheOtherExtent) {
  d().Setup(640, 480, TSizeSetting{640, 480, 1, 1, 2});
  ASSERT_TRUE(d().cboxSameShape->isChecked());
  Type(d().edtWidth, "320");
  EXPECT_EQ(d().edtHeight->text(), "240");
  EXPECT_EQ(d().Setting(), (TSizeSetting{320, 240, 1, 1, 2}));
  EXPECT_EQ(Labels(), (QStringList{"50 %", "50 %"}));
  // The lock works both ways and keeps the picture's 640:480 ratio: 120 × 640 / 480 = 160.
  Type(d().edtHeight, "120");
  EXPECT_EQ(d().edtWidth->text(), "160");
  // Percent: both alike.
  d().cmbTanni->setCurrentIndex(0);
  Type(d().edtWidth, "12.5");
  EXPECT_EQ(d().Setting(), (TSizeSetting{1250, 1250, 0, 1, 2}));
  // Unlocked, the other extent stays; locking again makes it follow at once.
  d().cboxSameShape->setChecked(false);
  Type(d().edtHeight, "30");
  EXPECT_EQ(d().Setting().Width, 1250);
  EXPECT_EQ(d().Setting().Height, 3000);
  // The height takes the width's value, although the height was the one edited last.
  d().cboxSameShape->setChecked(true);
  EXPECT_EQ(d().Setting().Height, 1250);
  EXPECT_EQ(d().edtHeight->text(), "12.5");
}

// With the lock on, the pixel limit shrinks both extents by one factor; without it each is held on
// its own. The pixel track bars reach twice the picture's extents.
TEST_F(SizeDialog, AspectLockedLimitScalesBothExtents) {
  for (bool locked : {true, false}) {
    // Setup does not switch the lock on, so the round before must not leave it off.
    d().cboxSameShape->setChecked(true);
    // 1600 % of 640 × 480 is 10240 × 7680. Locked, both shrink by 4096 / 10240 = 0.4 to 4096 ×
    // 3072; unlocked, each stops at 4096.
    d().Setup(640, 480, TSizeSetting{160000, 160000, 0, 1, 2});
    d().cboxSameShape->setChecked(locked);
    d().cmbTanni->setCurrentIndex(1);
    const TSizeSetting expected = locked ? TSizeSetting{4096, 3072, 1, 1, 2} : TSizeSetting{4096, 4096, 1, 1, 2};
    EXPECT_EQ(d().Setting(), expected) << locked;
    EXPECT_EQ(d().edtHeight->text(), locked ? "3072" : "4096");
  }
  // Typed in pixels: the follower would pass 4096, so the typed extent gives way.
  d().cboxSameShape->setChecked(true);
  d().Setup(480, 640, TSizeSetting{480, 640, 1, 1, 2});
  // A width of 4000 would need a height of 4000 × 640 / 480 = 5333. The height stops at 4096 and
  // the width falls back to 4096 × 480 / 640 = 3072.
  Type(d().edtWidth, "4000");
  EXPECT_EQ(d().Setting(), (TSizeSetting{3072, 4096, 1, 1, 2}));
  EXPECT_EQ(d().edtWidth->text(), "3072");
  EXPECT_EQ(d().edtHeight->text(), "4096");
  Type(d().edtHeight, "300");
  EXPECT_EQ(d().Setting(), (TSizeSetting{225, 300, 1, 1, 2}));
  EXPECT_EQ(d().edtHeight->text(), "300");
  const struct {
    int32_t width, height;
    double widthEnd, heightEnd;
  } bars[] = {{640, 480, 1280, 960}, {3000, 1500, 4096, 3000}, {10, 20, 20, 40}};
  // Twice the extent is capped at the pixel limit: 3000 gives 4096 rather than 6000, while 1500
  // gives 3000.
  for (const auto& b : bars) {
    d().Setup(b.width, b.height, TSizeSetting{b.width, b.height, 1, 1, 2});
    EXPECT_EQ(d().edtWidth->TrackBarMax(), b.widthEnd) << b.width;
    EXPECT_EQ(d().edtHeight->TrackBarMax(), b.heightEnd) << b.height;
  }
  d().Setup(640, 480, TSizeSetting{});
  EXPECT_EQ(d().edtWidth->TrackBarMax(), 200);  // percent
}

// Setup keeps the lock for equal percents or for exactly the picture's own pixels. 320 × 240
// unlocks it even though its ratio matches 640 × 480.
TEST_F(SizeDialog, SetupUnlocksForSettingsTheLockCannotMake) {
  struct Case { TSizeSetting size; bool locked; };
  const Case cases[] = {
      {{5000, 5000, 0, 1, 2}, true}, {{5000, 6000, 0, 1, 2}, false},
      {{640, 480, 1, 1, 2}, true},   {{320, 240, 1, 1, 2}, false},  // pixels other than the base
  };
  for (const Case& c : cases) {
    d().cboxSameShape->setChecked(true);
    d().Setup(640, 480, c.size);
    EXPECT_EQ(d().cboxSameShape->isChecked(), c.locked) << c.size.Width << "x" << c.size.Height;
    EXPECT_EQ(d().Setting(), c.size);
  }
  // The last case left the lock off, and equal percents alone do not bring it back.
  d().Setup(640, 480, TSizeSetting{});
  EXPECT_FALSE(d().cboxSameShape->isChecked());  // never switched on by Setup
}

TEST_F(SizeDialog, LimitsHoldForTypedPastedAndStoredValues) {
  d().Setup(640, 480, TSizeSetting{});
  // Without the lock, the width's limits do not carry over to the height.
  d().cboxSameShape->setChecked(false);
  Type(d().edtWidth, "9999");
  EXPECT_EQ(d().edtWidth->text(), "9999");  // as typed, but held at 1600 %
  EXPECT_EQ(d().Setting().Width, 160000);
  // Zero is held at the lower limit of 1 %, stored as 100.
  Type(d().edtWidth, "0");
  EXPECT_EQ(d().Setting().Width, 100);
  d().cmbTanni->setCurrentIndex(1);
  QApplication::clipboard()->setText("50000");
  d().edtHeight->setFocus();
  d().edtHeight->selectAll();
  QTest::keyClick(d().edtHeight, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(d().edtHeight->text(), "5000");  // at most four characters
  EXPECT_EQ(d().Setting().Height, 4096);
  QApplication::clipboard()->setText("-1e5x");
  d().edtHeight->selectAll();
  QTest::keyClick(d().edtHeight, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(d().edtHeight->text(), "15");  // only the digits pass
  // Stored values are held to their ranges too: the width comes down to 4096, the height up to 1,
  // and the list positions 7 and 9 come back as 1 and 2.
  d().Setup(640, 480, TSizeSetting{999999, -3, 1, 7, 9});
  EXPECT_EQ(d().Setting(), (TSizeSetting{4096, 1, 1, 1, 2}));
  EXPECT_EQ(d().edtWidth->text(), "4096");
}

TEST_F(SizeDialog, DefaultButtonStoresTheSetting) {
  TSizeSetting adopted;
  d().OnDefaultSize = [&](const TSizeSetting& s) { adopted = s; };
  d().Setup(640, 480, TSizeSetting{5000, 5000, 0, 1, 2});
  d().cmbExpand->setCurrentIndex(2);
  d().cmbReduce->setCurrentIndex(1);
  // One click both writes the setting to the store as comma-separated text and hands it to
  // OnDefaultSize.
  d().btnDefault->click();
  EXPECT_EQ(ReadPikraValue("DefSize"), "5000,5000,0,1,2");
  EXPECT_EQ(adopted, (TSizeSetting{5000, 5000, 0, 1, 2}));
  d().cmbReduce->setCurrentIndex(0);
  d().cmbExpand->setCurrentIndex(1);
  EXPECT_EQ(d().Setting(), (TSizeSetting{5000, 5000, 0, 0, 1}));
}

TEST_F(SizeDialog, DrivenThroughItsWidgets) {
  owner_.show();
  d().Setup(800, 600, TSizeSetting{});
  // open() returns at once, unlike exec(), so the test can go on to work the widgets.
  d().open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d()));
  EXPECT_EQ(d().windowTitle(), "サイズ指定");
  EXPECT_EQ(HelpContextOf(d().edtWidth), kHelpSizeDialog);
  d().cboxSameShape->click();
  EXPECT_FALSE(d().cboxSameShape->isChecked());
  d().cboxSameShape->click();  // on again: the height follows the width
  ASSERT_TRUE(d().cboxSameShape->isChecked());
  d().edtWidth->setFocus();
  d().edtWidth->selectAll();
  QTest::keyClicks(d().edtWidth, "50");
  QTest::keyClick(d().edtWidth, Qt::Key_PageUp);  // 50 → 55
  QTest::mouseClick(d().edtWidth->DownButton(), Qt::LeftButton);  // 55 → 54
  d().cmbTanni->setFocus();
  // The switch converts the current 54 %: 800 × 0.54 = 432 and 600 × 0.54 = 324.
  QTest::keyClick(d().cmbTanni, Qt::Key_Down);  // pixels
  EXPECT_EQ(d().edtWidth->text(), "432");
  EXPECT_EQ(d().edtHeight->text(), "324");
  QTest::mouseClick(d().btnOK, Qt::LeftButton);
  EXPECT_EQ(d().result(), QDialog::Accepted);
  EXPECT_EQ(d().Setting(), (TSizeSetting{432, 324, 1, 1, 2}));
}

}  // namespace
