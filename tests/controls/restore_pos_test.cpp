/*
 * Covers the text form of a window's stored placement, parsed and formatted without any window,
 * and then the component that applies it to a live form. Stored positions count from the work
 * area's corner, so both directions are tried with an area that does not start at 0,0.
 */
#include "controls/restore_pos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "common/temp_folder.h"
#include "platform/settings_store.h"

namespace {

TEST(ParseRestoreValue, KeepsSixteenPixelsOnTheWorkArea) {
  QRect work(0, 0, 1024, 768);
  QRect current(10, 20, 300, 200);
  TRestoredPlacement p = ParseRestoreValue("-500,10,400,300,1", current, work);
  // At -500 a 400 wide window would be out of sight, so left becomes 16 - 400 = -384.
  EXPECT_EQ(p.bounds, QRect(-384, 10, 400, 300));
  EXPECT_EQ(p.showState, 1);
  p = ParseRestoreValue("5,6,70", current, work);  // missing fields keep the current ones
  EXPECT_EQ(p.bounds, QRect(5, 6, 70, 200));
  EXPECT_EQ(p.showState, 1);
  p = ParseRestoreValue("x,2000,100,100,3", QRect(110, 20, 300, 200), QRect(100, 50, 1024, 768));
  // The unreadable x keeps the current 110, while 2000 is limited to 768 - 16 = 752 below the
  // area's top.
  EXPECT_EQ(p.bounds, QRect(110, 50 + 768 - 16, 100, 100));
  EXPECT_EQ(p.showState, 3);
}

TEST(FormatRestoreValue, WorkAreaCoordinates) {
  EXPECT_EQ(FormatRestoreValue(QRect(110, 60, 400, 300), QRect(100, 50, 800, 600), 3), "10,10,400,300,3");
  EXPECT_EQ(FormatRestoreValue(QRect(110, 60, 400, 300), QRect(100, 50, 800, 600), -1), "10,10,400,300");
}

TEST(TRestorePos, LoadsOnceAValueExistsAndSavesOnDestroy) {
  TTempFolder folder;
  TScopedEnv env("XDG_CONFIG_HOME", folder.Path());
  {
    QWidget form;
    form.setGeometry(30, 40, 200, 100);
    form.show();
    auto* pos = new TRestorePos(&form);
    pos->SetRegistryKey("SOFTWARE\\QUILLO\\Pikra");
    pos->SetRegistryName("frmTest");
    EXPECT_TRUE(pos->LoadPending());  // nothing stored yet
    SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "frmTest", "50,60,320,240,1");
    // Leaving the name and coming back makes the component look for the value again.
    pos->SetRegistryName("other");
    pos->SetRegistryName("frmTest");
    EXPECT_FALSE(pos->LoadPending());
    EXPECT_EQ(form.geometry().size(), QSize(320, 240));
    form.resize(330, 250);
    QApplication::processEvents();
  }
  std::string stored;
  GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "frmTest", stored);
  EXPECT_EQ(stored.substr(stored.size() - 8), ",330,250");  // four fields from the current bounds
}

}  // namespace
