/*
 * Drives the Pikra main window and its controller as a user would, through menu actions, drops,
 * dialogs and scroll bars, then checks widgets, engine, files and settings. The fixture points the
 * settings store at a temporary folder and collects message boxes in one global list, which it
 * clears before each test. TProgram builds window and controller in start-up order and shuts them
 * down in its destructor, so a test that checks remembered settings ends one program's scope
 * before it reads the store or starts another. Stored values that affect start-up have to be
 * written before a TProgram is constructed.
 */
#include "app/ui/pikra_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/help_contexts.h"
#include "app/settings_layout.h"
#include "app/ui/frm_option.h"
#include "app/ui/pikra_help.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "app/ui/frm_pikra.h"
#include "app/ui/frm_progress.h"
#include "common/temp_folder.h"
#include "formats/bmp_file.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace {

std::vector<std::string> gMessages;
void CaptureMessage(const std::string& text, const std::string&, TMessageIcon) { gMessages.push_back(text); }

// A picture file with many colours, in a folder of its own, and a settings store of its own.
class PikraWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before any TProgram is built, because the controller takes its settings from the
    // store as it starts.
    env_ = std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", folder_.Path() + "/config");
    gMessages.clear();
    SetMessageBoxHook(CaptureMessage);
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }

  std::string Picture(const std::string& name, int w = 40, int h = 30) {
    TrecPicture p;
    RecPictureCreate(p, {}, w, h, 24, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* px = RecPicturePixelAddress(p, x, y);
        // At the default 40 x 30 neither product overflows (39 * 6 = 234, 29 * 8 = 232), so the
        // first two bytes identify the position and all 1200 pixels differ in colour. In larger
        // pictures the first byte repeats every 128 columns and the second every 32 rows.
        px[0] = uint8_t(x * 6);
        px[1] = uint8_t(y * 8);
        px[2] = uint8_t((x * y) % 256);
      }
    std::string path = folder_.Path() + "/" + name;
    SaveBmpFile(path, p.pBIHeader, p.pBits, false);
    RecPictureFree(p);
    return path;
  }

  // The window and its commands as the program starts them.
  struct TProgram {
    explicit TProgram(QStringList args = {}) : controller(window, args) {
      // Both hooks are set before InitMainForm, so errors during start-up are collected too. They
      // share one list, which keeps the order of the reports but not their kind.
      controller.ShowLoadError = [this](const QString& t) { errors << t; };
      controller.ShowAppError = [this](const QString& t) { errors << t; };
      controller.InitMainForm();
      // A fixed size set before the window is shown keeps the layout the same from run to run.
      window.resize(1040, 600);
      window.show();
      controller.FormShow();
      // Lets the pending show and layout events run before a test looks at the widgets.
      QApplication::processEvents();
    }
    // Runs while window, controller and errors all still exist; members are destroyed only after
    // this body.
    ~TProgram() { controller.FormDestroy(); }
    QStringList Labels() {
      QStringList labels;
      // Hidden slots are skipped, so the length of the list is the number of panels on show.
      for (int i = 0; i < 8; ++i)
        if (window.Slot(i).shown) labels << window.Slot(i).lblType->text();
      return labels;
    }
    // Declared before controller, which is constructed with it: the window is built first and
    // destroyed last.
    TfrmPikra window;
    TPikraController controller;
    QStringList errors;
  };

  TTempFolder folder_;
  std::unique_ptr<TScopedEnv> env_;
};

TEST_F(PikraWindowTest, DefaultPanelsAndStatesBeforeAndAfterTheFirstPicture) {
  TProgram program;
  // Slots 0 to 3 hold colour reductions and 4 to 7 JPEG qualities; the slot numbers used below
  // rely on this order.
  EXPECT_EQ(program.Labels(), (QStringList{"16色", "32色", "64色", "128色", "JPEG:80%", "JPEG:85%", "JPEG:90%", "JPEG:95%"}));
  EXPECT_TRUE(program.window.Action("actCol4")->isChecked());
  EXPECT_FALSE(program.window.Action("actSetSize")->isEnabled());
  EXPECT_FALSE(program.window.Slot(0).btnSave->isEnabled());
  // Without a picture the first panel reads "unknown" and the second "not calculated".
  EXPECT_EQ(program.window.Slot(0).lblSize->text(), QStringLiteral("(不明)"));
  EXPECT_EQ(program.window.Slot(1).lblSize->text(), QStringLiteral("(未計算)"));

  std::string file = Picture("a b.bmp");
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("a b.bmp - Pikra"));
  // Until their dialogs exist, the size and range commands stay disabled like the other deferred ones.
  EXPECT_FALSE(program.window.Action("actSetSize")->isEnabled());
  EXPECT_FALSE(program.window.Action("actSetRange")->isEnabled());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(program.window.Slot(i).btnSave->isEnabled()) << i;
  // After loading, the first JPEG panel already shows a size in bytes, while the 16-colour panel
  // reads "not calculated".
  EXPECT_TRUE(program.window.Slot(4).lblSize->text().endsWith(QStringLiteral("Byte)")));
  EXPECT_EQ(program.window.Slot(0).lblSize->text(), QStringLiteral("(未計算)"));
  EXPECT_TRUE(program.window.lblOrgColNum()->text().startsWith(QStringLiteral("選択部分の色数 = ")));
}

// The two reduction-quality items of the colour menu switch the engine's palette variants and are
// remembered in the settings file for the next start.
TEST_F(PikraWindowTest, ReductionQualityItemsAreRememberedAcrossStarts) {
  std::string file = Picture("q.bmp", 60, 40);
  {
    TProgram program;
    QAction* refine = program.window.Action("actRefinePalette");
    QAction* gentle = program.window.Action("actGentleDither");
    EXPECT_FALSE(refine->isChecked());
    EXPECT_FALSE(gentle->isChecked());
    ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
    // Copies the first 60 bytes of the 16-colour variant, because the engine's own buffer no
    // longer holds them once the quality items have been triggered.
    const std::vector<uint8_t> plain(program.controller.Engine().Variant(4)->pBits,
                                     program.controller.Engine().Variant(4)->pBits + 60);
    refine->trigger();
    gentle->trigger();
    EXPECT_TRUE(refine->isChecked());
    const TVariantEngine& engine = program.controller.Engine();
    // The two items together give one quality value: the default number of refinement passes plus
    // the clamped dither mode.
    EXPECT_EQ(engine.ReductionQuality(), (TReductionQuality{kDefaultRefineIterations, TDitherMode::Clamped}));
    ASSERT_NE(engine.Variant(4)->pBits, nullptr);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), engine.Variant(4)->pBits));
  }
  // The first program is gone by now, so this value comes from the settings store.
  EXPECT_EQ(ReadReductionQualitySetting(), (TReductionQuality{kDefaultRefineIterations, TDitherMode::Clamped}));
  TProgram again;
  EXPECT_TRUE(again.window.Action("actRefinePalette")->isChecked());
  EXPECT_TRUE(again.window.Action("actGentleDither")->isChecked());
  const QList<QAction*> menus = again.window.menuBar()->actions();
  QStringList items;
  // The colour menu is found by position, as the third in the menu bar; a menu inserted before it
  // would shift this index.
  for (QAction* item : menus[2]->menu()->actions()) items << item->text();
  EXPECT_TRUE(items.contains(QStringLiteral("高画質パレット")));
  EXPECT_TRUE(items.contains(QStringLiteral("拡散を弱める")));
}

TEST_F(PikraWindowTest, NinthVariantRefusedAndPatternMode) {
  {
    TProgram program;
    program.window.Action("actCol8")->trigger();
    // Triggering a checkable action flips it first, so the controller has to uncheck it again when
    // it refuses a ninth panel.
    EXPECT_FALSE(program.window.Action("actCol8")->isChecked());
    EXPECT_EQ(program.Labels().size(), 8);
  }
  // Must be stored before the next program is built, since that one chooses its panels from it at
  // start.
  SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Btn", "000010000000000000000000000000");
  TProgram pattern;
  EXPECT_EQ(pattern.Labels(), (QStringList{"パターン１", "パターン２", "パターン３", "パターン４"}));
  // The last variant stays selected.
  pattern.window.Action("actCol6")->trigger();
  EXPECT_TRUE(pattern.window.Action("actCol6")->isChecked());
}

TEST_F(PikraWindowTest, DropOpensTheFirstFileAndFailedLoadsAreReported) {
  TProgram program;
  std::string a = Picture("first.bmp"), b = Picture("second.bmp");
  // The missing third file would add an error if it were tried; the single entry expected in
  // errors further down shows that the drop left it alone.
  program.controller.DropFiles({QString::fromStdString(a), QString::fromStdString(b), "/nonexistent.png"});
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("first.bmp - Pikra"));
  EXPECT_TRUE(program.controller.RecentFiles().Items().empty());  // opening by name adds nothing
  program.controller.OpenPictureFile("/nonexistent.png");
  EXPECT_EQ(program.errors, QStringList{QStringLiteral("ファイルの読込みに失敗しました")});
  // A failed load leaves the earlier picture's title in place.
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("first.bmp - Pikra"));
}

TEST_F(PikraWindowTest, CopyThenPasteGivesTheSamePictureUntitled) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("c.bmp", 7, 5)));
  program.window.Action("actCol4")->trigger();  // make room for the full-colour variant
  program.window.Action("actCol16M")->trigger();
  // Full colour loses nothing to reduction, so the pasted picture can be compared byte for byte.
  program.controller.btnCopyClick(9);
  QApplication::processEvents();
  EXPECT_TRUE(program.window.Action("actPaste")->isEnabled());
  TrecPicture before{};
  // A separate copy is needed because pasting replaces the engine's loaded picture; it is freed at
  // the end of the test.
  RecPictureCopy(before, program.controller.Engine().LoadedPicture(), false);
  program.controller.mitemPasteClick();
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("Pikra"));
  EXPECT_TRUE(program.controller.CurrentFileName().isEmpty());
  const TrecPicture& after = program.controller.Engine().LoadedPicture();
  // Equal sizes are asserted first, since memcmp would otherwise read beyond the shorter buffer.
  ASSERT_EQ(RecPictureImageSize(after), RecPictureImageSize(before));
  EXPECT_EQ(0, memcmp(after.pBits, before.pBits, RecPictureImageSize(before)));
  RecPictureFree(before);
}

TEST_F(PikraWindowTest, SaveWritesByExtensionAndExplainsRefusals) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("s.bmp")));
  QString target;
  QString title;
  // Stands in for the file dialog. It captures target by reference, so assigning a new path before
  // each click changes the answer without setting the hook again.
  program.controller.AskSaveName = [&](const QString& t, const QString&, const QString&) {
    title = t;
    return target;
  };
  target = QString::fromStdString(folder_.Path() + "/out.bmp");
  // The argument is the variant's tag, not a slot number: 4 gives the 16-colour picture, whereas
  // slot 4 holds JPEG:80%.
  program.controller.btnSaveClick(4);
  EXPECT_EQ(title, QStringLiteral("16色画像の保存"));
  std::ifstream bmp(target.toStdString(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(bmp), {}};
  ASSERT_GT(bytes.size(), 30u);
  // Byte 28 is the low byte of the BMP bit count: 14 bytes of file header plus offset 14 in the
  // info header.
  EXPECT_EQ(uint8_t(bytes[28]), 4);  // 16 colours packed to 4 bits
  target = QString::fromStdString(folder_.Path() + "/out.jpg");
  program.controller.btnSaveClick(4);
  // Comparing the whole list also shows that the .bmp save before it raised no message.
  EXPECT_EQ(gMessages, std::vector<std::string>{"拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい"});
  EXPECT_FALSE(std::filesystem::exists(target.toStdString()));
  std::string folder;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "InitData", folder);
  // The stored value is the folder alone, without the file name.
  EXPECT_EQ(folder, folder_.Path());
}

TEST_F(PikraWindowTest, CancelStopsGenerationAndLeavesLaterPanelsDisabled) {
  TProgram program;
  // A fake clock that returns 1000, 2000, 3000 and so on, so no real time has to pass between
  // reports.
  uint32_t tick = 0;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    progress.TickCount = [&] { return tick += 1000; };  // every report passes the throttle
    // Set as soon as the progress window is created, as if the user had cancelled at once; that is
    // why even slot 0 stays disabled below.
    progress.Cancelled = true;
  };
  program.controller.OpenPictureFile(QString::fromStdString(Picture("big.bmp", 300, 200)));
  EXPECT_TRUE(program.controller.Engine().Stopped());
  EXPECT_FALSE(program.window.Slot(7).btnSave->isEnabled());
  EXPECT_FALSE(program.window.Slot(0).btnSave->isEnabled());
  EXPECT_TRUE(program.window.menuBar()->isEnabled());  // the window is usable again
}

}  // namespace

namespace {

TEST_F(PikraWindowTest, PanelsStartScrolledTogether) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("wide.bmp", 900, 700)));
  QApplication::processEvents();
  int h = program.window.Slot(0).sboxImg->horizontalScrollBar()->value();
  int v = program.window.Slot(0).sboxImg->verticalScrollBar()->value();
  for (int i = 1; i < 8; ++i) {
    // Compared with slot 0 rather than with fixed numbers, because the positions depend on panel
    // and scroll bar sizes.
    EXPECT_EQ(program.window.Slot(i).sboxImg->horizontalScrollBar()->value(), h) << i;
    EXPECT_EQ(program.window.Slot(i).sboxImg->verticalScrollBar()->value(), v) << i;
  }
}

}  // namespace

namespace {

// The options command shows the dialog with the stored preview option and keeps what the user
// left there; the contents command opens the contents page; F1 over a panel's save button asks for
// its page.
TEST_F(PikraWindowTest, OptionsAndHelpCommands) {
  // The third field is the preview option, here on. The other fields must come back unchanged, so
  // the final check expects "3,7,0,0".
  SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Flags", "3,7,1,0");
  SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Help", folder_.Path() + "/help");
  std::vector<std::string> opened;
  // Collects the file names instead of opening them. The lambda refers to the local list, so the
  // previous opener is put back before the test ends.
  const THelpOpener previousOpener = SetHelpOpener([&](const std::string& file) { opened.push_back(file); });
  TAppProperty properties;
  properties.OnHelp = AppPropertyHelp;
  properties.Apply();
  {
    TProgram program;
    QAction* option = program.window.Action("actOption");
    ASSERT_TRUE(option->isEnabled());
    bool shownChecked = false;
    // Answers the modal dialog in place of a user, so it must exist before the action is
    // triggered.
    TScopedModalRunner runner([&](QDialog& d) {
      // The cast to a reference throws if any other dialog appears, which fails the test.
      auto& dialog = dynamic_cast<TfrmOption&>(d);
      // Read before it is changed, to show that the dialog started from the stored flag.
      shownChecked = dialog.cboxExpandNotPreview->isChecked();
      dialog.cboxExpandNotPreview->setChecked(false);
      return static_cast<int>(QDialog::Accepted);
    });
    option->trigger();
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(program.controller.PreviewQuality());

    ASSERT_TRUE(program.window.Action("actHelpContents")->isEnabled());
    program.window.Action("actHelpContents")->trigger();
    // Asserted because the next line reads opened[0].
    ASSERT_EQ(opened.size(), 1u);
    std::ifstream page(opened[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(page)), {});
    EXPECT_NE(text.find("f0001.html#0000"), std::string::npos);
    // Looks up the help context attached to the button; no F1 key press is simulated.
    EXPECT_EQ(HelpContextOf(program.window.Slot(2).btnSave), kHelpSaveButton);
  }
  std::string flags;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Flags", flags);
  EXPECT_EQ(flags, "3,7,0,0");
  SetHelpOpener(previousOpener);
}

}  // namespace
