/*
 * Two front ends to the same TFolderBrowser dialog: each Execute translates its public fields into
 * a TSetup, runs the browser modally and copies the choice back only when it is accepted. Folder
 * kinds become paths through FolderOf, which falls back to the file system root when a folder does
 * not exist. The two differ on cancelling: TSHBrowseForFolderEx has already cleared its results,
 * while TBrowseDialog keeps its Directory.
 */
#include "controls/browse_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include "controls/folder_browser.h"
#include "controls/modal_run.h"
#include "controls/window_services.h"

namespace {

// The special folders in the order of TSelectFolder and TRootFolder (index 1, the manual member,
// falls back to the desktop's entry): the whole file system stands for the desktop and the drives.
QString SpecialFolder(int kind) {
  using Sp = QStandardPaths;
  // The case numbers are enum positions, so TSelectFolder and TRootFolder must keep the same
  // order; inserting a member in one would shift the folders after it.
  const QString home = QDir::homePath();
  switch (kind) {
    case 3: return Sp::writableLocation(Sp::DesktopLocation);
    case 4: case 6: case 7: return home;
    case 5: case 8: return Sp::writableLocation(Sp::ApplicationsLocation);
    case 9: return Sp::writableLocation(Sp::ConfigLocation) + "/autostart";
    case 10: return home + "/Templates";
    default: return QStringLiteral("/");
  }
}

// A named folder when it exists, else the special folder of its kind.
QString FolderOf(int kind, const QString& name, int manual) {
  // The name counts only for the manual kind and only if it is an existing folder; otherwise the
  // kind's own folder is tried and then the root.
  if (kind == manual && !name.isEmpty() && QFileInfo(name).isDir()) return name;
  const QString special = SpecialFolder(kind);
  return QFileInfo(special).isDir() ? special : QStringLiteral("/");
}

// The last part of the path, or the whole path when that part is empty: /home/work gives work,
// while / stays /.
QString DisplayNameOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

}  // namespace

// The results are cleared first, so after a cancel both are empty rather than left from an earlier
// run.
bool TSHBrowseForFolderEx::Execute() {
  FolderPath.clear();
  DisplayName.clear();
  TFolderBrowser::TSetup setup;
  setup.caption = Caption;
  setup.root = FolderOf(static_cast<int>(RootFolder), RootFolderName, static_cast<int>(TRootFolder::rfManual));
  // A manual start folder goes to the browser as given: it finds the nearest folder that exists.
  setup.start = SelectFolder == TSelectFolder::sfManual
                    ? SelectFolderName
                    : FolderOf(static_cast<int>(SelectFolder), {}, static_cast<int>(TSelectFolder::sfManual));
  setup.showPath = (Options & sboStatusTextAndShowPath) != 0;
  setup.newFolderButton = (Options & sboNewDialogStyle) != 0;
  setup.pathBox = (Options & sboEdit) != 0;
  // One handler serves both events, so it also runs for the initial folder, before the user has
  // moved.
  setup.onInitialized = OnSelectionChanged;
  setup.onSelectionChanged = OnSelectionChanged;
  TFolderBrowser browser(owner_, setup);
  Place(browser);
  if (RunModal(browser) != QDialog::Accepted) return false;
  FolderPath = browser.SelectedPath();
  DisplayName = DisplayNameOf(FolderPath);
  return true;
}

void TSHBrowseForFolderEx::Place(TFolderBrowser& browser) const {
  if (ShowStyle == TShowStyle::ssCenterScreen) {
    const QRect work = WorkAreaOf(owner_);
    const QSize size = browser.size();
    // Centred across, but with only a third of the spare height above: a 300-pixel dialog in a
    // 900-pixel work area starts 200 below its top.
    browser.move(work.left() + (work.width() - size.width()) / 2, work.top() + (work.height() - size.height()) / 3);
  } else if (ShowStyle == TShowStyle::ssClient && owner_) {
    // Without an owner this style leaves the position alone.
    browser.move(owner_->window()->mapToGlobal(QPoint(0, 0)));
  }
}

bool TBrowseDialog::Execute() {
  QString start = Directory;
  // Drops one trailing slash, so /usr/ becomes /usr; the length test keeps the root / from
  // becoming empty.
  if (start.size() > 1 && start.endsWith('/')) start.chop(1);
  TFolderBrowser::TSetup setup;
  setup.caption = Caption;
  setup.root = !Root.isEmpty() && QFileInfo(Root).isDir() ? Root : QStringLiteral("/");
  setup.start = start;
  setup.onInitialized = [this, start](const QString&, QString& showText, TOKButtonState& okState) {
    // The handler receives the start folder as requested, not the path the browser reports, and is
    // not called when no start folder was given.
    if (OnInitialized && !start.isEmpty()) OnInitialized(start, showText, okState);
  };
  setup.onSelectionChanged = OnSelectionChanged;
  // Without an owner the active window takes its place, so the dialog still has a parent when the
  // application has an active window.
  QWidget* owner = owner_ ? owner_ : QApplication::activeWindow();
  TFolderBrowser browser(owner, setup);
  if (RunModal(browser) != QDialog::Accepted) return false;
  Directory = browser.SelectedPath();
  DisplayName = DisplayNameOf(Directory);
  return true;
}
