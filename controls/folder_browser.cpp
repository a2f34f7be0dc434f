/*
 * Shows a tree of folders below a root and reports each newly selected folder to the caller's
 * events. The tree's current index is the one record of the selection: SelectedPath reads it, and
 * SelectPath, also used by the path box and NewFolder, sets it. A change of that index runs
 * Changed, which asks the event and then refreshes the status line, OK and the path box. The file
 * system model loads folders in the background, so the start folder is scrolled into view
 * repeatedly until another one is selected.
 */
#include "controls/folder_browser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A folder path in the form the events and results use: absolute, no trailing "/" but for the root.
QString CleanFolder(const QString& path) { return path.isEmpty() ? path : QDir::cleanPath(QDir(path).absolutePath()); }

// Both paths must already be cleaned. The added "/" keeps "/data/ab" from counting as below
// "/data/a"; the root "/" needs its own test because "//" would match nothing.
bool IsBelow(const QString& folder, const QString& root) {
  return folder == root || root == "/" || folder.startsWith(root + "/");
}

// The folder selected at the start: the start folder itself; for one that is missing, its nearest
// existing parent; with none (or only the file system's top), the home folder; all within the root,
// else the root.
QString StartFolder(const QString& start, const QString& root) {
  QString folder = CleanFolder(start);
  // Climbs one level per round: "/data/a/b" gives "/data" when only that exists. A path that is
  // its own parent ends the loop with an empty folder, which leads to the home folder below.
  while (!folder.isEmpty() && folder != "/" && !QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).path();
    folder = parent == folder ? QString() : parent;
  }
  if (folder.isEmpty() || folder == "/") folder = QDir::homePath();
  return QFileInfo(folder).isDir() && IsBelow(folder, root) ? folder : root;
}

}  // namespace

TFolderBrowser::TFolderBrowser(QWidget* parent, TSetup setup) : QDialog(parent), setup_(std::move(setup)) {
  // Cleaned before anything uses it, because IsBelow compares it as text and the tree's top index
  // is looked up from it.
  setup_.root = CleanFolder(setup_.root.isEmpty() ? QStringLiteral("/") : setup_.root);
  setWindowTitle(QStringLiteral("フォルダーの参照"));
  resize(420, 440);

  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(setup_.caption, this);
  caption->setObjectName("caption");
  caption->setWordWrap(true);
  caption->setVisible(!setup_.caption.isEmpty());
  layout->addWidget(caption);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(setup_.root);
  tree_ = new QTreeView(this);
  tree_->setObjectName("tree");
  tree_->setModel(model_);
  tree_->setRootIndex(model_->index(setup_.root));
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->header()->hide();
  layout->addWidget(tree_, 1);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  status_->setWordWrap(true);
  layout->addWidget(status_);

  if (setup_.pathBox) {
    pathBox_ = new QLineEdit(this);
    pathBox_->setObjectName("pathBox");
    connect(pathBox_, &QLineEdit::returnPressed, this, [this] { SelectPath(pathBox_->text()); });
    layout->addWidget(pathBox_);
  }

  auto* buttons = new QHBoxLayout;
  if (setup_.newFolderButton) {
    auto* newFolder = new QPushButton(QStringLiteral("新しいフォルダー(&M)"), this);
    newFolder->setObjectName("newFolder");
    connect(newFolder, &QPushButton::clicked, this, &TFolderBrowser::NewFolder);
    buttons->addWidget(newFolder);
  }
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName("ok");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName("cancel");
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (!SelectedPath().isEmpty()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Connected after setModel, which creates the selection model, and after the labels and buttons
  // that Changed writes to. Dropping startIndex_ on a move to another folder ends the automatic
  // scrolling, so later loading does not pull the view back.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current != startIndex_) startIndex_ = QPersistentModelIndex();
    Changed(setup_.onSelectionChanged);
  });

  // The start folder is selected at once; its rows appear as the model reads the folders above it,
  // which moves it, so it is scrolled into view again each time one of them has been read, until the
  // user selects another folder.
  startIndex_ = model_->index(StartFolder(setup_.start, setup_.root));
  {
    // Blocked so that the first selection is not reported through onSelectionChanged; the Changed
    // call at the end reports it through onInitialized. When the start folder is the root, which
    // has no row of its own, nothing is made current and SelectedPath falls back to the root.
    const QSignalBlocker block(tree_->selectionModel());
    if (startIndex_.isValid() && startIndex_ != tree_->rootIndex()) tree_->setCurrentIndex(startIndex_);
  }
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] { ShowStart(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { ShowStart(); });
  ShowStart();
  Changed(setup_.onInitialized);
}

void TFolderBrowser::ShowStart() {
  if (!startIndex_.isValid() || startIndex_ != tree_->currentIndex()) return;
  tree_->scrollTo(startIndex_, QAbstractItemView::PositionAtCenter);
}

// A row counts as shown once its top left corner is in the viewport, even if its lower part is cut
// off. A row without a place in the view, as under a collapsed folder, has an empty rectangle.
bool TFolderBrowser::SelectionShown() const {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return false;
  const QRect place = tree_->visualRect(current);
  return !place.isEmpty() && tree_->viewport()->rect().contains(place.topLeft());
}

QString TFolderBrowser::SelectedPath() const {
  const QModelIndex index = tree_->currentIndex();
  return index.isValid() ? CleanFolder(model_->filePath(index)) : setup_.root;
}

bool TFolderBrowser::SelectPath(const QString& path) {
  const QString folder = CleanFolder(path);
  // An empty path fails here too, as it is no folder. On failure the selection stays, and so does
  // the text typed into the path box.
  if (!QFileInfo(folder).isDir() || !IsBelow(folder, setup_.root)) return false;
  const QModelIndex index = model_->index(folder);
  if (!index.isValid()) return false;
  // Emits currentChanged when the folder differs from the current one, so Changed has already run
  // when this returns.
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  return true;
}

QString TFolderBrowser::StatusText() const { return status_->text(); }
bool TFolderBrowser::OkEnabled() const { return ok_->isEnabled(); }

void TFolderBrowser::NewFolder() {
  QDir parent(SelectedPath());
  const QString base = QStringLiteral("新しいフォルダー");
  QString name = base;
  // Numbering starts at 2, giving "新しいフォルダー (2)", and a plain file of the same name also counts as
  // taken. If mkdir fails, the selection stays where it was.
  for (int n = 2; parent.exists(name); ++n) name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  if (parent.mkdir(name)) SelectPath(parent.filePath(name));
}

void TFolderBrowser::Changed(const TBrowseEvent& event) {
  const QString path = SelectedPath();
  QString showText;
  TOKButtonState okState = TOKButtonState::obsDefault;
  if (event) event(path, showText, okState);
  // With showPath the path replaces whatever text the event gave; without it and without an event
  // the status line is emptied.
  if (setup_.showPath) showText = path;
  status_->setText(showText);
  // obsDefault leaves OK as the previous event set it: once disabled, it stays so until an event
  // answers obsEnabled.
  if (okState != TOKButtonState::obsDefault) ok_->setEnabled(okState == TOKButtonState::obsEnabled);
  if (pathBox_) pathBox_->setText(path);
}
