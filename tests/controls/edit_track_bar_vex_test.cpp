/*
 * Drives an edit with a numeric position, step buttons and a popup slider through simulated keys
 * and mouse presses, and checks position, text, layout and event order. A fixture shows and
 * focuses the edit and lets its handlers append to one shared list of strings. Tests that compare
 * this list clear it after their setup, so it holds just the events of the action under test.
 */
#include "controls/edit_track_bar_vex.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "controls/speed_button_vex.h"
#include "controls/track_bar_popup.h"
#include "controls/window_services.h"
#include "platform/user_error.h"

namespace {

// The window owns the edit as its Qt parent, so the raw pointer is never deleted here.
struct Field {
  QWidget window;
  TEditTrackBarVex* edit = new TEditTrackBarVex(&window);
  std::vector<std::string> events;
  Field() {
    edit->setGeometry(10, 10, 80, 22);
    window.resize(200, 60);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window, so this wait comes before setFocus. A constructor
    // cannot use ASSERT_TRUE, so a timeout is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->OnModifyStart = [this](TCustomEditTrackBarVex&) { events.push_back("start"); };
    edit->OnModifyEnd = [this](TCustomEditTrackBarVex&) { events.push_back("end"); };
    edit->OnChange = [this](TCustomEditVex& e) { events.push_back("change " + e.text().toStdString()); };
    edit->OnClick = [this](TCustomEditTrackBarVex&) { events.push_back("click"); };
    edit->OnButtonMouseDown = [this](QWidget&, QMouseEvent&) { events.push_back("down"); };
    edit->OnButtonMouseUp = [this](QWidget&, QMouseEvent&) { events.push_back("up"); };
  }
  // A minimum above Max drags Max along, so Max is set first and min then lands inside the new
  // range.
  void Range(double min, double max, bool wrap = false) {
    edit->SetMax(max);
    edit->SetMin(min);
    edit->SetWrap(wrap);
  }
};

TEST(TEditTrackBarVex, PositionIsRoundedAndClamped) {
  Field f;
  f.edit->SetPrecision(0.5);
  f.edit->SetPosition(1.2);
  EXPECT_EQ(f.edit->Position(), 1);
  // 1.25 is 2.5 steps of 0.5 and the half goes up to 3 steps, 1.5; rounding half to even would
  // give 1. The 1.2 above is 2.4 steps and falls to 2.
  f.edit->SetPosition(1.25);
  EXPECT_EQ(f.edit->Position(), 1.5);
  EXPECT_EQ(f.edit->text(), "1.5");
  // The fractional precision selects a real type; the sign is admitted once Min drops below zero,
  // as the end of the test shows.
  EXPECT_EQ(f.edit->InputType(), evitPlusReal);
  f.edit->SetPosition(1000);
  EXPECT_EQ(f.edit->Position(), 100);
  f.edit->SetMin(500);  // above Max: Max follows, the position with it
  EXPECT_EQ(f.edit->Max(), 500);
  EXPECT_EQ(f.edit->Position(), 500);
  f.edit->SetMin(-5);
  EXPECT_EQ(f.edit->InputType(), evitReal);
}

TEST(TEditTrackBarVex, HexTextAndItsPrecision) {
  Field f;
  f.Range(0, 255);
  f.edit->SetPosition(200);
  f.edit->SetHex(true);
  // 200 is 12 * 16 + 8, hence C8.
  EXPECT_EQ(f.edit->text(), "C8");
  EXPECT_EQ(f.edit->InputType(), evitHex);
  try {
    f.edit->SetPrecision(0.5);
    ADD_FAILURE() << "no error";
  } catch (const EUserError& e) {
    EXPECT_STREQ(e.what(), "TCustomEditTrackBarVex.SetPrecision: (Value <> 1) and (Hex)");
  }
  // The refused call must leave the old precision in place.
  EXPECT_EQ(f.edit->Precision(), 1);
  f.edit->selectAll();
  QTest::keyClicks(f.edit, "ff");
  EXPECT_EQ(f.edit->text(), "FF");
  EXPECT_EQ(f.edit->Position(), 255);
}

TEST(TEditTrackBarVex, TypedValueIsHeldInRangeWhileTheTextStays) {
  Field f;
  f.Range(0, 255);
  f.edit->selectAll();
  QTest::keyClicks(f.edit, "300");
  EXPECT_EQ(f.edit->text(), "300");
  // The position follows the typing through 3 and 30, then stops at the maximum because 300
  // exceeds 255.
  EXPECT_EQ(f.edit->Position(), 255);
  QTest::keyClicks(f.edit, "x");  // refused: the field stays numeric
  EXPECT_EQ(f.edit->text(), "300");
}

TEST(TEditTrackBarVex, KeysStepWrapOrClamp) {
  // Page keys go to the neighbouring multiple of 5, so 7 becomes 10 and not 12. At a limit the
  // value stays, or with wrap jumps to the opposite limit: 255 up gives 0, and 0 down gives 255.
  struct Case { double min, max; bool wrap; double from; Qt::Key key; double to; };
  const Case cases[] = {
      {0, 100, false, 7, Qt::Key_PageUp, 10},   {0, 100, false, 10, Qt::Key_PageUp, 15},
      {0, 100, false, 10, Qt::Key_PageDown, 5}, {0, 255, false, 255, Qt::Key_Up, 255},
      {0, 255, true, 255, Qt::Key_Up, 0},       {0, 255, true, 0, Qt::Key_Down, 255},
      {0, 360, true, 0, Qt::Key_Down, 360},     {0, 100, false, 7.5, Qt::Key_Up, 8},
  };
  for (const Case& c : cases) {
    Field f;
    f.Range(c.min, c.max, c.wrap);
    // Must precede SetPosition, or the starting value 7.5 would be rounded to a whole number.
    f.edit->SetPrecision(0.5);
    f.edit->SetPosition(c.from);
    QTest::keyClick(f.edit, c.key);
    EXPECT_EQ(f.edit->Position(), c.to) << c.from << " key " << c.key;
  }
}

TEST(TEditTrackBarVex, KeyStepEventOrder) {
  Field f;
  f.edit->SetPosition(7);
  f.events.clear();
  QTest::keyPress(f.edit, Qt::Key_Up);
  // A second press without a release stands for a key held down.
  QTest::keyPress(f.edit, Qt::Key_Up);
  QTest::keyRelease(f.edit, Qt::Key_Up);
  // The two presses share one start and end pair, while each step reports its own change and
  // click.
  EXPECT_EQ(f.events, (std::vector<std::string>{"start", "change 8", "click", "change 9", "click", "end"}));
  EXPECT_FALSE(f.edit->Modifying());
  EXPECT_EQ(f.edit->cursorPosition(), 1);
}

TEST(TEditTrackBarVex, HeldUpButtonRepeats) {
  Field f;
  TTimerSpeedButtonVex* up = f.edit->UpButton();
  ASSERT_TRUE(up->isVisible());
  f.events.clear();
  QTest::mousePress(up, Qt::LeftButton);
  EXPECT_EQ(f.edit->Position(), 1);  // one step at once
  EXPECT_TRUE(up->RepeatTimer().isActive());
  EXPECT_EQ(up->RepeatTimer().interval(), 400);
  // Calling Tick directly takes the place of waiting for the timer. The first tick shortens the
  // interval from 400 to 100.
  up->Tick();
  EXPECT_EQ(up->RepeatTimer().interval(), 100);
  up->Tick();
  EXPECT_EQ(f.edit->Position(), 3);
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_FALSE(up->RepeatTimer().isActive());
  EXPECT_EQ(f.edit->Position(), 3);  // the release does not click again
  EXPECT_EQ(f.events, (std::vector<std::string>{"down", "start", "change 1", "click", "change 2", "click", "change 3",
                                                "click", "up", "end"}));
  QTest::mouseClick(f.edit->DownButton(), Qt::LeftButton);
  EXPECT_EQ(f.edit->Position(), 2);
}

TEST(TEditTrackBarVex, ButtonsFollowTheSet) {
  Field f;
  f.edit->resize(60, 20);
  // Inside a 2 pixel border the height is 20 - 4 = 16, which the two step buttons split into 8
  // each. The text margin of 24 covers both 12 pixel columns.
  EXPECT_EQ(f.edit->Button()->geometry(), QRect(60 - 2 - 12, 2, 12, 16));
  EXPECT_EQ(f.edit->UpButton()->geometry(), QRect(60 - 2 - 24, 2, 12, 8));
  EXPECT_EQ(f.edit->DownButton()->geometry(), QRect(60 - 2 - 24, 10, 12, 8));
  EXPECT_EQ(f.edit->textMargins().right(), 24);
  f.edit->SetButtons(etbvbUpDown);
  EXPECT_FALSE(f.edit->Button()->isVisible());
  // Without the popup button the step buttons move into its column and the margin shrinks to one
  // column.
  EXPECT_EQ(f.edit->UpButton()->geometry().x(), 60 - 2 - 12);
  EXPECT_EQ(f.edit->textMargins().right(), 12);
}

TEST(TEditTrackBarVex, PopupTrackBarSetsThePosition) {
  Field f;
  f.edit->SetMax(800);
  f.edit->SetMin(1);
  f.edit->SetTrackBarMax(200);
  f.edit->SetPosition(100);
  // The popup asks this hook whether the button is still down, so the test decides the answer.
  f.edit->LeftButtonHeld = [] { return true; };
  QStringList labels;
  int barMax = -1, startValue = -1;
  bool inside = false;
  f.edit->PopupShown = [&](TfrmPopup& popup) {
    for (QLabel* l : popup.Labels()) labels.push_back(l->text());
    barMax = popup.Bar()->maximum();
    startValue = popup.Bar()->value();
    inside = WorkAreaOf(f.edit).contains(popup.frameGeometry());
    popup.Bar()->setValue(149);
    popup.close();
  };
  f.events.clear();
  QTest::mousePress(f.edit->Button(), Qt::LeftButton);
  EXPECT_EQ(labels, (QStringList{"1", "50", "100", "150", "200"}));
  // The bar counts from zero, offset by Min: 200 - 1 = 199 at the end, 100 - 1 = 99 at the start,
  // and 149 set on the bar comes back as position 150.
  EXPECT_EQ(barMax, 199);
  EXPECT_EQ(startValue, 99);
  EXPECT_TRUE(inside);
  EXPECT_EQ(f.edit->Position(), 150);
  EXPECT_FALSE(f.edit->Modifying());
  EXPECT_FALSE(f.edit->Button()->Down());
  EXPECT_EQ(f.events, (std::vector<std::string>{"down", "start", "change 150", "click", "end"}));
  // Released before the popup showed: it closes at once and nothing changes.
  f.edit->LeftButtonHeld = [] { return false; };
  f.edit->PopupShown = nullptr;
  QTest::mousePress(f.edit->Button(), Qt::LeftButton);
  EXPECT_EQ(f.edit->Position(), 150);
  EXPECT_FALSE(f.edit->Modifying());
}

}  // namespace
