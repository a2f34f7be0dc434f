/*
 * Checks application-wide behaviour on live widgets: help contexts found through a widget's
 * parents, F1 passed to OnHelp, and tooltip delays handed to the application style. Handler and
 * delays are set before Apply is called.
 */
#include "controls/app_property.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <vector>

namespace {

// The lookup climbs from the widget and stops at the first context set, so the group's number
// hides the window's; 0 means none was found.
TEST(AppProperty, HelpContextComesFromTheNearestParentThatHasOne) {
  QWidget window;
  auto* group = new QWidget(&window);
  auto* edit = new QLineEdit(group);
  EXPECT_EQ(HelpContextOf(edit), 0);
  SetHelpContext(&window, 6600000);
  EXPECT_EQ(HelpContextOf(edit), 6600000);
  SetHelpContext(group, 2000105);
  EXPECT_EQ(HelpContextOf(edit), 2000105);
}

TEST(AppProperty, F1AsksTheHandlerOnceWithTheContext) {
  TAppProperty app;
  std::vector<std::pair<int, int>> asked;
  app.OnHelp = [&](int command, int data, bool& callHelp) {
    asked.emplace_back(command, data);
    callHelp = false;
    return true;
  };
  app.Apply();
  QWidget window;
  SetHelpContext(&window, 6300000);
  auto* edit = new QLineEdit(&window);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(edit, &f1);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(edit, &other);
  // One entry shows that F1 was not reported again for the parent window and that the letter key
  // passed through to the edit.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 6300000}}));
  EXPECT_EQ(edit->text(), "a");
  EXPECT_TRUE(app.RequestHelp(10000));
  EXPECT_EQ(asked.back(), std::make_pair(1, 10000));
}

TEST(AppProperty, HintDelaysReachTheStyle) {
  TAppProperty app;
  app.HintPause = 200;
  app.HintShortPause = 50;
  app.Apply();
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 50);
  EXPECT_EQ(TAppProperty::Current(), &app);
}

}  // namespace
