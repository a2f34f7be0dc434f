/*
 * Plays the user in the open and save dialogs and checks what they show, return and store. A test
 * sets up a dialog, then a scoped runner whose function acts while Execute is running: it shows
 * the dialog, clicks or types, and returns the code the dialog closes with. The runner must
 * therefore exist before Execute is called, and the final checks follow it. Settings go through
 * the registry functions under one key, with the configuration folder redirected into each test's
 * own temporary folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <QHeaderView>
#include <QDateTime>
#include <QLocale>

#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "controls/open_preview_dialog_v.h"
#include "controls/paint_box_vex.h"
#include "controls/preview_pane.h"
#include "controls/save_dialog_vex.h"
#include "formats/bmp_builder.h"
#include "formats/jpeg_file.h"
#include "formats/picture_loader.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\QUILLO\\Pikra";

// The result of the read is ignored: a read that leaves value untouched gives an empty string,
// which fails the comparisons made here.
std::string Stored(const char* name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kKey, name, value);
  return value;
}

class FileDialogs : public testing::Test {
 protected:
  FileDialogs() : config_("XDG_CONFIG_HOME", folder_.Path() + "/config"), data_("XDG_DATA_HOME", folder_.Path() + "/data") {}
  // Must stay declared before config_ and data_: members are constructed in this order, and both
  // take their paths from the folder. Destruction runs in reverse, so the folder goes last.
  TTempFolder folder_;
  TScopedEnv config_, data_;
};

// The open dialog as the main window sets it up.
struct TOpenDialog : TOpenPreviewDialogV {
  explicit TOpenDialog(const std::string& folder) {
    OptionsEx = opdoPreview;
    PreviewTypes = opdftGraphic;
    RegistryKey = kKey;
    RegistryName = "OPrevDlg";
    setDirectory(QString::fromStdString(folder));
  }
  // Drags the splitter to x in the coordinates of the list's area.
  void Drag(int x) {
    // Both points are in the bar's own coordinates, fixed before the press. With the bar at 247, x
    // = 300 becomes 53. sendEvent delivers at once, so callers can check the new layout without
    // processing events.
    QWidget* bar = SplitterBar();
    QPointF from = bar->rect().center(), to = bar->mapFromParent(QPoint(x, int(from.y())));
    auto send = [bar](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, {});
      QApplication::sendEvent(bar, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // Qt reports the buttons still held after an event, hence none on release.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
};

// The list's area: the preview pane, the splitter and the file list side by side.
QWidget* Pane(const TOpenPreviewDialogV& d) { return d.FileList()->parentWidget(); }

// The stored fields are the preview check, left, top, right, bottom and preview width. Right and
// bottom are edges, not sizes: 700 - 100 and 600 - 100 give the 600 × 500 expected below.
TEST_F(FileDialogs, OpenDialogLayoutIsStoredAndRestored) {
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "OPrevDlg", "0,100,100,700,600,250");
  int paneWidth = 0;
  {
    // The block ends this dialog and its runner before the second pair is made, so the second
    // dialog can get its layout only from the stored value.
    TOpenDialog d(folder_.Path());
    TScopedModalRunner modal([&](QDialog&) {
      d.show();
      QApplication::processEvents();
      EXPECT_EQ(d.geometry(), QRect(100, 100, 600, 500));
      EXPECT_FALSE(d.PreviewCheck()->isChecked());
      EXPECT_FALSE(d.PreviewBox()->isVisible());
      // With the preview off the list takes the whole area, yet the stored width of 250 is kept
      // and applies as soon as the box is checked.
      EXPECT_EQ(d.FileList()->geometry(), Pane(d)->rect());
      d.PreviewCheck()->click();
      EXPECT_TRUE(d.PreviewBox()->isVisible());
      EXPECT_EQ(d.FileList()->x(), 250);
      // The preview width includes the splitter: 250 is a pane of 247 plus a bar of 3, and the
      // list starts right after them.
      EXPECT_EQ(d.PreviewBox()->geometry(), QRect(0, 0, 247, Pane(d)->height()));
      EXPECT_EQ(d.SplitterBar()->geometry(), QRect(247, 0, 3, Pane(d)->height()));
      d.Drag(5);  // kept 20 pixels from the left
      // The new width is the pointer's x plus one, after x is held between 20 and the area's width
      // less 20. So 5 becomes 20 and gives 21, the far right gives paneWidth - 19, and 300 gives
      // 301.
      EXPECT_EQ(d.PreviewWidth(), 21);
      EXPECT_EQ(d.FileList()->x(), 21);
      d.Drag(100000);  // and from the right
      paneWidth = Pane(d)->width();
      EXPECT_EQ(d.PreviewWidth(), paneWidth - 19);
      d.Drag(300);
      d.resize(650, 520);
      QApplication::processEvents();
      return int(QDialog::Rejected);
    });
    // Cancelling returns false but still stores the layout.
    EXPECT_FALSE(d.Execute());
  }
  // The corner stays at 100,100, so the edges are 100 + 650 and 100 + 520. The resize leaves the
  // preview width at 301.
  EXPECT_EQ(Stored("OPrevDlg"), "1,100,100,750,620,301");
  TOpenDialog again(folder_.Path());
  TScopedModalRunner modalAgain([&](QDialog&) {
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.geometry(), QRect(100, 100, 650, 520));
    EXPECT_TRUE(again.PreviewCheck()->isChecked());
    EXPECT_EQ(again.FileList()->x(), 301);
    return int(QDialog::Rejected);
  });
  again.Execute();
}

// A damaged value opens the dialog on the work area with a usable list, and is written anew.
TEST_F(FileDialogs, DamagedStoredLayoutStillOpens) {
  // In turn: unreadable and missing fields; an empty rectangle with a preview far wider than the
  // dialog; a rectangle much larger than a screen with a preview below the minimum; empty fields;
  // and reversed extremes, where right minus left is -4294967295 and does not fit in 32 bits.
  for (const char* value : {"garbage,;;,-1,x", "1,0,0,0,0,100000", "1,-99999,-99999,99999,99999,1", ",,,,,",
                            "1,2147483647,2147483647,-2147483648,-2147483648,2147483647"}) {
    SetRegistryVal(HKEY_CURRENT_USER, kKey, "OPrevDlg", value);
    TOpenDialog d(folder_.Path());
    TScopedModalRunner modal([&](QDialog&) {
      d.show();
      QApplication::processEvents();
      QRect work = d.screen()->availableGeometry();
      EXPECT_TRUE(d.geometry().intersects(work)) << value;
      // The dialog's minimum width may exceed a small work area, so the larger of the two is the
      // limit.
      EXPECT_LE(d.width(), std::max(work.width(), d.minimumWidth())) << value;
      EXPECT_GE(d.PreviewWidth(), 3) << value;
      EXPECT_LE(d.PreviewWidth(), d.width()) << value;
      // 19 is what the list keeps when the splitter is dragged as far right as it goes.
      EXPECT_GE(d.FileList()->width(), 19) << value;
      return int(QDialog::Rejected);
    });
    d.Execute();
    int position = 0;
    std::string stored = Stored("OPrevDlg");
    for (int field = 0; field < 6; ++field) {
      size_t end = stored.find(',', position);
      std::string token = stored.substr(position, end == std::string::npos ? std::string::npos : end - position);
      EXPECT_FALSE(token.empty()) << value << " -> " << stored;
      EXPECT_EQ(token.find_first_not_of("-0123456789"), std::string::npos) << value << " -> " << stored;
      // After the last field position rests at the end of the string, where substr still returns
      // an empty string. A missing field thus fails the check above instead of throwing.
      position = end == std::string::npos ? int(stored.size()) : int(end) + 1;
    }
  }
}

// The readable types of the preview loader, then every file.
TEST_F(FileDialogs, OpenDialogFilterFromTheReadableTypes) {
  const std::string all = "|全てのファイル(*.*)|*.*";
  struct {
    TOpenPreviewDialogV::TOpenPreviewDialogFileTypes types;
    std::string filter;
  } cases[] = {{TOpenPreviewDialogV::opdftGraphic, GetSpiFilter() + all},
               {TOpenPreviewDialogV::opdftGraphic | TOpenPreviewDialogV::opdftWave,
                "サウンドファイル(*.wav)|*.wav|" + GetSpiFilter() + all},
               {{}, "全てのファイル(*.*)|*.*"}};
  for (const auto& c : cases) {
    TOpenDialog d(folder_.Path());
    d.PreviewTypes = c.types;
    // Rejects at once without showing the dialog; the filter is built by Execute all the same,
    // from the PreviewTypes set before it.
    TScopedModalRunner modal([](QDialog&) { return int(QDialog::Rejected); });
    d.Execute();
    EXPECT_EQ(d.Filter, c.filter);
    EXPECT_EQ(d.nameFilters().last(), "全てのファイル (*)");
  }
  TOpenDialog d(folder_.Path());
  TScopedModalRunner modal([](QDialog&) { return int(QDialog::Rejected); });
  d.Execute();
  EXPECT_TRUE(d.nameFilters().first().startsWith("全ての画像 (*.bmp *.png *.jpeg *.jpg")) << d.nameFilters().first().toStdString();
}

class OpenDialogPreview : public FileDialogs {
 protected:
  // Built from iterators because the bytes contain zeros, at which a C string would end.
  std::string PutBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return folder_.Put(name, std::string(bytes.begin(), bytes.end()));
  }
  // Selects the file as a user's click does and waits for its preview.
  void Select(TOpenPreviewDialogV& d, const std::string& path) {
    emit d.currentChanged(QString::fromStdString(path));
    d.WaitForPreview();
  }
  // No picture counts as width 0, so a failed preview shows up as a wrong number and not as a null
  // dereference.
  static int Width(const TOpenPreviewDialogV& d) { return d.PreviewPicture() ? RecPictureWidth(*d.PreviewPicture()) : 0; }
};

TEST_F(OpenDialogPreview, PicturesOfEveryDepthAndFilesThatFail) {
  // 3 × 2, 1 bit, top row 1,0,1; colour 1 is (255, 128, 64).
  std::string one = PutBytes("one.bmp", MakeBmp(3, 2, 1, 0, {0x000000, 0xFF8040}, {0x60, 0, 0, 0, 0xA0, 0, 0, 0}));
  // All sixteen colours are green, so the indices 15, 2 and 9 in the pixel bytes must all come out
  // green.
  std::vector<uint32_t> table(16, 0x00FF00);
  std::string four = PutBytes("four.bmp", MakeBmp(3, 1, 4, 0, table, {0xF2, 0x90, 0, 0}));
  std::string bad = folder_.Put("bad.png", "no picture");
  // Written by the helper that also makes readable bitmaps, so the extension is what keeps it from
  // being previewed.
  std::string icon = PutGradientBmp(folder_, "icon.ico", 8, 8);
  TOpenDialog d(folder_.Path());
  TScopedModalRunner modal([&](QDialog&) {
    d.show();
    QApplication::processEvents();
    Select(d, one);
    // Pictures of 1 and 4 bits arrive in the preview with 8 bits per pixel.
    EXPECT_EQ(d.PreviewPicture() ? d.PreviewPicture()->pBIHeader->biBitCount : 0, 8);
    EXPECT_EQ(Width(d), 3);
    QImage shown = d.PreviewBox()->grab().toImage();
    TRect at = PreviewPictureRect(3, 2, shown.width(), shown.height());
    // BMP rows run bottom-up: 0xA0 is the top row 1,0,1 and 0x60 the bottom row 0,1,1. Top left
    // and bottom right therefore both have colour 1. Right and Bottom are exclusive, so -2 is one
    // pixel inside the edge, like +1 on the other side.
    EXPECT_EQ(shown.pixelColor(at.Left + 1, at.Top + 1), QColor(255, 128, 64));
    EXPECT_EQ(shown.pixelColor(at.Right - 2, at.Bottom - 2), QColor(255, 128, 64));

    Select(d, four);
    EXPECT_EQ(d.PreviewPicture() ? d.PreviewPicture()->pBIHeader->biBitCount : 0, 8);
    shown = d.PreviewBox()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 255, 0));

    Select(d, bad);  // an empty grey pane, no message
    EXPECT_EQ(d.PreviewPicture(), nullptr);
    // A file that fails to load also loses its path, while the icon below, which is not tried,
    // keeps its own.
    EXPECT_TRUE(d.PreviewPath().isEmpty());
    shown = d.PreviewBox()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x80, 0x80, 0x80));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMessageBox*>(w));

    // Puts a picture in the pane first, so that the icon has something to clear.
    Select(d, one);
    Select(d, icon);  // not previewed: the pane is emptied, nothing is read
    EXPECT_EQ(d.PreviewPicture(), nullptr);
    EXPECT_EQ(d.PreviewPath(), QString::fromStdString(icon));

    d.PreviewCheck()->click();  // off: selections are not previewed
    // The pane was already empty, so the width of 3 seen after switching on shows that the
    // selection was followed while the preview was off.
    Select(d, one);
    EXPECT_EQ(d.PreviewPicture(), nullptr);
    d.PreviewCheck()->click();  // on again: the selected file appears
    d.WaitForPreview();
    EXPECT_EQ(Width(d), 3);
    return int(QDialog::Rejected);
  });
  d.Execute();
}

TEST_F(OpenDialogPreview, QuickOptionDecodesJpegAtAnEighth) {
  std::string bmp = PutGradientBmp(folder_, "g.bmp", 64, 48);
  TOpenDialog d(folder_.Path());
  TScopedModalRunner modal([&](QDialog&) {
    d.show();
    Select(d, bmp);
    bool cancel = false;
    std::string jpeg = folder_.Path() + "/photo.jpg";
    // The previewed bitmap is the source, so the JPEG is 64 pixels wide; quick decoding then gives
    // 64 / 8 = 8.
    WriteJpegFile(jpeg, d.PreviewPicture()->pBIHeader, d.PreviewPicture()->pBits, 90, false, 0, {}, cancel);
    Select(d, jpeg);
    EXPECT_EQ(Width(d), 64);
    d.OptionsEx |= TOpenPreviewDialogV::opdoQuick;
    // Selecting the bitmap in between makes the JPEG a change of file again. The option, set while
    // the dialog is open, applies from the next preview.
    Select(d, bmp);
    Select(d, jpeg);
    EXPECT_EQ(Width(d), 8);
    return int(QDialog::Rejected);
  });
  d.Execute();
}

TEST_F(FileDialogs, FolderButtonReturnsTheFolder) {
  std::string sub = folder_.Put("sub/file.bmp");
  sub = sub.substr(0, sub.rfind('/'));
  for (bool onSubFolder : {false, true}) {
    TOpenDialog d(folder_.Path());
    d.OptionsEx |= TOpenPreviewDialogV::opdoAllowOpenFolder;
    TScopedModalRunner modal([&](QDialog&) {
      d.show();
      QApplication::processEvents();
      EXPECT_TRUE(d.FolderButton()->isVisible());
      EXPECT_EQ(d.FolderButton()->text(), "フォルダを開く");
      // With nothing selected the button returns the dialog's current folder; a selected folder
      // takes precedence.
      if (onSubFolder) emit d.currentChanged(QString::fromStdString(sub));
      d.FolderButton()->click();
      // The click has already accepted the dialog, so its own result is passed on.
      return d.result();
    });
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName().toStdString(), onSubFolder ? sub : folder_.Path());
  }
  TOpenDialog plain(folder_.Path());
  TScopedModalRunner modalPlain([&](QDialog&) {
    // Children of a hidden dialog are never visible, so without show() the two checks below would
    // pass whatever the options.
    plain.show();
    EXPECT_FALSE(plain.FolderButton()->isVisible());
    EXPECT_FALSE(plain.HelpButton()->isVisible());
    return int(QDialog::Rejected);
  });
  plain.Execute();
}

// With a help context the help button asks the application's help handler for the dialog's page.
TEST_F(FileDialogs, HelpButtonAsksForTheDialogsPage) {
  TAppProperty properties;
  int asked = 0;
  properties.OnHelp = [&](int, int context, bool&) {
    asked = context;
    return true;
  };
  properties.Apply();
  TOpenDialog d(folder_.Path());
  d.HelpContext = 3300;
  TScopedModalRunner modal([&](QDialog&) {
    d.show();
    EXPECT_TRUE(d.HelpButton()->isVisible());
    d.HelpButton()->click();
    return int(QDialog::Rejected);
  });
  d.Execute();
  EXPECT_EQ(asked, 3300);
}

// The save dialog remembers its rectangle; a name typed without extension gets the selected type's.
TEST_F(FileDialogs, SaveDialogRectangleAndExtensionOfTheSelectedType) {
  // Every pass opens at 640 × 480 from these edges and stores them again on closing, so four
  // passes also show that the rectangle does not drift.
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "SaveDlg", "120,80,760,560");
  struct {
    int downs;
    const char* typed;
    const char* chosen;
  } cases[] = {{0, "pic", "pic.png"}, {1, "pic", "pic.bmp"}, {2, "pic", "pic.gif"}, {0, "pic.gif", "pic.gif"}};
  // The selected type wins over DefaultExt: with no key press the first filter gives .png although
  // the default is bmp. A typed extension stays, even with PNG selected.
  for (const auto& c : cases) {
    TSaveDialogVex d;
    d.RegistryKey = kKey;
    d.RegistryName = "SaveDlg";
    d.DefaultExt = "bmp";
    d.Filter = "Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp|"
               "Graphics Interchange Format(*.gif)|*.gif";
    d.setDirectory(QString::fromStdString(folder_.Path()));
    TScopedModalRunner modal([&](QDialog&) {
      d.show();
      QApplication::processEvents();
      EXPECT_EQ(d.geometry(), QRect(120, 80, 640, 480));
      // The object names are those of Qt's own file dialog widgets, which a native dialog would
      // not have.
      auto* types = d.findChild<QComboBox*>("fileTypeCombo");
      for (int i = 0; i < c.downs; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(types, &down);
      }
      d.findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
      // Called by name because accept is protected in QFileDialog; the direct connection runs it
      // before result() is read.
      QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);  // the save button
      return d.result();
    });
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName().toStdString(), folder_.Path() + "/" + c.chosen);
  }
  EXPECT_EQ(Stored("SaveDlg"), "120,80,760,560");
}

// A typed name that closes a dialog with Enter leaves no completion list behind, which would hold
// the keyboard and keep the main window's shortcuts from working.
TEST_F(FileDialogs, EnterOnATypedNameHidesTheCompletionList) {
  PutGradientBmp(folder_, "picture-a.bmp", 4, 4);
  PutGradientBmp(folder_, "picture-b.bmp", 4, 4);
  // Both dialogs outlive the loop's runners because the popup belongs to its dialog and is still
  // examined after Execute.
  TOpenDialog open(folder_.Path());
  TSaveDialogVex save;
  save.Filter = "ビットマップ               (*.bmp)|*.bmp";
  save.DefaultExt = "bmp";
  save.setDirectory(QString::fromStdString(folder_.Path()));
  // What is typed, and the file chosen: one that is there, and a new one beside the two.
  const struct {
    QFileDialog* dialog;
    const char* typed;
    const char* chosen;
  } cases[] = {{&open, "picture-a.bmp", "picture-a.bmp"}, {&save, "picture", "picture"}};
  for (const auto& c : cases) {
    QAbstractItemView* popup = nullptr;
    TScopedModalRunner modal([&](QDialog&) {
      c.dialog->show();
      // The completion list lists what the dialog's folder model has read.
      auto* files = c.dialog->findChild<QAbstractItemView*>("listView");
      EXPECT_TRUE(QTest::qWaitFor([&] { return files && files->model()->rowCount(files->rootIndex()) == 2; }, 10000));
      auto* name = c.dialog->findChild<QLineEdit*>("fileNameEdit");
      name->setFocus();
      // Real key presses are needed: setText would not open the completion list.
      QTest::keyClicks(name, QString::fromUtf8(c.typed));
      popup = name->completer() ? name->completer()->popup() : nullptr;
      // The list must have been visible first, or finding it hidden at the end would prove
      // nothing. EXPECT is used because ASSERT cannot return from a function with a result.
      EXPECT_TRUE(popup && QTest::qWaitFor([&] { return popup->isVisible(); }, 10000)) << "no completion list";
      QMetaObject::invokeMethod(c.dialog, "accept", Qt::DirectConnection);  // Enter
      return c.dialog->result();
    });
    // Execute is not a member of QFileDialog, so the call goes through the concrete dialogs.
    const bool chosen = c.dialog == &open ? open.Execute() : save.Execute();
    EXPECT_TRUE(chosen) << c.typed;
    // The save dialog may add its default extension to the typed name.
    const QString chosenName = c.dialog == &open ? open.FileName() : save.FileName();
    EXPECT_TRUE(chosenName.startsWith(QString::fromStdString(folder_.Path() + "/" + c.chosen))) << chosenName.toStdString();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible()) << c.typed;
  }
}

// The detail list's size and date columns are wide enough for their texts, which Qt cut short.
TEST_F(FileDialogs, DetailColumnsFitTheirTexts) {
  // Neither dialog is executed: the column widths must already be right after construction.
  TOpenDialog open(folder_.Path());
  TSaveDialogVex save;
  for (QFileDialog* d : std::initializer_list<QFileDialog*>{&open, &save}) {
    auto* details = d->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    const QFontMetrics metrics(details->font());
    // Two-digit day, month, hour and minute make a long date text.
    const QString date = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    EXPECT_GT(details->header()->sectionSize(3), metrics.horizontalAdvance(date));
    // 1023 * 1024 bytes is 1023 KiB, just below the change to MiB, so the number has four digits
    // before its decimals.
    EXPECT_GT(details->header()->sectionSize(1), metrics.horizontalAdvance(QLocale().formattedDataSize(1023 * 1024)));
  }
}

}  // namespace
