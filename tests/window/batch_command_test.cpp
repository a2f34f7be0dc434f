/*
 * Runs the batch conversion command on small pictures in a temporary folder and checks both the
 * dialogs it shows and the files it writes. A script object answers the modal dialogs in order:
 * the conversion dialog, then a listing to confirm, then a closing report, with each step changing
 * or recording what it sees. The fixture keeps the engine and the conversion settings between runs
 * of a test, so a second run shows what was remembered. The script must be in place before the
 * command is called, as the command returns after its last dialog. Other tests set up the
 * conversion dialog directly and look at its controls.
 */
#include "window/batch_command.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "window/frm_confirm.h"
#include "window/frm_convert.h"
#include "engine/variant_engine.h"
#include "engine/variant_selection.h"
#include "engine/settings_layout.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "controls/modal_run.h"

namespace {

namespace fs = std::filesystem;

// Answers the dialogs in the order they come; a dialog beyond the script is cancelled and noted.
class TDialogScript {
 public:
  using TStep = std::function<int(QDialog&)>;
  // The runner calls back into this object, so steps_ must be ready before runner_ exists; the
  // members are declared in that order. For the same reason the script is not to be moved while it
  // is in use.
  explicit TDialogScript(std::deque<TStep> steps)
      : steps_(std::move(steps)), runner_([this](QDialog& d) { return Next(d); }) {}
  // Tests expect 0 here, which shows that no dialog came beyond those they planned.
  int unexpected = 0;

 private:
  int Next(QDialog& dialog) {
    if (steps_.empty()) {
      // Rejecting lets the command come to an end, so a surplus dialog fails a check instead of
      // blocking the test.
      ++unexpected;
      return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a dialog opened from within a step would get the next
    // step and not this one again.
    TStep step = std::move(steps_.front());
    steps_.pop_front();
    return step(dialog);
  }
  std::deque<TStep> steps_;
  TScopedModalRunner runner_;
};

// The conversion dialog as the user leaves it: the change applied, then 実行 or キャンセル.
TDialogScript::TStep Convert(std::function<void(TfrmConvert&)> change, bool run = true) {
  return [change, run](QDialog& d) {
    // Casting to a reference throws when another kind of dialog comes up, so the script also
    // checks the order of the dialogs.
    auto& dialog = dynamic_cast<TfrmConvert&>(d);
    if (change) change(dialog);
    return static_cast<int>(run ? QDialog::Accepted : QDialog::Rejected);
  };
}

// A listing window: what it showed is kept, then OK or キャンセル.
struct TListing {
  QString title, text;
  // True when the cancel button is hidden: the window then merely tells something and asks
  // nothing.
  bool notice = false;
};
TDialogScript::TStep Listing(TListing& seen, bool ok = true) {
  // Writes into the caller's object, which must outlive the script. The contents are copied out
  // here because the dialog is gone when the test checks them.
  return [&seen, ok](QDialog& d) {
    auto& confirm = dynamic_cast<TfrmConfirm&>(d);
    seen = {confirm.lblText->text(), confirm.RichEdit->toPlainText(), confirm.btnCancel->isHidden()};
    return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
  };
}

class BatchCommand : public testing::Test {
 protected:
  // Leaves exactly one condition checked. A new selection may come with some already checked, and
  // these are cleared first.
  void Select(int tag) {
    TVariantSelection selection;
    for (int other : selection.CheckedTags()) selection.SetChecked(other, false);
    selection.SetChecked(tag, true);
    engine_.SetSelection(selection);
  }
  std::string Folder() const { return temp_.Path() + "/src"; }
  static std::string Bytes(const std::string& path) {
    // Binary mode keeps the bytes as they are. A missing file reads as an empty string, so tests
    // that compare contents have to rule that out.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TTempFolder temp_;
  // Sends the settings into the temporary folder, so stored choices neither come from the user's
  // own settings nor stay behind. It uses temp_, which must be declared before it.
  TScopedEnv config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  QWidget window_;
  TVariantEngine engine_;
  // Passed to each run and updated by it, so the choices of one run are the starting point of the
  // next within a test.
  TrecConvert conv_;
};

TEST_F(BatchCommand, FormatsOfferedByTheCondition) {
  // The flags are in the order of the dialog's image type buttons, which the gk constants index;
  // checked is the button expected to be chosen.
  struct Case { int tag; uint8_t stored; std::array<bool, 6> enabled; int checked; };
  const Case cases[] = {
      {34, gkPng, {true, false, false, false, false, false}, gkJpeg},
      {9, gkGif, {false, true, true, false, false, false}, gkPng},
      {8, gkJpeg, {false, true, true, true, false, false}, gkPng},
      {8, gkGif, {false, true, true, true, false, false}, gkGif},
      {8, gkAvif, {false, true, true, true, false, false}, gkPng},
      {59, gkPng, {false, false, false, false, true, false}, gkWebp},
      {68, gkAvif, {false, false, false, false, false, true}, gkAvif},
  };
  for (const Case& c : cases) {
    TfrmConvert dialog(&window_);
    TBatchCondition condition;
    condition.Tag = c.tag;
    TrecConvert conv;
    // The kind remembered from an earlier run. It stays chosen where the condition offers it, as
    // gkGif with tag 8; otherwise an offered one takes its place, as gkPng for gkJpeg with the
    // same tag.
    conv.GrphKind = c.stored;
    dialog.Setup(conv, condition);
    for (size_t i = 0; i < c.enabled.size(); ++i)
      EXPECT_EQ(dialog.rbtnImageType[i]->isEnabled(), c.enabled[i]) << c.tag << " " << i;
    EXPECT_TRUE(dialog.rbtnImageType[c.checked]->isChecked()) << c.tag;
  }
}

TEST_F(BatchCommand, SampleNameAndDestinationControls) {
  TfrmConvert dialog(&window_);
  dialog.edtPrefix->setText("s_");
  dialog.edtSuffix->setText("_x");
  EXPECT_EQ(dialog.lblSample->text(), "変換例: ImageA → s_ImageA_x");
  EXPECT_FALSE(dialog.edtDirDst->isEnabled());
  // Choosing a separate folder is what enables the path, its button and label, and the option to
  // copy the folder tree.
  dialog.rbtnSelectFolder->setChecked(true);
  EXPECT_TRUE(dialog.edtDirDst->isEnabled() && dialog.btnRefDirDst->isEnabled() && dialog.lblFolderDst->isEnabled());
  EXPECT_TRUE(dialog.cboxCopyFolderTree->isEnabled());
  dialog.edtDirSrc->setText("/photos/");
  // The trailing slash is dropped, so file names can be joined to the folder without doubling it.
  EXPECT_EQ(dialog.Settings().SrcDir, "/photos");
  EXPECT_TRUE(dialog.Settings().UseDstDir);
}

// The same-folder choice says where the images of sub-folders go: into the source folder itself
// unless the sub-folders are mirrored.
TEST_F(BatchCommand, SameFolderCaptionSaysWhereSubFolderImagesGo) {
  const struct {
    bool recursive, mirror;
    const char* caption;
  } cases[] = {{true, false, "変換元フォルダ（サブフォルダの画像も）(&D)"},
               {true, true, "変換元画像と同じフォルダ(&D)"},
               {false, false, "変換元画像と同じフォルダ(&D)"}};
  for (const auto& c : cases) {
    TfrmConvert dialog(&window_);
    TrecConvert conv;
    conv.Recursive = c.recursive;
    conv.SaveSubDir = c.mirror;
    TBatchCondition condition;
    condition.Tag = 8;
    // The caption depends on both flags together: it changes only when sub-folders are read and
    // not mirrored, the one case in which an image leaves its own folder.
    dialog.Setup(conv, condition);
    EXPECT_EQ(dialog.rbtnSameFolder->text(), QString::fromUtf8(c.caption)) << c.recursive << c.mirror;
  }
}

TEST_F(BatchCommand, NumberedDestinationsAreListedThenWritten) {
  PutGradientBmp(temp_, "src/a.bmp", 16, 12, 1);
  // Has the same name as the picture above. The sub-folder is read but not mirrored by default, so
  // both would become a.jpg in the source folder and the second gets a number.
  PutGradientBmp(temp_, "src/sub/a.bmp", 16, 12, 2);
  Select(34);  // JPEG 80 %
  TListing confirm, done;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          EXPECT_EQ(d.lblGrphType->text(), "JPEG 80%");
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                        }),
                        Listing(confirm), Listing(done)});
  // Returns after the last dialog has been answered, so everything the script recorded can be
  // checked below.
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  // The run ends with what it wrote.
  EXPECT_EQ(done.title, "変換が終わりました。");
  EXPECT_EQ(done.text.trimmed(), "2 個のファイルを保存しました。");
  EXPECT_TRUE(done.notice);
  EXPECT_EQ(confirm.title, "変換内容の確認");
  EXPECT_FALSE(confirm.notice);
  // Source and destination are separated by a tab and an arrow. The first picture keeps its plain
  // name; the one from the sub-folder becomes a0000.jpg.
  EXPECT_NE(confirm.text.indexOf(QString::fromStdString(Folder() + "/a.bmp\t-> " + Folder() + "/a.jpg")), -1)
      << confirm.text.toStdString();
  EXPECT_NE(confirm.text.indexOf(QString::fromStdString(Folder() + "/sub/a.bmp\t-> " + Folder() + "/a0000.jpg")), -1);
  // A JPEG file starts with the bytes FF D8 FF, so the check covers the contents and not just the
  // extension.
  for (const char* name : {"/a.jpg", "/a0000.jpg"}) EXPECT_EQ(Bytes(Folder() + name).substr(0, 3), "\xFF\xD8\xFF") << name;
  EXPECT_EQ(conv_.SrcDir, Folder());
}

TEST_F(BatchCommand, RunThatWouldOverwriteASourceIsRefusedAndTheDialogReturns) {
  PutGradientBmp(temp_, "src/a.bmp", 8, 8);
  // Taken before the run, to show afterwards that the refused run did not touch the source.
  const std::string before = Bytes(Folder() + "/a.bmp");
  Select(8);
  TListing refusal;
  bool secondShowing = false;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                          // A BMP written as BMP into the same folder gets its own source's name,
                          // which is the clash this test needs.
                          d.rbtnImageType[gkBmp]->setChecked(true);
                        }),
                        Listing(refusal),
                        Convert([&](TfrmConvert&) { secondShowing = true; }, false)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_TRUE(secondShowing);
  EXPECT_EQ(refusal.title, "現在の設定では、以下の変換元ファイルが上書きされます。実行できません。");
  EXPECT_TRUE(refusal.notice);
  EXPECT_NE(refusal.text.indexOf(QString::fromStdString(Folder() + "/a.bmp")), -1);
  EXPECT_EQ(Bytes(Folder() + "/a.bmp"), before);
  // The choice is kept even though the run was refused, so the dialog comes back as the user left
  // it.
  EXPECT_EQ(conv_.GrphKind, gkBmp);
}

TEST_F(BatchCommand, CancelInTheConfirmationReturnsToTheDialogAndWritesNothing) {
  PutGradientBmp(temp_, "src/a.bmp", 8, 8);
  Select(4);
  TListing confirm;
  int showings = 0;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          ++showings;
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                          d.rbtnImageType[gkPng]->setChecked(true);
                        }),
                        Listing(confirm, false), Convert([&](TfrmConvert&) { ++showings; }, false)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(showings, 2);
  EXPECT_FALSE(fs::exists(Folder() + "/a.png"));
}

TEST_F(BatchCommand, UnwritableDestinationFolderIsInTheErrorReport) {
  PutGradientBmp(temp_, "src/a.bmp", 8, 8);
  // An ordinary file, so no folder can be created below it. Unlike missing permissions, this also
  // fails for a privileged user.
  const std::string blocker = temp_.Put("blocker");
  Select(4);
  TListing confirm, errors;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                          d.rbtnSelectFolder->setChecked(true);
                          d.edtDirDst->setText(QString::fromStdString(blocker + "/out"));
                          d.rbtnImageType[gkPng]->setChecked(true);
                        }),
                        Listing(confirm), Listing(errors)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_EQ(errors.title, "エラーが発生しました。");
  EXPECT_TRUE(errors.notice);
  // The report names the folder that could not be made, marked as a folder by the word in front of
  // the path.
  EXPECT_NE(errors.text.indexOf(QString::fromStdString("フォルダ " + blocker + "/out")), -1) << errors.text.toStdString();
}

TEST_F(BatchCommand, FolderWithoutPicturesGivesTheMessageAndNoConfirmation) {
  temp_.Put("src/readme.txt");
  Select(4);
  QString message;
  TDialogScript script({Convert([&](TfrmConvert& d) { d.edtDirSrc->setText(QString::fromStdString(Folder())); }),
                        [&](QDialog& d) {
                          message = dynamic_cast<QMessageBox&>(d).text();
                          return static_cast<int>(QDialog::Accepted);
                        }});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_EQ(message, "指定されたフォルダに画像ファイルが１つも見つかりませんでした。");
}

}  // namespace

namespace {

// A 24-bit BMP source made into a full-colour BMP would be just as large: it is skipped and listed,
// not written; the option is kept for the next run.
TEST_F(BatchCommand, SkipIfLargerListsTheSourceAndWritesNothing) {
  PutGradientBmp(temp_, "src/tiny.bmp", 4, 4);
  Select(9);
  // A folder apart from the source, because BMP to BMP in the same place would be refused as an
  // overwrite before any sizes are compared.
  const std::string out = temp_.Path() + "/out";
  TListing confirm, skipped;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          EXPECT_FALSE(d.cboxSkipIfLarger->isChecked());
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                          d.rbtnSelectFolder->setChecked(true);
                          d.edtDirDst->setText(QString::fromStdString(out));
                          d.rbtnImageType[gkBmp]->setChecked(true);
                          d.cboxSkipIfLarger->setChecked(true);
                        }),
                        Listing(confirm), Listing(skipped)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_EQ(skipped.title, "変換元より小さくならないため、以下のファイルは変換しませんでした。");
  EXPECT_TRUE(skipped.text.startsWith("0 個のファイルを保存し、1 個は保存しませんでした。")) << skipped.text.toStdString();
  EXPECT_NE(skipped.text.indexOf(QString::fromStdString(Folder() + "/tiny.bmp")), -1) << skipped.text.toStdString();
  EXPECT_FALSE(fs::exists(out + "/tiny.bmp"));
  bool shownChecked = false;
  // Shows the dialog once more and cancels it, just to see whether the option was remembered.
  TDialogScript again({Convert([&](TfrmConvert& d) { shownChecked = d.cboxSkipIfLarger->isChecked(); }, false)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_TRUE(shownChecked);
}

}  // namespace

namespace {

// The palette entries of a PNG file: its PLTE chunk's length over three, read from the bytes.
int PngPaletteEntries(const std::string& png) {
  // In PNG the four bytes before a chunk's type hold the length of its data. The first PLTE found
  // is taken as the chunk, and 0 is returned when there is none.
  const size_t at = png.find("PLTE");
  if (at == std::string::npos || at < 4) return 0;
  // The step through uint8_t keeps bytes of 0x80 and above from turning negative when they are
  // widened.
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(png[at - 4 + i])); };
  // The length is stored with its highest byte first, and an entry takes three bytes: 00 00 00 30
  // is 48 bytes, hence 16 colours.
  return static_cast<int>(((byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3)) / 3);
}

// ファイルを最適化 in the batch dialog starts from the main window's setting, is kept for the next
// showing whatever that setting says, and decides whether the run writes optimised files: the
// same palette in fewer bytes.
TEST_F(BatchCommand, OptimizeStartsFromTheSettingIsKeptAndDecidesTheFiles) {
  PutGradientBmp(temp_, "src/a.bmp", 64, 48);
  Select(4);
  engine_.SetOptimize(true);
  // Converts the same picture into a folder of its own, first checking how the box is shown and
  // then setting it as chosen; returns the bytes of the PNG written.
  const auto runInto = [&](const std::string& out, bool shown, bool chosen) {
    TListing confirm, done;
    TDialogScript script({Convert([&](TfrmConvert& d) {
                            EXPECT_EQ(d.cboxOptimize->isChecked(), shown) << out;
                            d.edtDirSrc->setText(QString::fromStdString(Folder()));
                            d.rbtnSelectFolder->setChecked(true);
                            d.edtDirDst->setText(QString::fromStdString(temp_.Path() + "/" + out));
                            d.rbtnImageType[gkPng]->setChecked(true);
                            d.cboxOptimize->setChecked(chosen);
                          }),
                          Listing(confirm), Listing(done)});
    RunBatchCommand(&window_, conv_, engine_, nullptr);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(done.title, "変換が終わりました。") << out;
    return Bytes(temp_.Path() + "/" + out + "/a.png");
  };
  // Nothing is stored yet, so the box is shown checked as in the engine's setting; the run then
  // stores it as off.
  const std::string plain = runInto("plain", true, false);
  EXPECT_EQ(ReadPikraValue("ConvOptimize"), "0");
  // Now shown unchecked although the engine's setting is still on: the stored choice wins over it.
  const std::string optimised = runInto("optimised", false, true);
  EXPECT_EQ(ReadPikraValue("ConvOptimize"), "1");
  EXPECT_TRUE(engine_.Optimize());  // the main window's setting is left as it was
  // A missing file reads as empty and would pass as smaller in the comparison below, so both are
  // checked first.
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(optimised.empty());
  EXPECT_LT(optimised.size(), plain.size());
  EXPECT_EQ(PngPaletteEntries(plain), 16);
  // With the same number of entries in both files, the saving does not come from dropping colours.
  EXPECT_EQ(PngPaletteEntries(optimised), 16);
}

// Without a stored choice of its own (older settings) the box follows the main window's setting.
TEST_F(BatchCommand, OptimizeFollowsTheSettingUntilTheDialogStoresItsOwn) {
  Select(4);
  for (bool setting : {false, true}) {
    engine_.SetOptimize(setting);
    // Starts as the opposite of what is expected, so the check fails if the dialog never appears.
    bool shown = !setting;
    TDialogScript script({Convert([&](TfrmConvert& d) { shown = d.cboxOptimize->isChecked(); }, false)});
    // A value that is no valid choice counts as none, and the box falls back to the main window's
    // setting.
    WritePikraValue("ConvOptimize", "junk");
    RunBatchCommand(&window_, conv_, engine_, nullptr);
    EXPECT_EQ(shown, setting);
  }
}

// An exact colour count for a palette condition: offered beside the panel's count, named in the
// condition, written as a palette of exactly that many entries, and shown again next time; a
// condition without a palette keeps the stored count without offering it, and a stored count that
// is none is ignored.
TEST_F(BatchCommand, ExactColourCountIsWrittenAndKept) {
  PutGradientBmp(temp_, "src/a.bmp", 64, 48);
  Select(4);
  const std::string out = temp_.Path() + "/out";
  TListing confirm, done;
  TDialogScript script({Convert([&](TfrmConvert& d) {
                          EXPECT_EQ(d.lblGrphType->text(), "16色");
                          EXPECT_TRUE(d.cboxColours->isEnabled());
                          EXPECT_FALSE(d.cboxColours->isChecked());
                          EXPECT_FALSE(d.spnColours->isEnabled());
                          // Until the user asks for an exact count, the field shows the count of
                          // the condition, 16 here, and is disabled.
                          EXPECT_EQ(d.spnColours->value(), 16);
                          d.cboxColours->setChecked(true);
                          d.spnColours->setValue(100);
                          // The caption follows the spin box at once, so the condition is named by
                          // the count that will be written.
                          EXPECT_EQ(d.lblGrphType->text(), "100色");
                          EXPECT_EQ(d.spnColours->text(), "100色");
                          d.edtDirSrc->setText(QString::fromStdString(Folder()));
                          d.rbtnSelectFolder->setChecked(true);
                          d.edtDirDst->setText(QString::fromStdString(out));
                          d.rbtnImageType[gkPng]->setChecked(true);
                        }),
                        Listing(confirm), Listing(done)});
  RunBatchCommand(&window_, conv_, engine_, nullptr);
  EXPECT_EQ(script.unexpected, 0);
  // Read from the file itself: the palette has exactly the 100 entries asked for, not a power of
  // two such as 128.
  EXPECT_EQ(PngPaletteEntries(Bytes(out + "/a.png")), 100);
  EXPECT_EQ(ReadPikraValue("ConvColours"), "100");

  const struct {
    int tag;
    // Null leaves the stored value as it is. The rows therefore build on each other: the first two
    // still see the 100 of the run above, the third replaces it.
    const char* stored;
    bool offered, checked;
    // With an unusable stored count the box is unchecked and the value is that of the condition, 4
    // for tag 2. Both 300 and a number followed by other characters are treated so, while 256 is
    // still accepted.
    int value;
    const char* kind;
  } showings[] = {{8, nullptr, true, true, 100, "100色"},
                  {34, nullptr, false, true, 100, "JPEG 80%"},  // kept through a JPEG condition
                  {8, "256", true, true, 256, "256色"},
                  {2, "300", true, false, 4, "4色"},
                  {2, "12色", true, false, 4, "4色"}};
  for (const auto& c : showings) {
    Select(c.tag);
    if (c.stored) WritePikraValue("ConvColours", c.stored);
    // Checks the dialog as it opens and cancels it, so no row writes files or makes a choice of
    // its own.
    TDialogScript again({Convert([&](TfrmConvert& d) {
                           EXPECT_EQ(d.cboxColours->isEnabled(), c.offered) << c.tag;
                           EXPECT_EQ(d.cboxColours->isChecked(), c.checked) << c.tag;
                           EXPECT_EQ(d.spnColours->value(), c.value) << c.tag;
                           EXPECT_EQ(d.lblGrphType->text(), QString::fromUtf8(c.kind)) << c.tag;
                         }, false)});
    RunBatchCommand(&window_, conv_, engine_, nullptr);
    EXPECT_EQ(again.unexpected, 0);
  }
}

}  // namespace
