#include "window/pikra_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "window/help_contexts.h"
#include "engine/settings_layout.h"
#include "window/frm_about.h"
#include "window/frm_min_psnr.h"
#include "window/frm_option.h"
#include "window/pikra_help.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "window/frm_pikra.h"
#include "window/frm_progress.h"
#include "window/frm_set_size.h"
#include "controls/edit_track_bar_vex.h"
#include "common/temp_folder.h"
#include "controls/open_preview_dialog_v.h"
#include "controls/save_dialog_vex.h"
#include "formats/bmp_builder.h"
#include "formats/bmp_file.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "controls/modal_run.h"
#include "window/frm_set_range.h"

namespace {

std::vector<std::string> gMessages;

// The settings menu, found by its title.
QMenu* SettingsMenu(TfrmPikra& window) {
  for (QAction* menu : window.menuBar()->actions())
    if (menu->text() == QStringLiteral("設定(&T)")) return menu->menu();
  throw std::runtime_error("no settings menu");
}
void CaptureMessage(const std::string& text, const std::string&, TMessageIcon) { gMessages.push_back(text); }

// A picture file with many colours, in a folder of its own, and a settings store of its own.
class PikraWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
      controller.ShowLoadError = [this](const QString& t) { errors << t; };
      controller.ShowAppError = [this](const QString& t) { errors << t; };
      controller.InitMainForm();
      window.resize(1040, 600);
      window.show();
      controller.FormShow();
      QApplication::processEvents();
    }
    ~TProgram() { controller.FormDestroy(); }
    QStringList Labels() {
      QStringList labels;
      for (int i = 0; i < 8; ++i)
        if (window.Slot(i).shown) labels << window.Slot(i).lblType->text();
      return labels;
    }
    TfrmPikra window;
    TPikraController controller;
    QStringList errors;
  };

  TTempFolder folder_;
  std::unique_ptr<TScopedEnv> env_;
};

TEST_F(PikraWindowTest, DefaultPanelsAndStatesBeforeAndAfterTheFirstPicture) {
  TProgram program;
  EXPECT_EQ(program.Labels(), (QStringList{"16色", "32色", "64色", "128色", "JPEG:80%", "JPEG:85%", "JPEG:90%", "JPEG:95%"}));
  EXPECT_TRUE(program.window.Action("actCol4")->isChecked());
  EXPECT_FALSE(program.window.Action("actSetSize")->isEnabled());
  EXPECT_FALSE(program.window.Slot(0).btnSave->isEnabled());
  EXPECT_EQ(program.window.Slot(0).lblSize->text(), QStringLiteral("(不明)"));
  EXPECT_EQ(program.window.Slot(1).lblSize->text(), QStringLiteral("(未計算)"));

  std::string file = Picture("a b.bmp");
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("a b.bmp - Pikra"));
  // The size and range commands come with the first picture.
  EXPECT_TRUE(program.window.Action("actSetSize")->isEnabled());
  EXPECT_TRUE(program.window.Action("actSetRange")->isEnabled());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(program.window.Slot(i).btnSave->isEnabled()) << i;
  EXPECT_TRUE(program.window.Slot(4).sizeForms.first().endsWith(QStringLiteral("Byte)")));
  EXPECT_EQ(program.window.Slot(0).lblSize->text(), QStringLiteral("(未計算)"));
  EXPECT_TRUE(program.window.lblOrgColNum()->text().startsWith(QStringLiteral("選択部分の色数 = ")));
}

// The two reduction-quality items of the colour menu switch the engine's palette variants and are
// remembered in the settings file for the next start; the refined palette has a toolbar button
// right after the diffusion's.
TEST_F(PikraWindowTest, ReductionQualityItemsAreRememberedAcrossStarts) {
  std::string file = Picture("q.bmp", 60, 40);
  {
    TProgram program;
    QAction* refine = program.window.Action("actRefinePalette");
    QAction* gentle = program.window.Action("actGentleDither");
    EXPECT_FALSE(refine->isChecked());
    EXPECT_FALSE(gentle->isChecked());
    ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
    const std::vector<uint8_t> plain(program.controller.Engine().Variant(4)->pBits,
                                     program.controller.Engine().Variant(4)->pBits + 60);
    auto* bar = program.window.findChild<QToolBar*>(QStringLiteral("TBXToolbar2"));
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> buttons = bar->actions();
    const qsizetype dither = buttons.indexOf(program.window.Action("actDither"));
    ASSERT_GE(dither, 0);
    ASSERT_LT(dither + 1, buttons.size());
    EXPECT_EQ(buttons[dither + 1], refine);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(refine));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("高画質パレット"));
    button->click();
    gentle->trigger();
    EXPECT_TRUE(refine->isChecked());
    const TVariantEngine& engine = program.controller.Engine();
    EXPECT_EQ(engine.ReductionQuality(), (TReductionQuality{kDefaultRefineIterations, TDitherMode::Clamped}));
    ASSERT_NE(engine.Variant(4)->pBits, nullptr);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), engine.Variant(4)->pBits));
  }
  EXPECT_EQ(ReadReductionQualitySetting(), (TReductionQuality{kDefaultRefineIterations, TDitherMode::Clamped}));
  TProgram again;
  EXPECT_TRUE(again.window.Action("actRefinePalette")->isChecked());
  EXPECT_TRUE(again.window.Action("actGentleDither")->isChecked());
  const QList<QAction*> menus = again.window.menuBar()->actions();
  QStringList items;
  for (QAction* item : menus[2]->menu()->actions()) items << item->text();
  EXPECT_TRUE(items.contains(QStringLiteral("高画質パレット")));
  EXPECT_TRUE(items.contains(QStringLiteral("拡散を弱める")));
}

TEST_F(PikraWindowTest, NinthVariantRefusedAndPatternMode) {
  {
    TProgram program;
    program.window.Action("actCol8")->trigger();
    EXPECT_FALSE(program.window.Action("actCol8")->isChecked());
    EXPECT_EQ(program.Labels().size(), 8);
  }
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
  program.controller.DropFiles({QString::fromStdString(a), QString::fromStdString(b), "/nonexistent.png"});
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("first.bmp - Pikra"));
  EXPECT_TRUE(program.controller.RecentFiles().Items().empty());  // opening by name adds nothing
  program.controller.OpenPictureFile("/nonexistent.png");
  // The reason stands on the line below the message.
  EXPECT_EQ(program.errors, QStringList{QStringLiteral("ファイルの読込みに失敗しました\nファイルが存在しません")});
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("first.bmp - Pikra"));
}

TEST_F(PikraWindowTest, CopyThenPasteGivesTheSamePictureUntitled) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("c.bmp", 7, 5)));
  program.window.Action("actCol4")->trigger();  // make room for the full-colour variant
  program.window.Action("actCol16M")->trigger();
  program.controller.btnCopyClick(9);
  QApplication::processEvents();
  EXPECT_TRUE(program.window.Action("actPaste")->isEnabled());
  TrecPicture before{};
  RecPictureCopy(before, program.controller.Engine().LoadedPicture(), false);
  program.controller.mitemPasteClick();
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("Pikra"));
  EXPECT_TRUE(program.controller.CurrentFileName().isEmpty());
  const TrecPicture& after = program.controller.Engine().LoadedPicture();
  ASSERT_EQ(RecPictureImageSize(after), RecPictureImageSize(before));
  EXPECT_EQ(0, memcmp(after.pBits, before.pBits, RecPictureImageSize(before)));
  RecPictureFree(before);
}

TEST_F(PikraWindowTest, SaveWritesByExtensionAndExplainsRefusals) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("s.bmp")));
  QString target;
  QString title;
  program.controller.AskSaveName = [&](const QString& t, const QString&, const QString&, QString&) {
    title = t;
    return target;
  };
  target = QString::fromStdString(folder_.Path() + "/out.bmp");
  program.controller.btnSaveClick(4);
  EXPECT_EQ(title, QStringLiteral("16色画像の保存"));
  std::ifstream bmp(target.toStdString(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(bmp), {}};
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(uint8_t(bytes[28]), 4);  // 16 colours packed to 4 bits
  target = QString::fromStdString(folder_.Path() + "/out.jpg");
  program.controller.btnSaveClick(4);
  EXPECT_EQ(gMessages, std::vector<std::string>{"拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい"});
  EXPECT_FALSE(std::filesystem::exists(target.toStdString()));
  std::string folder;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "InitData", folder);
  EXPECT_EQ(folder, folder_.Path());
}

TEST_F(PikraWindowTest, SizeCommandRebuildsOnlyForAChangedSetting) {
  TProgram program;
  TVariantEngine& engine = program.controller.Engine();
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("a.bmp", 40, 30))));
  int runs = 0;
  program.controller.ProgressCreated = [&](TfrmProgress&) { ++runs; };
  std::function<void(TfrmSetSize&)> edit;
  int result = QDialog::Accepted;
  program.controller.RunSizeDialog = [&](TfrmSetSize& dialog) {
    if (edit) edit(dialog);
    return result;
  };
  QAction* command = program.window.Action("actSetSize");
  command->trigger();  // OK without a change
  TfrmSetSize* dialog = program.controller.SizeDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(runs, 0);
  edit = [](TfrmSetSize& d) { d.cmbReduce->setCurrentIndex(0); };
  command->trigger();  // only the reduce quality: everything is made again
  EXPECT_EQ(engine.CurrentSize(), (TSizeSetting{10000, 10000, 0, 0, 2}));
  EXPECT_GT(runs, 0);
  EXPECT_TRUE(program.window.Slot(4).sizeForms.first().endsWith(QStringLiteral("Byte)")));
  edit = [](TfrmSetSize& d) { d.edtWidth->SetPosition(50); };  // the aspect lock halves the height too
  command->trigger();
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 20);
  EXPECT_EQ(RecPictureHeight(engine.TrimmedPicture()), 15);
  EXPECT_EQ(program.controller.SizeDialog(), dialog);  // kept for the run
  result = QDialog::Rejected;
  edit = [](TfrmSetSize& d) { d.edtWidth->SetPosition(10); };
  command->trigger();
  EXPECT_EQ(engine.CurrentSize().Width, 5000);
  // "デフォルトに設定" sets the size every newly loaded picture starts with.
  result = QDialog::Accepted;
  edit = [](TfrmSetSize& d) { d.btnDefault->click(); };
  command->trigger();
  EXPECT_EQ(engine.DefaultSize(), (TSizeSetting{5000, 5000, 0, 0, 2}));
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("b.bmp", 40, 30))));
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 20);
}

// One variant after the other, so that the cancel at the first report comes before any is made.
TEST_F(PikraWindowTest, CancelStopsGenerationAndLeavesLaterPanelsDisabled) {
  TProgram program;
  program.controller.Engine().SetWorkerThreads(1);
  uint32_t tick = 0;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    progress.TickCount = [&] { return tick += 1000; };  // every report passes the throttle
    progress.Cancelled = true;
  };
  program.controller.OpenPictureFile(QString::fromStdString(Picture("big.bmp", 300, 200)));
  EXPECT_TRUE(program.controller.Engine().Stopped());
  EXPECT_FALSE(program.window.Slot(7).btnSave->isEnabled());
  EXPECT_FALSE(program.window.Slot(0).btnSave->isEnabled());
  EXPECT_TRUE(program.window.menuBar()->isEnabled());  // the window is usable again
}

// Closing the window during a run cancels the run; the window closes once the run has stopped.
TEST_F(PikraWindowTest, ClosingDuringARunCancelsItThenCloses) {
  TProgram program;
  // One variant after the other: the close is heard at the first report that moves the bar, which
  // side by side may never come when every task ends before the caller next looks.
  program.controller.Engine().SetWorkerThreads(1);
  bool stillOpen = false;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    progress.TickCount = [] { return 100000u; };
    EXPECT_FALSE(program.window.close());  // refused for now
    stillOpen = program.window.isVisible();
  };
  program.controller.OpenPictureFile(QString::fromStdString(Picture("big.bmp", 300, 200)));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(program.controller.Engine().Stopped());
  EXPECT_FALSE(program.controller.Running());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window.isVisible(); }, 10000)) << "the window stayed open";
  EXPECT_TRUE(program.errors.isEmpty());
}

}  // namespace

namespace {

// A new picture opens with every panel at the same place, and scrolling one scrolls them all.
TEST_F(PikraWindowTest, PanelsScrollTogether) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("wide.bmp", 900, 700)));
  QApplication::processEvents();
  const auto expectAllAt = [&](int h, int v) {
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(program.window.Slot(i).sboxImg->horizontalScrollBar()->value(), h) << i;
      EXPECT_EQ(program.window.Slot(i).sboxImg->verticalScrollBar()->value(), v) << i;
    }
  };
  expectAllAt(program.window.Slot(0).sboxImg->horizontalScrollBar()->value(),
              program.window.Slot(0).sboxImg->verticalScrollBar()->value());
  // Scrolling any one panel shows the same part of the picture in all of them.
  QScrollBar* h = program.window.Slot(5).sboxImg->horizontalScrollBar();
  QScrollBar* v = program.window.Slot(5).sboxImg->verticalScrollBar();
  ASSERT_GT(h->maximum(), 0);
  ASSERT_GT(v->maximum(), 0);
  h->setValue(h->maximum() / 3);
  v->setValue(v->maximum());
  expectAllAt(h->maximum() / 3, v->maximum());
  // Every panel's labels are drawn alike, so that sizes line up from panel to panel.
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(program.window.Slot(i).lblSize->font(), program.window.Slot(0).lblSize->font()) << i;
    EXPECT_EQ(program.window.Slot(i).lblType->font(), program.window.Slot(0).lblType->font()) << i;
  }
}

// A drop, a paste or a recent file while variants are being made would free the pictures the run
// is using: the window refuses drops and the commands do nothing until the run has ended.
TEST_F(PikraWindowTest, NothingComesInWhileARunUsesThePictures) {
  TProgram program;
  const QString first = QString::fromStdString(Picture("first.bmp", 200, 150));
  const QString second = QString::fromStdString(Picture("second.bmp"));
  bool tried = false;
  uint32_t tick = 0;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    progress.TickCount = [&] {
      if (!tried) {
        tried = true;
        EXPECT_FALSE(program.window.acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(second)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&program.window, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&program.window, &drop);
        EXPECT_FALSE(program.controller.OpenPictureFile(second));
        program.controller.mitemPasteClick();
      }
      return tick += 1000;
    };
  };
  ASSERT_TRUE(program.controller.OpenPictureFile(first));
  EXPECT_TRUE(tried);
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("first.bmp - Pikra"));
  EXPECT_EQ(RecPictureWidth(program.controller.Engine().TrimmedPicture()), 200);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(program.window.Slot(i).btnSave->isEnabled()) << i;
  EXPECT_TRUE(program.window.acceptDrops());
}

// A drop is reported to the source as a copy: a source that honours a move deletes the original.
TEST_F(PikraWindowTest, DropIsReportedAsCopy) {
  TProgram program;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Picture("d.bmp")))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&program.window, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&program.window, &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(program.window.windowTitle(), QStringLiteral("d.bmp - Pikra"));
}

// Every panel whose variant a cancelled toggle discarded shows no picture, no size and no buttons.
TEST_F(PikraWindowTest, CancelledToggleLeavesNoStalePanel) {
  TProgram program;
  program.controller.Engine().SetWorkerThreads(1);  // one variant after the other: the cancel is exact
  program.window.Action("actCalcPNGSize")->trigger();
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("t.bmp", 120, 90))));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(program.window.Slot(i).sizeForms.first().endsWith("Byte)")) << i;
  uint32_t tick = 0;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    tick = progress.LastTick;
    progress.TickCount = [&] { return tick += 1000; };
    progress.Cancelled = true;
  };
  auto expectDiscarded = [&](int from, int to) {
    for (int i = from; i <= to; ++i) {
      const TPanelSlot& slot = program.window.Slot(i);
      EXPECT_EQ(slot.lblSize->text(), QStringLiteral("(未計算)")) << i;
      EXPECT_FALSE(slot.btnSave->isEnabled()) << i;
      EXPECT_FALSE(slot.btnCopy->isEnabled()) << i;
      EXPECT_EQ(program.controller.PaintSource(slot.tag, {0, 0, 1, 1}), nullptr) << i;
    }
  };
  program.window.Action("actDither")->trigger();
  expectDiscarded(0, 3);
  program.window.Action("actProgressive")->trigger();
  expectDiscarded(4, 7);
}

// The window keeps its stored place and size over any number of starts.
TEST_F(PikraWindowTest, StoredGeometrySurvivesTenStarts) {
  std::vector<std::string> stored;
  for (int start = 0; start < 10; ++start) {
    TfrmPikra window;
    TPikraController controller(window, {});
    controller.InitMainForm();
    window.show();
    controller.FormShow();
    QApplication::processEvents();
    controller.FormDestroy();
    std::string value;
    GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "frmPik", value);
    stored.push_back(value);
  }
  for (int start = 2; start < 10; ++start) EXPECT_EQ(stored[start], stored[1]) << start;
}

// What programs put on the clipboard is pasted whatever its BMP header; a block that cannot be read
// is reported, never silently dropped.
TEST_F(PikraWindowTest, PasteReadsEveryHeaderFormAndReportsUnreadableBlocks) {
  TProgram program;
  auto put = [](const std::vector<uint8_t>& file) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"), QByteArray(reinterpret_cast<const char*>(file.data()), int(file.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
  };
  put(Widened(MakeBmp(2, 1, 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 0, 0}), 124, {}));
  program.controller.mitemPasteClick();
  EXPECT_EQ(RecPictureWidth(program.controller.Engine().TrimmedPicture()), 2);
  EXPECT_TRUE(program.errors.isEmpty());
  put(MakeBmp(4, 4, 24, BI_RGB, {}, std::vector<uint8_t>(10)));
  program.controller.mitemPasteClick();
  EXPECT_EQ(program.errors, QStringList{QString::fromUtf8(kPasteFailedText)});
  EXPECT_EQ(RecPictureWidth(program.controller.Engine().TrimmedPicture()), 2);
}

// A name typed without extension gets the one of the selected filter, "bmp" without one.
TEST_F(PikraWindowTest, SaveAppendsTheSelectedFiltersExtension) {
  TProgram program;
  program.controller.OpenPictureFile(QString::fromStdString(Picture("e.bmp")));
  struct Case { int tag; const char* typed; const char* filter; const char* written; uint8_t first; };
  for (const Case& c : {Case{4, "p1", "Portable Network Graphics  (*.png)", "p1.png", 0x89},
                        Case{34, "c80", "JPEG (*.jpg)", "c80.jpg", 0xFF}, Case{4, "b1", "", "b1.bmp", 'B'}}) {
    program.controller.AskSaveName = [&](const QString&, const QString&, const QString&, QString& selected) {
      selected = QString::fromUtf8(c.filter);
      return QString::fromStdString(folder_.Path() + "/" + c.typed);
    };
    program.controller.btnSaveClick(c.tag);
    std::ifstream in(folder_.Path() + "/" + c.written, std::ios::binary);
    ASSERT_TRUE(in) << c.written;
    EXPECT_EQ(uint8_t(in.get()), c.first) << c.written;
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/" + c.typed)) << c.typed;
  }
  EXPECT_TRUE(gMessages.empty());
}

// No made-up address: without a home page of the build the command opens the local help contents,
// and without a contact address the about box shows no mail line.
TEST_F(PikraWindowTest, NoPlaceholderAddresses) {
  TProgram program;
  std::string opened;
  bool browsed = false;
  program.controller.OpenInBrowser = [&](const QString&) { browsed = true; };
  const THelpOpener previous = SetHelpOpener([&](const std::string& file) { opened = file; });
  program.window.Action("actH1")->trigger();
  SetHelpOpener(previous);
  EXPECT_FALSE(browsed);
  EXPECT_TRUE(opened.ends_with("tmpindex.html")) << opened;
  TfrmAbout about(&program.window);
  EXPECT_FALSE(about.lblEMail->isVisibleTo(&about));
}

// The timing log counts the panels that were made, not the panels laid out.
TEST_F(PikraWindowTest, TimingLogCountsThePanelsMade) {
  TProgram program;
  program.controller.Engine().SetWorkerThreads(1);  // one variant after the other: the cancel is exact
  for (const char* name : {"actCol4", "actCol5", "actCol6", "actCol7", "actJPEG85", "actJPEG90", "actJPEG95"})
    program.window.Action(name)->trigger();
  program.window.Action("actCol16M")->trigger();  // full colour, then JPEG 80 %
  ASSERT_EQ(program.Labels(), (QStringList{"1600万色", "JPEG:80%"}));
  uint32_t tick = 0;
  program.controller.ProgressCreated = [&](TfrmProgress& progress) {
    tick = progress.LastTick;
    progress.TickCount = [&] { return tick += 1000; };
    progress.Cancelled = true;  // the JPEG variant's first report cancels; full colour reports nothing
  };
  TScopedEnv timing("PIKRA_TIMING", "1");
  ::testing::internal::CaptureStderr();
  program.controller.OpenPictureFile(QString::fromStdString(Picture("log.bmp", 300, 200)));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("opened and 1 of 2 panels painted"), std::string::npos) << log;
}

}  // namespace

namespace {

// The options command shows the dialog with the stored preview option and keeps what the user
// left there; the contents command opens the contents page; F1 over a panel's save button asks for
// its page.
TEST_F(PikraWindowTest, OptionsAndHelpCommands) {
  SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Flags", "3,7,1,0");
  SetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Help", folder_.Path() + "/help");
  std::vector<std::string> opened;
  const THelpOpener previousOpener = SetHelpOpener([&](const std::string& file) { opened.push_back(file); });
  TAppProperty properties;
  properties.OnHelp = AppPropertyHelp;
  properties.Apply();
  {
    TProgram program;
    QAction* option = program.window.Action("actOption");
    ASSERT_TRUE(option->isEnabled());
    bool shownChecked = false;
    TScopedModalRunner runner([&](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmOption&>(d);
      shownChecked = dialog.cboxExpandNotPreview->isChecked();
      dialog.cboxExpandNotPreview->setChecked(false);
      return static_cast<int>(QDialog::Accepted);
    });
    option->trigger();
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(program.controller.PreviewQuality());

    ASSERT_TRUE(program.window.Action("actHelpContents")->isEnabled());
    program.window.Action("actHelpContents")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    std::ifstream page(opened[0], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(page)), {});
    EXPECT_NE(text.find("f0001.html#0000"), std::string::npos);
    EXPECT_EQ(HelpContextOf(program.window.Slot(2).btnSave), kHelpSaveButton);
  }
  std::string flags;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, "Flags", flags);
  EXPECT_EQ(flags, "3,7,0,0");
  SetHelpOpener(previousOpener);
}

std::string Stored(const char* name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kPikraKey, name, value);
  return value;
}

// The open and save commands through their dialogs, as a user fills them in.
TEST_F(PikraWindowTest, OpenAndSaveRunTheFileDialogs) {
  std::string photo = Picture("photo.bmp");
  TProgram program;
  auto accept = [](QFileDialog& d, const QString& name) {
    d.findChild<QLineEdit*>("fileNameEdit")->setText(name);
    QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    return d.result();
  };
  TOpenPreviewDialogV& open = program.controller.OpenDialog();
  TScopedModalRunner modalOpen([&](QDialog&) {
    open.show();
    EXPECT_EQ(open.windowTitle(), QStringLiteral("ファイルを開く"));
    EXPECT_TRUE(open.PreviewCheck()->isVisible());
    EXPECT_FALSE(open.FolderButton()->isVisible());
    return accept(open, QString::fromStdString(photo));
  });
  program.controller.mitemOpenClick();
  EXPECT_EQ(program.controller.CurrentFileName().toStdString(), photo);
  EXPECT_EQ(ReadPikraValue("InitData"), folder_.Path());
  std::string layout = Stored("OPrevDlg");
  EXPECT_EQ(std::count(layout.begin(), layout.end(), ','), 5) << layout;

  TSaveDialogVex& save = program.controller.SaveDialog();
  QString proposed;
  TScopedModalRunner modalSave([&](QDialog&) {
    save.show();
    proposed = save.directory().absolutePath() + "/" + save.findChild<QLineEdit*>("fileNameEdit")->text();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);  // the BMP type
    QApplication::sendEvent(save.findChild<QComboBox*>("fileTypeCombo"), &down);
    return accept(save, "small");
  });
  program.controller.btnSaveClick(4);
  EXPECT_EQ(proposed.toStdString(), folder_.Path() + "/photo");
  std::ifstream bmp(folder_.Path() + "/small.bmp", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(bmp), {}};
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(uint8_t(bytes[28]), 4);
  EXPECT_FALSE(Stored("SaveDlg").empty());
}

}  // namespace

namespace {

// The range dialog opens at the zoom it was left at while the working picture stays (a range
// accepted included); a new size or a new picture opens it at 100 % again.
TEST_F(PikraWindowTest, RangeDialogKeepsItsZoomUntilTheWorkingPictureIsReplaced) {
  TProgram program;
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("z.bmp"))));
  // Opens the dialog and gives the zoom it opened at, leaving it at 400 % (OK trims the picture).
  auto openedAt = [&](bool accept) {
    int zoom = 0;
    TScopedModalRunner runner([&](QDialog& dialog) {
      auto& d = static_cast<TfrmSetRange&>(dialog);
      zoom = d.Zoom();
      d.rgrpZoom->button(4)->click();
      if (accept) d.Editor().ApplyRange({2, 2, 20, 20});
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    program.window.Action("actSetRange")->trigger();
    return zoom;
  };
  EXPECT_EQ(openedAt(false), 100);
  EXPECT_EQ(openedAt(true), 400);
  EXPECT_EQ(openedAt(false), 400);
  program.controller.Engine().ApplySize(TSizeSetting{5000, 5000, 0, 1, 2});
  EXPECT_EQ(program.controller.RangeView().Zoom, 100);
  EXPECT_EQ(openedAt(false), 100);
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("y.bmp"))));
  EXPECT_EQ(openedAt(false), 100);
  ASSERT_TRUE(program.errors.isEmpty()) << program.errors.join("\n").toStdString();
}

// The range command over a 40 × 30 picture of distinct colours: Cancel keeps the model but not the
// zoom; OK trims, marks and remakes every shown variant at the trimmed size.
TEST_F(PikraWindowTest, RangeCommandCancelKeepsTheModelAndOkTrimsAndRemakesTheVariants) {
  TProgram program;
  TVariantEngine& engine = program.controller.Engine();
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(Picture("r.bmp"))));
  ASSERT_TRUE(program.window.Action("actSetRange")->isEnabled());
  {
    TScopedModalRunner cancel([](QDialog& dialog) {
      auto& d = static_cast<TfrmSetRange&>(dialog);
      d.Editor().ApplyRange({5, 4, 24, 19});
      d.Editor().Fill(6, 5, false);
      d.rgrpZoom->button(4)->click();
      return int(QDialog::Rejected);
    });
    program.window.Action("actSetRange")->trigger();
  }
  EXPECT_EQ(RecPictureGetRect(engine.TrimmedPicture()), (TRect{0, 0, 39, 29}));
  EXPECT_FALSE(engine.HasTrans());
  EXPECT_EQ(*RecPicturePixelAddress(engine.Mask(), 6, 5), 0);
  EXPECT_EQ(program.controller.RangeView().Zoom, 400);

  {
    TScopedModalRunner ok([](QDialog& dialog) {
      auto& d = static_cast<TfrmSetRange&>(dialog);
      EXPECT_EQ(d.Zoom(), 400);
      d.Editor().ApplyRange({5, 4, 24, 19});
      d.Editor().SetTransColor(0x123456);
      d.Editor().Fill(6, 5, true);
      return int(QDialog::Accepted);
    });
    program.window.Action("actSetRange")->trigger();
  }
  ASSERT_TRUE(program.errors.isEmpty()) << program.errors.join("\n").toStdString();
  EXPECT_EQ(RecPictureGetRect(engine.TrimmedPicture()), (TRect{5, 4, 24, 19}));
  EXPECT_TRUE(engine.HasTrans());
  EXPECT_EQ(engine.TransColor(), 0x123456u);
  EXPECT_EQ(*RecPicturePixelAddress(engine.Mask(), 6, 5), 255);
  const uint8_t* shown = RecPicturePixelAddress(engine.TrimmedPicture(), 6, 5);
  EXPECT_EQ((TColorRef(shown[0]) << 16 | shown[1] << 8 | shown[2]), 0x123456u);
  for (int tag : engine.Panels().tags) {
    const TrecPicture* v = engine.VariantPaintSource(tag, {0, 0, 20, 16});
    ASSERT_NE(v, nullptr) << tag;
    EXPECT_EQ(RecPictureWidth(*v), 20) << tag;
    EXPECT_EQ(RecPictureHeight(*v), 16) << tag;
  }
  // The 16-colour variant gives the marked pixel the transparent index 0, and no other pixel.
  const TrecPicture& sixteen = *engine.Variant(4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t index = *BmpPixelAddress(sixteen.pBIHeader, sixteen.pBits, x, y);
      EXPECT_EQ(index == 0, x == 1 && y == 1) << x << "," << y;
    }
  // 319 opaque colours and the transparent one.
  EXPECT_EQ(program.window.lblOrgColNum()->text(), QString::fromUtf8("選択部分の色数 = 320色, サイズ = (20, 16)"));
  // Saved as PNG and as GIF, the marked pixel is the one transparent pixel to Qt's own decoders.
  for (const char* name : {"/t.png", "/t.gif"}) {
    const QString target = QString::fromStdString(folder_.Path() + name);
    program.controller.AskSaveName = [&](const QString&, const QString&, const QString&, QString&) { return target; };
    program.controller.btnSaveClick(4);
    const QImage saved(target);
    ASSERT_EQ(saved.size(), QSize(20, 16)) << name;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) EXPECT_EQ(qAlpha(saved.pixel(x, y)) == 0, x == 1 && y == 1) << name << x << "," << y;
  }
}

}  // namespace

// With the background option (in the settings menu, remembered for the next start) the palette
// sizes fill in while the event loop runs, without a progress window.
TEST_F(PikraWindowTest, SizesInTheBackgroundFillTheLabelsWithoutAProgressWindow) {
  std::string file = Picture("bg.bmp", 300, 200);
  {
    TProgram program;
    QAction* background = program.window.Action("actBackgroundPngSize");
    EXPECT_FALSE(background->isChecked());
    background->trigger();
    EXPECT_TRUE(background->isChecked());
    int runs = 0;
    program.controller.ProgressCreated = [&](TfrmProgress& progress) { runs += progress.Mode == 4; };
    ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
    for (int i = 0; i < 500 && program.window.Slot(0).lblSize->text() == QStringLiteral("(未計算)"); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    program.controller.Engine().WaitForBackgroundSizes();
    for (int i = 0; i < 4; ++i) {
      const int tag = program.window.Slot(i).tag;
      const int32_t size = program.controller.Engine().VariantSize(tag);
      ASSERT_GE(size, 0) << i;
      EXPECT_EQ(program.window.Slot(i).lblSize->text(), QStringLiteral("(%1Byte)").arg(QString::fromStdString(GroupThousands(size))));
    }
    EXPECT_EQ(runs, 0);
    QStringList items;
    for (QAction* item : SettingsMenu(program.window)->actions()) items << item->text();
    EXPECT_EQ(items.mid(0, 2), (QStringList{QStringLiteral("画質 (PSNR) を表示"), QStringLiteral("PNGサイズを裏で計算")}));
  }
  EXPECT_TRUE(ReadBackgroundSizesSetting());
  TProgram again;
  EXPECT_TRUE(again.window.Action("actBackgroundPngSize")->isChecked());
}

// ファイルを最適化 (settings menu, remembered for the next start): the JPEG panels show the sizes of
// optimised files, smaller than the plain ones, with the same pictures.
TEST_F(PikraWindowTest, OptimizeShowsTheSizesOfOptimisedFilesAndIsRemembered) {
  std::string file = Picture("opt.bmp", 120, 90);
  std::vector<int32_t> plain;
  {
    TProgram program;
    QAction* optimize = program.window.Action("actOptimize");
    EXPECT_FALSE(optimize->isChecked());
    ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
    for (int i = 4; i < 8; ++i) plain.push_back(program.controller.Engine().VariantSize(program.window.Slot(i).tag));
    optimize->trigger();
    EXPECT_TRUE(optimize->isChecked());
    EXPECT_TRUE(program.controller.Engine().Optimize());
    for (int i = 4; i < 8; ++i) {
      const int32_t size = program.controller.Engine().VariantSize(program.window.Slot(i).tag);
      EXPECT_GT(size, 0) << i;
      EXPECT_LT(size, plain[size_t(i - 4)]) << i;
    }
    QStringList items;
    for (QAction* item : SettingsMenu(program.window)->actions()) items << item->text();
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("画質 (PSNR) を表示"), QStringLiteral("PNGサイズを裏で計算"),
                                            QStringLiteral("ファイルを最適化")}));
  }
  EXPECT_TRUE(ReadOptimizeSetting());
  TProgram again;
  EXPECT_TRUE(again.window.Action("actOptimize")->isChecked());
  EXPECT_TRUE(again.controller.Engine().Optimize());
}

// 画質の下限 (PSNR) in the settings menu: the dialog's floor marks the panel of the smallest file
// whose PSNR reaches it (★ before its size, its tooltip saying so, its label in the mark's colour),
// cancel leaves the floor, turning it off takes the mark away, and the floor is remembered for the
// next start while a stored value that is no floor is ignored.
TEST_F(PikraWindowTest, MinPsnrMarksTheSmallestPanelReachingItAndIsRemembered) {
  std::string file = Picture("floor.bmp", 80, 60);
  double floor = 0;
  {
    TProgram program;
    QAction* action = program.window.Action("actMinPsnr");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(SettingsMenu(program.window)->actions().value(3), action);  // after ファイルを最適化
    program.window.Action("actCalcPNGSize")->trigger();  // every panel with its size
    ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
    TVariantEngine& engine = program.controller.Engine();
    double lowest = 1e9;
    int smallest = -1;
    for (int i = 0; i < 8; ++i) {
      const int tag = program.window.Slot(i).tag;
      ASSERT_NE(engine.VariantQuality(tag), nullptr) << i;
      lowest = std::min(lowest, engine.VariantQuality(tag)->Decibels());
      if (smallest < 0 || engine.VariantSize(tag) < engine.VariantSize(program.window.Slot(smallest).tag)) smallest = i;
    }
    floor = std::floor(lowest * 100) / 100;  // every panel reaches it: the smallest file of all is marked
    const auto marks = [&] {
      std::vector<int> marked;
      for (int i = 0; i < 8; ++i)
        if (program.window.Slot(i).lblSize->text().startsWith(QStringLiteral("★"))) marked.push_back(i);
      return marked;
    };
    const auto choose = [&](bool use, double figure, bool ok) {
      TScopedModalRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmMinPsnr&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("画質の下限 (PSNR)"));
        dialog.cboxUse->setChecked(use);
        dialog.edtFloor->setValue(figure);
        return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
      });
      action->trigger();
    };
    choose(true, floor, true);
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(engine.MinPsnr(), floor);
    EXPECT_EQ(marks(), std::vector<int>{smallest});
    const TPanelSlot& slot = program.window.Slot(smallest);
    EXPECT_TRUE(slot.lblType->toolTip().endsWith(QStringLiteral("★ 画質の下限 PSNR %1 dB に届く中でもっとも小さいファイルです")
                                                     .arg(floor, 0, 'f', 2)))
        << slot.lblType->toolTip().toStdString();
    const QColor plain = program.window.Slot(smallest == 0 ? 1 : 0).lblSize->palette().color(QPalette::WindowText);
    EXPECT_NE(slot.lblSize->palette().color(QPalette::WindowText), plain);

    choose(false, 0, false);  // cancelled: nothing changes
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(marks(), std::vector<int>{smallest});
    choose(false, floor, true);
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(engine.MinPsnr(), 0);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(slot.lblSize->palette().color(QPalette::WindowText), plain);
    choose(true, floor, true);
  }
  EXPECT_EQ(ReadMinPsnrSetting(), floor);
  {
    TProgram again;
    EXPECT_TRUE(again.window.Action("actMinPsnr")->isChecked());
    EXPECT_EQ(again.controller.Engine().MinPsnr(), floor);
  }
  WritePikraValue("MinPsnr", "38 dB");
  TProgram ignored;
  EXPECT_FALSE(ignored.window.Action("actMinPsnr")->isChecked());
  EXPECT_EQ(ignored.controller.Engine().MinPsnr(), 0);
}

// Every size label shows its size whole, unit included, clear of the panel's buttons and picture, at
// every width: where a row's labels do not fit beside the コピー/保存 buttons, the buttons become
// icons and the labels get a line of their own. With the quality figure on it is shown at the
// default width and wider; a label cut short gives itself whole in its tooltip.
TEST_F(PikraWindowTest, SizeLabelsStayWholeAndClearOfTheButtons) {
  std::string file = Picture("narrow.bmp", 80, 60);
  TProgram program;
  program.window.Action("actShowPsnr")->trigger();
  program.window.Action("actCalcPNGSize")->trigger();  // every panel with its size
  ASSERT_TRUE(program.controller.OpenPictureFile(QString::fromStdString(file)));
  const struct {
    int width;
    bool ownLine, quality;
  } cases[] = {{640, true, false}, {800, true, false}, {1040, true, true}, {1600, false, true}};
  for (const auto& c : cases) {
    program.window.resize(c.width, 600);
    QApplication::processEvents();
    EXPECT_EQ(program.window.SizeLabelsOnOwnLine(), c.ownLine) << c.width;
    for (int i = 0; i < 8; ++i) {
      const TPanelSlot& slot = program.window.Slot(i);
      using TForm = TVariantEngine::TSizeLabelForm;
      const QString whole = QString::fromStdString(program.controller.Engine().SizeLabel(i));
      const QString size = QString::fromStdString(program.controller.Engine().SizeLabel(i, TForm::Size));
      const QString shown = slot.lblSize->text();
      ASSERT_TRUE(size.endsWith(QStringLiteral("Byte)"))) << size.toStdString();
      EXPECT_TRUE(shown == whole || (!c.quality && shown == size)) << c.width << " " << shown.toStdString();
      const QRect label = slot.lblSize->geometry();
      EXPECT_GE(label.width(), slot.lblSize->fontMetrics().horizontalAdvance(shown)) << c.width << " " << i;
      EXPECT_LE(label.right(), slot.sboxImg->geometry().right()) << c.width << " " << i;
      for (QPushButton* button : {slot.btnCopy, slot.btnSave})
        EXPECT_FALSE(label.intersects(button->geometry())) << c.width << " " << i;
      EXPECT_FALSE(label.intersects(slot.lblType->geometry())) << c.width << " " << i;
      EXPECT_LE(label.bottom(), slot.sboxImg->y()) << c.width << " " << i;
      EXPECT_EQ(slot.btnCopy->text().isEmpty(), c.ownLine) << c.width;
      EXPECT_EQ(slot.btnCopy->toolTip(), c.ownLine ? QStringLiteral("コピー") : QString()) << c.width;
      if (shown != whole) {
        EXPECT_TRUE(slot.lblSize->toolTip().startsWith(whole + QLatin1Char('\n'))) << i;
      }
    }
  }
}

// The settings menu's three load options (remembered for the next start): a transparent picture
// opens opaque with a note on the status line, and with 透明部分を残す its transparent pixels are
// marked in the mask as the range dialog marks them.
TEST_F(PikraWindowTest, LoadOptionsOfTheSettingsMenuDecideHowTransparencyIsRead) {
  QImage icon(8, 6, QImage::Format_ARGB32);
  icon.fill(QColor(200, 30, 60));
  for (int x = 0; x < 3; ++x) icon.setPixelColor(x, 2, QColor(0, 0, 0, 0));
  const QString file = QString::fromStdString(folder_.Path() + "/icon.png");
  ASSERT_TRUE(icon.save(file, "PNG"));
  const QString note = QStringLiteral("透明部分は不透明として読み込みました");
  {
    TProgram program;
    QStringList items;
    for (QAction* item : SettingsMenu(program.window)->actions()) items << item->text();
    EXPECT_EQ(items.mid(5, 3), (QStringList{QStringLiteral("撮影時の向きに回転"), QStringLiteral("カラープロファイルを適用"),
                                            QStringLiteral("透明部分を残す")}));
    EXPECT_TRUE(program.window.Action("actAutoOrient")->isChecked());
    EXPECT_TRUE(program.window.Action("actColourManagement")->isChecked());
    EXPECT_FALSE(program.window.Action("actKeepAlpha")->isChecked());
    ASSERT_TRUE(program.controller.OpenPictureFile(file));
    EXPECT_FALSE(program.controller.Engine().HasTrans());
    EXPECT_TRUE(program.window.lblOrgColNum()->text().endsWith(note)) << program.window.lblOrgColNum()->text().toStdString();

    program.window.Action("actKeepAlpha")->trigger();
    ASSERT_TRUE(program.controller.OpenPictureFile(file));
    const TVariantEngine& engine = program.controller.Engine();
    ASSERT_TRUE(engine.HasTrans());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(*RecPicturePixelAddress(engine.Mask(), x, y), x < 3 && y == 2 ? 255 : 0) << x << "," << y;
    EXPECT_FALSE(program.window.lblOrgColNum()->text().contains(note));
  }
  EXPECT_TRUE(ReadLoadOptionsSetting().KeepAlpha);
  TProgram again;
  EXPECT_TRUE(again.window.Action("actKeepAlpha")->isChecked());
}

namespace {

QStringList ToolbarTexts(TfrmPikra& window, const char* name) {
  QStringList texts;
  auto* bar = window.findChild<QToolBar*>(QString::fromUtf8(name));
  if (!bar) return texts;
  for (QAction* action : bar->actions())
    if (action->data().toInt() > 0) texts << action->iconText();
  return texts;
}

}  // namespace

// A toolbar row and a menu each for WebP and AVIF select their panels, whose sizes are known at
// once; the selection is stored after the older positions and read back at the next start.
TEST_F(PikraWindowTest, WebpAndAvifRowsSelectPanelsAndAreRemembered) {
  {
    TProgram program;
    const QStringList webpRow = ToolbarTexts(program.window, "TBXToolbar4");
    ASSERT_EQ(webpRow.size(), 20);
    EXPECT_EQ(webpRow.first(), QStringLiteral("10"));
    EXPECT_EQ(webpRow.last(), QStringLiteral("ロスレス"));
    const QStringList avifRow = ToolbarTexts(program.window, "TBXToolbar5");
    ASSERT_EQ(avifRow.size(), 19);
    EXPECT_EQ(avifRow.last(), QStringLiteral("100"));
    EXPECT_EQ(program.window.Action("actWebPLossless")->text(), QStringLiteral("WebP ロスレス(&T)"));
    EXPECT_EQ(program.window.Action("actAVIF50")->text(), QStringLiteral("AVIF 50%(&I)"));

    program.window.Action("actWebP80")->trigger();  // a ninth: refused
    EXPECT_FALSE(program.window.Action("actWebP80")->isChecked());
    for (const char* name : {"actJPEG90", "actJPEG95", "actWebP80", "actAVIF50"}) program.window.Action(name)->trigger();
    EXPECT_EQ(program.Labels(), (QStringList{"16色", "32色", "64色", "128色", "JPEG:80%", "JPEG:85%", "WebP:80%", "AVIF:50%"}));
    program.controller.OpenPictureFile(QString::fromStdString(Picture("w.bmp")));
    for (int panel : {6, 7}) {
      const int tag = program.window.Slot(panel).tag;
      ASSERT_GT(program.controller.Engine().VariantSize(tag), 0) << panel;
      EXPECT_EQ(program.window.Slot(panel).lblSize->text(),
                QStringLiteral("(%1Byte)").arg(QString::fromStdString(GroupThousands(program.controller.Engine().VariantSize(tag)))));
      EXPECT_TRUE(program.window.Slot(panel).btnSave->isEnabled());
    }
  }
  EXPECT_EQ(Stored("Btn"), "000111100000000000000011000000" + std::string(14, '0') + "1" + std::string(13, '0') + "1");
  TProgram again;
  EXPECT_TRUE(again.window.Action("actWebP80")->isChecked());
  EXPECT_TRUE(again.window.Action("actAVIF50")->isChecked());
  EXPECT_FALSE(again.window.Action("actJPEG95")->isChecked());
}
