// F1 in every window asks for that window's own help page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "colour_dialog/frm_sel_color.h"
#include "common/temp_folder.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "controls/open_preview_dialog_v.h"
#include "controls/paint_box_vex.h"
#include "range/range_fixture.h"
#include "window/frm_about.h"
#include "window/frm_confirm.h"
#include "window/frm_convert.h"
#include "window/frm_option.h"
#include "window/frm_pikra.h"
#include "window/frm_set_range.h"
#include "window/frm_set_size.h"
#include "window/help_contexts.h"
#include "window/pikra_controller.h"

namespace {

// Replaces the application's help handler with one that records the requested context, so a test
// can press F1 in a real window and compare the page asked for.
class WindowHelp : public testing::Test {
 protected:
  WindowHelp() {
    properties_.OnHelp = [this](int command, int context, bool&) {
      // Other commands are also answered with true but leave no entry in asked_.
      if (command == 1) asked_.push_back(context);
      return true;
    };
    properties_.Apply();
  }
  // The contexts F1 asked for when pressed in the window (at its focus, or the window itself).
  std::vector<int> PressF1(QWidget& window) {
    asked_.clear();
    window.show();
    QApplication::processEvents();
    // The key goes to the focused child, as a user's would. The events processed after show() let
    // the focus settle first.
    QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_F1);
    return asked_;
  }

  // Members are built in this order: the folder must exist before config_ takes its path, and the
  // variable is set before the properties and widgets are created.
  TTempFolder folder_;
  TScopedEnv config_{"XDG_CONFIG_HOME", folder_.Path()};
  TAppProperty properties_;
  std::vector<int> asked_;
  QWidget owner_;
};

TEST_F(WindowHelp, EveryWindowAsksForItsOwnPage) {
  TfrmPikra main;
  TPikraController controller(main, {});
  controller.InitMainForm();
  TRangeModel model;
  LoadRows(model, {"AB", "BA"});
  const struct {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // An empty pointer from make stands for the main window, which lives through the whole test.
    // The confirmation shares the size dialog's page, and the about window shares the main
    // window's.
    int context;
  } windows[] = {
      {"main window", [] { return std::unique_ptr<QWidget>(); }, kHelpMainWindow},
      {"size", [this] { return std::make_unique<TfrmSetSize>(&owner_); }, kHelpSizeDialog},
      {"range",
       [&] {
         auto range = std::make_unique<TfrmSetRange>(&owner_);
         range->SetupRange(model.WorkPicture, model.Mask, TrimRange(model), 0xFF00FF, false, 100, 0, 0);
         return std::unique_ptr<QWidget>(std::move(range));
       },
       kHelpRangeDialog},
      {"options", [this] { return std::make_unique<TfrmOption>(&owner_); }, kHelpOptionDialog},
      {"batch", [this] { return std::make_unique<TfrmConvert>(&owner_); }, kHelpConvertDialog},
      {"confirmation", [this] { return std::make_unique<TfrmConfirm>(&owner_); }, kHelpSizeDialog},
      {"about", [this] { return std::make_unique<TfrmAbout>(&owner_); }, kHelpMainWindow},
  };
  for (const auto& w : windows) {
    // Each window is destroyed at the end of its round, before owner_, so the parent has no child
    // left to delete.
    std::unique_ptr<QWidget> made = w.make();
    QWidget& window = made ? *made : static_cast<QWidget&>(main);
    EXPECT_EQ(PressF1(window), std::vector<int>{w.context}) << w.name;
    window.hide();
  }
  // The open dialog, as the main window sets it up.
  TOpenPreviewDialogV& open = controller.OpenDialog();
  // The runner must be in place before Execute(), since the dialog is checked from inside its
  // modal run; Rejected then ends it as a cancel.
  TScopedModalRunner openRunner([&](QDialog&) {
    EXPECT_EQ(PressF1(open), std::vector<int>{kHelpOpenDialog});
    return static_cast<int>(QDialog::Rejected);
  });
  open.Execute();
  controller.FormDestroy();
}

// The range dialog's colour picker answers F1 and its help button with the picker's page.
TEST_F(WindowHelp, ColourPickerOfTheRangeDialogHasItsPage) {
  TRangeModel model;
  LoadRows(model, {"AB"});
  TfrmSetRange range(&owner_);
  range.SetupRange(model.WorkPicture, model.Mask, TrimRange(model), 0xFF00FF, false, 100, 0, 0);
  range.show();
  bool seen = false;
  TScopedModalRunner runner([&](QDialog& dialog) {
    // The cast is to a reference, so any other dialog type throws std::bad_cast instead of passing
    // unnoticed.
    auto& picker = dynamic_cast<TfrmSelColor&>(dialog);
    seen = true;
    EXPECT_EQ(PressF1(picker), std::vector<int>{kHelpColourDialog});
    EXPECT_TRUE(picker.btnHelp->isEnabled());
    // PressF1 clears the list only before its own key press, so without this the F1 entry would
    // stand beside the button's.
    asked_.clear();
    picker.btnHelp->click();
    EXPECT_EQ(asked_, std::vector<int>{kHelpColourDialog});
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(range.pboxTransCol, Qt::LeftButton);
  // The checks inside the runner count for nothing if it is not called, hence the flag.
  EXPECT_TRUE(seen) << "the swatch opened no colour dialog";
}

}  // namespace
