// The window of the folder browse dialogs: the caption above a tree of folders below a root, a
// status line, an optional path box and "新しいフォルダー" button, and OK/キャンセル. Every change of
// the selected folder (and the first selection) goes through the event, which sets the status line
// and may enable or disable OK.
#pragma once
#include <QDialog>
#include <QPersistentModelIndex>

#include "controls/browse_dialog.h"

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TFolderBrowser : public QDialog {
 public:
  struct TSetup {
    QString caption;
    QString root;       // the tree's top folder
    // Selected at the start when it lies below the root; a missing folder gives its nearest
    // existing parent, an empty one (or one that leaves only "/") the home folder.
    QString start;
    bool showPath = false;  // the status line shows the selected path
    bool newFolderButton = false;
    bool pathBox = false;
    TBrowseEvent onInitialized;
    TBrowseEvent onSelectionChanged;
  };
  TFolderBrowser(QWidget* parent, TSetup setup);

  // Selects a folder as the user would (false when it is not a folder below the root).
  bool SelectPath(const QString& path);
  QString SelectedPath() const;
  // Whether the selected folder's row lies in the visible part of the tree.
  bool SelectionShown() const;
  QString StatusText() const;
  bool OkEnabled() const;
  // Creates a sub-folder "新しいフォルダー" (numbered when taken) in the selected folder and selects it.
  void NewFolder();

 private:
  void Changed(const TBrowseEvent& event);
  void ShowStart();
  TSetup setup_;
  QFileSystemModel* model_;
  QTreeView* tree_;
  QLabel* status_;
  QLineEdit* pathBox_ = nullptr;
  QPushButton* ok_;
  QPersistentModelIndex startIndex_;  // the start folder while it is still the selection
};
