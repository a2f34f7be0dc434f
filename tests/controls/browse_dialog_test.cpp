/*
 * Exercises the folder-choosing dialogs against real folders, with no user present. A test fills
 * in the public fields of TSHBrowseForFolderEx or TBrowseDialog, installs a TScopedModalRunner and
 * calls Execute(). The runner's callback receives the dialog, works on it as a TFolderBrowser and
 * returns a dialog code, which decides what Execute() reports. The runner therefore has to exist
 * before Execute(), and whatever its callback captures by reference has to live until Execute()
 * returns. The resulting fields are checked afterwards.
 */
#include "controls/browse_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "common/temp_folder.h"
#include "controls/folder_browser.h"
#include "controls/modal_run.h"

namespace {

// Answers the browser as a user would: picks `path` (when given), then OK, or cancels.
TModalRunner Choose(QString path, bool ok, std::function<void(TFolderBrowser&)> look = {}) {
  // The arguments are captured by value because the callback runs long after Choose has returned.
  // `look` comes first, so it sees the browser at its start folder, before `path` moves the
  // selection.
  return [path, ok, look](QDialog& dialog) {
    auto& browser = dynamic_cast<TFolderBrowser&>(dialog);
    if (look) look(browser);
    if (!path.isEmpty()) {
      // EXPECT, since ASSERT's bare return does not compile in a lambda that returns int.
      EXPECT_TRUE(browser.SelectPath(path)) << path.toStdString();
    }
    // The cast gives both return statements the type int, which the lambda's deduced return type
    // requires.
    if (!ok) return static_cast<int>(QDialog::Rejected);
    // Clicking the real button keeps its state in play: a disabled button ignores click(), and
    // result() then stays Rejected.
    browser.findChild<QPushButton*>("ok")->click();
    return browser.result();
  };
}

class BrowseDialog : public testing::Test {
 protected:
  TTempFolder temp_;
  // Put creates the missing parent folders along with the .keep file. Asking again for the same
  // folder gives the same path, so a test may call this twice.
  QString Folder(const char* relative) {
    temp_.Put(std::string(relative) + "/.keep");
    return QString::fromStdString(temp_.Path() + "/" + relative);
  }
};

TEST_F(BrowseDialog, ChosenFolderWithItsDisplayName) {
  const QString start = Folder("photos"), chosen = Folder("photos/small");
  TSHBrowseForFolderEx browse;
  browse.SelectFolder = TSelectFolder::sfManual;
  browse.SelectFolderName = start;
  QString startSeen;
  TScopedModalRunner runner(Choose(chosen, true, [&](TFolderBrowser& b) { startSeen = b.SelectedPath(); }));
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(startSeen, start);
  EXPECT_EQ(browse.FolderPath, chosen);
  EXPECT_EQ(browse.DisplayName, "small");
}

TEST_F(BrowseDialog, CancelLeavesResultsEmpty) {
  TSHBrowseForFolderEx browse;
  // A value set beforehand shows that cancelling clears the field, which an initially empty one
  // could not.
  browse.FolderPath = "stale";
  TScopedModalRunner runner(Choose(Folder("a"), false));
  EXPECT_FALSE(browse.Execute());
  EXPECT_TRUE(browse.FolderPath.isEmpty());
  EXPECT_TRUE(browse.DisplayName.isEmpty());
}

TEST_F(BrowseDialog, EventSetsStatusTextAndOkState) {
  const QString good = Folder("good"), bad = Folder("bad");
  TSHBrowseForFolderEx browse;
  browse.SelectFolder = TSelectFolder::sfManual;
  browse.SelectFolderName = good;
  browse.OnSelectionChanged = [&](const QString& path, QString& text, TOKButtonState& ok) {
    text = "選択: " + QFileInfo(path).fileName();
    ok = path.endsWith("bad") ? TOKButtonState::obsDisabled : TOKButtonState::obsEnabled;
  };
  TScopedModalRunner runner([&](QDialog& dialog) {
    auto& b = dynamic_cast<TFolderBrowser&>(dialog);
    EXPECT_EQ(b.StatusText(), "選択: good");  // the event runs for the start folder too
    EXPECT_TRUE(b.OkEnabled());
    // Selecting another folder runs the event again, and its `ok` argument now turns the button
    // off.
    b.SelectPath(bad);
    EXPECT_EQ(b.StatusText(), "選択: bad");
    EXPECT_FALSE(b.OkEnabled());
    return static_cast<int>(QDialog::Rejected);
  });
  browse.Execute();
}

TEST_F(BrowseDialog, StatusShowsThePathAndRootBoundsTheTree) {
  // All three folders exist, so the refusal of `outside` comes from the root and not from a
  // missing folder.
  const QString root = Folder("root"), inside = Folder("root/in"), outside = Folder("out");
  TSHBrowseForFolderEx browse;
  browse.RootFolder = TRootFolder::rfManual;
  browse.RootFolderName = root;
  browse.Options |= sboStatusTextAndShowPath;
  TScopedModalRunner runner([&](QDialog& dialog) {
    auto& b = dynamic_cast<TFolderBrowser&>(dialog);
    EXPECT_FALSE(b.SelectPath(outside));
    EXPECT_TRUE(b.SelectPath(inside));
    EXPECT_EQ(b.StatusText(), inside);
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(browse.FolderPath, inside);
}

TEST_F(BrowseDialog, NewFolderIsCreatedNumberedAndSelected) {
  const QString parent = Folder("p");
  TSHBrowseForFolderEx browse;
  browse.SelectFolder = TSelectFolder::sfManual;
  browse.SelectFolderName = parent;
  TScopedModalRunner runner([&](QDialog& dialog) {
    auto& b = dynamic_cast<TFolderBrowser&>(dialog);
    b.NewFolder();
    // The first new folder has become the selection; without going back to the parent, the second
    // would be created inside it instead of beside it as "(2)".
    b.SelectPath(parent);
    b.NewFolder();
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(browse.FolderPath, parent + "/新しいフォルダー (2)");
  EXPECT_TRUE(QFileInfo(parent + "/新しいフォルダー").isDir());
}

TEST_F(BrowseDialog, BrowseDialogStartsAtDirectoryWithoutTrailingSlash) {
  const QString start = Folder("spi"), chosen = Folder("other");
  TBrowseDialog browse;
  // The slash must be gone both from the start selection and from the path OnInitialized receives.
  browse.Directory = start + "/";
  QString initialised;
  browse.OnInitialized = [&](const QString& path, QString& text, TOKButtonState&) {
    initialised = path;
    text = "init";
  };
  TScopedModalRunner runner(Choose(chosen, true, [&](TFolderBrowser& b) {
    EXPECT_EQ(b.SelectedPath(), start);
    EXPECT_EQ(b.StatusText(), "init");
  }));
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(initialised, start);
  EXPECT_EQ(browse.Directory, chosen);
  EXPECT_EQ(browse.DisplayName, "other");
}

// Unlike TSHBrowseForFolderEx, whose FolderPath is emptied on cancel, TBrowseDialog leaves
// Directory as it was.
TEST_F(BrowseDialog, BrowseDialogCancelKeepsDirectory) {
  TBrowseDialog browse;
  browse.Directory = Folder("keep");
  TScopedModalRunner runner(Choose({}, false));
  EXPECT_FALSE(browse.Execute());
  EXPECT_EQ(browse.Directory, Folder("keep"));
}

// With an empty or missing start folder the browser starts at the home folder or at the nearest
// folder that exists, shows it in the status line, and OK at once returns it.
TEST_F(BrowseDialog, StartFolderFallsBackToTheNearestExistingFolderOrHome) {
  const QString home = Folder("home"), parent = Folder("photos");
  const TScopedEnv homeEnv("HOME", home.toStdString());
  // The second case climbs over two missing levels, photos/gone/deeper to photos. In the third
  // only "/" exists above the missing folder, and home is expected instead of the file system's
  // root.
  const struct {
    QString start, expected;
  } cases[] = {
      {"", home},
      {parent + "/gone/deeper", parent},
      {"/no-such-folder-of-pikra", home},
  };
  for (const auto& c : cases) {
    TSHBrowseForFolderEx browse;
    browse.SelectFolder = TSelectFolder::sfManual;
    browse.SelectFolderName = c.start;
    browse.Options |= sboStatusTextAndShowPath;
    TScopedModalRunner runner(Choose({}, true, [&](TFolderBrowser& b) {
      EXPECT_EQ(b.SelectedPath(), c.expected) << c.start.toStdString();
      EXPECT_EQ(b.StatusText(), c.expected) << c.start.toStdString();
    }));
    ASSERT_TRUE(browse.Execute());
    EXPECT_EQ(browse.FolderPath, c.expected) << c.start.toStdString();
  }
}

// A deep start folder among many siblings is selected and scrolled into view once the folders
// above it have been read, although its row moves while they are.
TEST_F(BrowseDialog, DeepStartFolderIsSelectedAndVisible) {
  // Two-digit padding makes name order equal number order, d00 to d79, so d77 belongs at row 77 of
  // 80.
  for (int i = 0; i < 80; ++i) Folder(QStringLiteral("many/d%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData());
  const QString start = Folder("many/d77/inner/deepest");
  TSHBrowseForFolderEx browse;
  browse.SelectFolder = TSelectFolder::sfManual;
  browse.SelectFolderName = start;
  TScopedModalRunner runner([&](QDialog& dialog) {
    auto& b = dynamic_cast<TFolderBrowser&>(dialog);
    b.show();
    auto* tree = b.findChild<QTreeView*>("tree");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    // Every sibling read and sorted before its neighbours are checked: the start row has then moved
    // to where it stays.
    const QPersistentModelIndex many = model->index(Folder("many"));
    // A persistent index follows its folder while rows are inserted and sorted; a plain
    // QModelIndex could go stale during the wait.
    const QPersistentModelIndex d77 = model->index(Folder("many/d77"));
    // QFileSystemModel reads folders in the background, so qWaitFor keeps events running until all
    // three conditions hold, for at most 10 seconds. The count of 80 covers folders only: the
    // .keep file that Folder("many") puts beside them is not a row.
    const bool settled = QTest::qWaitFor(
        [&] { return model->rowCount(many) == 80 && d77.row() == 77 && b.SelectionShown(); }, 10000);
    EXPECT_TRUE(settled) << "the start folder is not in view after its folders were read";
    EXPECT_EQ(b.SelectedPath(), start);
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(browse.Execute());
  EXPECT_EQ(browse.FolderPath, start);
}

}  // namespace
