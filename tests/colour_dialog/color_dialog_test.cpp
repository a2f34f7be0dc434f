/*
 * Runs the colour dialog on live Qt widgets: the layout string it stores, the modal run through
 * TColorDialogVex, and the picker's fields, grids, swatch and clipboard buttons. No user answers
 * the modal runs: a scoped runner receives the dialog, changes it and returns the result code that
 * Execute acts on. Colour numbers hold red in the low byte (0x00BBGGRR), while hints and clipboard
 * text put red first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include "common/temp_folder.h"
#include "colour_dialog/color_dialog_vex.h"
#include "colour_dialog/frm_sel_color.h"
#include "controls/modal_run.h"
#include "platform/settings_store.h"

namespace {

// The dialog stores its layout under this key and the test reads and writes the same one, so both
// sides have to share it.
constexpr const char* kKey = "SOFTWARE\\QUILLO\\Pikra";

// sendEvent delivers directly, so the widget has handled both events when this returns and the
// result can be checked at once.
void Press(QWidget* on, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(on->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(on->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(on, &release);
}

// The centre of block (j, i) of a C × R grid on a box.
QPoint BlockCentre(QWidget* box, int columns, int rows, int j, int i) {
  // Multiplies before dividing, so integer truncation costs less than a pixel: on a 180-pixel box
  // with 18 columns, column 16 gives 180 * 33 / 36 = 165, the middle of 160 to 170.
  return {box->width() * (2 * j + 1) / (2 * columns), box->height() * (2 * i + 1) / (2 * rows)};
}

TEST(ColorDialogLayout, SixNumbersWithDefaults) {
  TColorDialogLayout l = ParseColorDialogLayout("2,10,20,1,0,1");
  EXPECT_EQ(FormatColorDialogLayout(l), "2,10,20,1,0,1");
  EXPECT_EQ(FormatColorDialogLayout(ParseColorDialogLayout("")), "0,-1,-1,0,0,0");
  // An unreadable number falls back to its own default, here -1, and the 7 after it still lands in
  // its own place.
  EXPECT_EQ(FormatColorDialogLayout(ParseColorDialogLayout("3,x,7")), "3,-1,7,0,0,0");
}

TEST(TColorDialogVex, CancelStoresTheLayoutAndKeepsTheColourOkGivesTheChoice) {
  TTempFolder folder;
  // Declared after the folder, so the variable is restored before the folder is removed.
  TScopedEnv env("XDG_CONFIG_HOME", folder.Path());
  QWidget owner;
  owner.setGeometry(100, 100, 600, 500);
  TColorDialogVex dialog(&owner);
  dialog.Color = 0x123456;
  dialog.RegistryKey = kKey;
  dialog.RegistryName = "ColDlg";
  TScopedModalRunner runner([](QDialog& d) {
    auto& picker = static_cast<TfrmSelColor&>(d);
    EXPECT_EQ(picker.Colour(), 0x123456u);
    // Tab indexes count from 0 and the stored page from 1: index 2 is read back as page 3 below.
    picker.PageControl->setCurrentIndex(2);
    picker.cboxHex->setChecked(true);
    picker.SetColour(0x00FF00, false);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color, 0x123456u);
  std::string stored;
  GetRegistryVal(HKEY_CURRENT_USER, kKey, "ColDlg", stored);
  TColorDialogLayout l = ParseColorDialogLayout(stored);
  EXPECT_EQ(l.page, 3);
  EXPECT_TRUE(l.hex);

  SetRegistryVal(HKEY_CURRENT_USER, kKey, "ColDlg", "2,5,6,0,1,1");
  // With this off the stored 5,6 is ignored, though the page and the check boxes are still taken
  // from the string.
  dialog.SavePosition = false;
  // The first runner is still in scope here; the newer one answers the second Execute.
  TScopedModalRunner accept([&](QDialog& d) {
    auto& picker = static_cast<TfrmSelColor&>(d);
    EXPECT_EQ(picker.PageControl->currentIndex(), 1);
    EXPECT_TRUE(picker.cboxBlock->isChecked());
    // Centred on the owner although a position is stored.
    EXPECT_NEAR(picker.frameGeometry().center().x(), owner.frameGeometry().center().x(), 1);
    picker.SetColour(0x00FF00, false);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color, 0x00FF00u);
}

TEST(TfrmSelColor, FieldsLabelsAndSwatch) {
  QWidget owner;
  TfrmSelColor picker(&owner);
  picker.SetStartColour(0x0000FF);
  picker.show();
  // The label shows the value in the base the field does not use: hexadecimal beside a decimal
  // field, decimal once the hex box is checked.
  EXPECT_EQ(picker.lblRgb[0]->text(), "($FF)");
  picker.cboxHex->setChecked(true);
  EXPECT_EQ(picker.lblRgb[0]->text(), "(255)");
  // Saturation stays a decimal percentage even with the hex box checked: 50 % of 256 is 128, which
  // lifts green and blue of pure red to 128.
  picker.edtChannel[chSat]->setText("50");
  EXPECT_EQ(picker.Picker().Value(chSat), 128);
  EXPECT_EQ(picker.Colour(), 0x8080FFu);
  EXPECT_EQ(picker.edtChannel[chRed]->Position(), 255);
  EXPECT_EQ(picker.edtChannel[chGreen]->Position(), 128);
  // The lower half of the swatch brings the old colour back.
  Press(picker.pboxColor, {20, 60});
  EXPECT_EQ(picker.Colour(), 0x0000FFu);
}

TEST(TfrmSelColor, PaletteAndWebBlocksAndTheirHints) {
  QWidget owner;
  TfrmSelColor picker(&owner);
  picker.SetStartColour(0);
  picker.show();
  picker.PageControl->setCurrentIndex(2);
  // BlockCentre works from the box's current size, so pending events are handled before the first
  // press.
  QApplication::processEvents();
  Press(picker.pboxWeb, BlockCentre(picker.pboxWeb, 18, 13, 16, 12));  // an empty cell
  EXPECT_EQ(picker.Colour(), 0u);
  EXPECT_TRUE(picker.HintAt(picker.pboxWeb, BlockCentre(picker.pboxWeb, 18, 13, 16, 12)).text.isEmpty());
  Press(picker.pboxWeb, BlockCentre(picker.pboxWeb, 18, 13, 15, 12));
  EXPECT_EQ(picker.Colour(), 0x800080u);
  TfrmSelColor::THint hint = picker.HintAt(picker.pboxWeb, BlockCentre(picker.pboxWeb, 18, 13, 4, 0));
  EXPECT_EQ(hint.text, "RGB = $CC0000");
  // The same colour as $CC0000 in the text, with red in the low byte.
  EXPECT_EQ(hint.background, 0x0000CCu);
  picker.PageControl->setCurrentIndex(1);
  Press(picker.pboxPal, BlockCentre(picker.pboxPal, 15, 10, 14, 4));
  EXPECT_EQ(picker.Colour(), 0xFF80FFu);
  EXPECT_EQ(picker.DisplayKind(), kDisplayPalette);
}

TEST(TfrmSelColor, CopyAndPasteOfAColour) {
  QWidget owner;
  TfrmSelColor picker(&owner);
  picker.SetStartColour(0x3399FF);
  picker.show();
  picker.sbtnColorCopy->click();
  // Lets the clipboard's change notice reach the paste button before its state is checked.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::clipboard()->text(), "#FF9933");
  EXPECT_TRUE(picker.sbtnColorPaste->isEnabled());
  QApplication::clipboard()->setText("abc");
  QApplication::processEvents();
  EXPECT_FALSE(picker.sbtnColorPaste->isEnabled());
  QApplication::clipboard()->setText("#00ff00");
  QApplication::processEvents();
  // A click on a disabled button does nothing, so the test stops here if the lower-case text was
  // not accepted.
  ASSERT_TRUE(picker.sbtnColorPaste->isEnabled());
  picker.sbtnColorPaste->click();
  EXPECT_EQ(picker.Colour(), 0x00FF00u);
}

}  // namespace
