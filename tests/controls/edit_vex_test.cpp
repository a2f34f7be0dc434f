/*
 * Checks the character filter of an edit, first as a plain function over a table of cases and then
 * through real typing and pasting. The other tests work on a shown form with two edits and cover
 * vetoed changes, cancel and enter keys, focus notifications and the button inside the edit. They
 * attach handlers to the edits and compare what these recorded with the resulting text and focus.
 */
#include "controls/edit_vex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "controls/speed_button_vex.h"

namespace {

// The selection is the part of current that the insertion replaces. The accepted field holds just
// the inserted characters, not the whole resulting text, and rejected is true as soon as one
// character was refused, even if others passed.
struct FilterCase {
  TEditVexInputType type;
  const char* current;
  int selStart, selLength;
  const char* typed;
  const char* accepted;
  bool rejected;
};

TEST(FilterInsertion, TypedAndPastedCharacters) {
  // Characters are judged against the text that remains once the selection is gone: a second point
  // in "1.5" is refused, but accepted when all of "1.5" is selected. Accepted characters count for
  // those after them, so "1.2.3" yields "1.23" and "-5-" yields "-5".
  const FilterCase cases[] = {
      {evitPlusInteger, "12", 2, 0, "-", "", true},
      {evitPlusInteger, "12", 2, 0, ".", "", true},
      {evitPlusInteger, "12", 0, 2, "7", "7", false},  // over the whole text
      {evitReal, "1.5", 3, 0, ".", "", true},
      {evitReal, "1.5", 0, 3, ".", ".", false},
      {evitInteger, "12", 0, 0, "-", "-", false},
      {evitInteger, "-12", 0, 0, "-", "", true},
      {evitInteger, "12", 1, 0, "-", "", true},
      {evitInteger, "12", 0, 0, ".", "", true},
      {evitPlusReal, "", 0, 0, "-", "", true},
      {evitHex, "", 0, 0, "f", "F", false},
      {evitHex, "", 0, 0, "g", "", true},
      {evitHex, "", 0, 0, "あ", "", true},
      {evitHex, "", 0, 0, " ", "", true},
      {evitNormal, "", 0, 0, "a-.あ", "a-.あ", false},
      // Pasted text passes the same filter character by character.
      {evitPlusInteger, "", 0, 0, "12ab34", "1234", true},
      {evitPlusInteger, "", 0, 0, "-5", "5", true},
      {evitInteger, "", 0, 0, "-5-", "-5", true},
      {evitReal, "", 0, 0, "1.2.3", "1.23", true},
      {evitHex, "", 0, 0, "0x1f", "01F", true},
      {evitPlusInteger, "", 0, 0, "42\n", "42", false},  // a trailing line break is dropped quietly
  };
  for (const FilterCase& c : cases) {
    TFilteredInsertion r = FilterInsertion(c.type, QString::fromUtf8(c.current), c.selStart, c.selLength,
                                           QString::fromUtf8(c.typed));
    EXPECT_EQ(r.text, QString::fromUtf8(c.accepted)) << c.current << " + " << c.typed;
    EXPECT_EQ(r.rejected, c.rejected) << c.current << " + " << c.typed;
  }
  // The last argument limits the whole text. Replacing "b" leaves one character, so two of "xyz"
  // fit and the cut counts as a rejection.
  TFilteredInsertion r = FilterInsertion(evitNormal, "ab", 1, 1, "xyz", 3);
  EXPECT_EQ(r.text, "xy");  // "ab" with "b" replaced grows to at most 3 characters
  EXPECT_TRUE(r.rejected);
}

// A shown window with two edits, the first focused.
struct Form {
  QWidget window;
  // Both edits are children of the window, which deletes them.
  TEditVex* edit;
  TEditVex* next;
  Form() {
    auto* layout = new QVBoxLayout(&window);
    edit = new TEditVex(&window);
    next = new TEditVex(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
  }
};

TEST(TEditVex, TypingAndPastingPassTheFilter) {
  Form f;
  f.edit->SetInputType(evitPlusInteger);
  QTest::keyClicks(f.edit, "1a-2.");
  EXPECT_EQ(f.edit->text(), "12");
  QApplication::clipboard()->setText("x9y");
  QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.edit->text(), "129");
  f.edit->SetInputType(evitHex);
  f.edit->clear();
  QTest::keyClicks(f.edit, "a0fz");
  EXPECT_EQ(f.edit->text(), "A0F");
  // Backspace and the other editing keys are never filtered.
  QTest::keyClick(f.edit, Qt::Key_Backspace);
  // Backspace has cut "A0F" to "A0"; Home and Delete then remove the "A".
  QTest::keyClick(f.edit, Qt::Key_Home);
  QTest::keyClick(f.edit, Qt::Key_Delete);
  EXPECT_EQ(f.edit->text(), "0");
}

TEST(TEditVex, VetoRestoresTheLastAcceptedText) {
  Form f;
  std::vector<QString> changes;
  // The handler gets the proposed text and the last accepted one, and refuses just the step from
  // "a" to "ab".
  f.edit->OnChanging = [](TCustomEditVex&, const QString& newText, const QString& oldText, bool& allow) {
    allow = !(newText == "ab" && oldText == "a");
  };
  f.edit->OnChange = [&](TCustomEditVex& e) { changes.push_back(e.text()); };
  QTest::keyClicks(f.edit, "ab");
  EXPECT_EQ(f.edit->text(), "a");
  EXPECT_EQ(f.edit->cursorPosition(), 1);
  EXPECT_FALSE(f.edit->hasSelectedText());
  // Putting back the old text reports a change as well, so a handler must expect the same text
  // twice.
  EXPECT_EQ(changes, (std::vector<QString>{"a", "a"}));
}

TEST(TEditVex, EscRestoresAndEnterMovesOn) {
  Form f;
  // Focus has to be elsewhere first, because the text to restore is recorded when the edit gains
  // focus.
  f.next->setFocus();
  f.edit->setText("start");
  f.edit->UseCancel = true;
  f.edit->EnterNext = true;
  QString offered;
  f.edit->OnCancel = [&](TCustomEditVex&, QString& text) { offered = text; };
  f.edit->setFocus();
  EXPECT_EQ(f.edit->CancelText, "start");
  // Moves the cursor to the end without a selection, so the typed letters extend the text to
  // "started" instead of replacing it.
  f.edit->end(false);
  QTest::keyClicks(f.edit, "ed");
  QTest::keyClick(f.edit, Qt::Key_Escape);
  EXPECT_EQ(offered, "start");
  EXPECT_EQ(f.edit->text(), "start");
  // EnterNext makes Return pass the focus to the following edit and leave the text alone.
  QTest::keyClick(f.edit, Qt::Key_Return);
  EXPECT_TRUE(f.next->hasFocus());
  EXPECT_EQ(f.edit->text(), "start");
}

TEST(TEditVex, FocusEventsNameTheOtherWidget) {
  Form f;
  QWidget* gotFrom = nullptr;
  QWidget* lostTo = nullptr;
  // Both handlers sit on the second edit, so one trip there and back shows the source and the
  // target of the focus.
  f.next->OnSetFocus = [&](TCustomEditVex&, QWidget* other) { gotFrom = other; };
  f.next->OnKillFocus = [&](TCustomEditVex&, QWidget* other) { lostTo = other; };
  f.next->setFocus();
  EXPECT_EQ(gotFrom, f.edit);
  f.edit->setFocus();
  EXPECT_EQ(lostTo, f.edit);
}

TEST(TEditVex, EllipsisButtonInsideTheRightEnd) {
  Form f;
  f.edit->resize(120, 22);
  EXPECT_FALSE(f.edit->Button()->isVisible());
  f.edit->SetStyle(evsEllipsis);
  EXPECT_TRUE(f.edit->Button()->isVisible());
  // The button stays 2 pixels inside the edit, which leaves a height of 22 - 4 = 18. The text
  // margin equals its width, so text does not run under it.
  EXPECT_EQ(f.edit->Button()->geometry(), QRect(120 - 2 - 12, 2, 12, 18));
  EXPECT_EQ(f.edit->textMargins().right(), 12);
  int clicks = 0, downs = 0;
  f.edit->OnButtonClick = [&](TCustomEditVex&) { ++clicks; };
  f.edit->OnButtonMouseDown = [&](QWidget&, QMouseEvent&) { ++downs; };
  // The focus is moved away so that the click has to bring it back to the edit that holds the
  // button.
  f.next->setFocus();
  QTest::mouseClick(f.edit->Button(), Qt::LeftButton);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(f.edit->hasFocus());
  f.edit->setEnabled(false);
  EXPECT_FALSE(f.edit->Button()->isEnabled());
}

}  // namespace
