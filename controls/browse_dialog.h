// Folder browse dialogs: a modal tree of the file system's folders with a caption, a root, a start
// folder, a status text and OK/キャンセル. While the user moves through the tree an event sees the
// selected path and may set the status text and enable or disable OK.
//   TSHBrowseForFolderEx — start and root folders by kind or by name, placement, results FolderPath
//                          and DisplayName (the batch conversion dialog's source and destination).
//   TBrowseDialog        — start folder in and chosen folder out through Directory (the options
//                          dialog's plug-in folder).
// Both run through RunModal (controls/modal_run.h), so tests can answer them.
#pragma once
#include <QString>
#include <functional>

class QWidget;
class TFolderBrowser;

enum class TOKButtonState { obsDefault, obsEnabled, obsDisabled };

// (path of the selected folder, empty when it has none; var status text, starting empty;
//  var OK state, starting obsDefault)
using TBrowseEvent = std::function<void(const QString& path, QString& showText, TOKButtonState& okState)>;

enum class TSelectFolder {
  sfDesktop, sfManual, sfDrives, sfDesktopDir, sfFavorites, sfPrograms, sfRecent, sfSendTo, sfStartMenu,
  sfStartup, sfTemplates
};
enum class TRootFolder {
  rfDesktop, rfManual, rfDrives, rfDesktopDir, rfFavorites, rfPrograms, rfRecent, rfSendTo, rfStartMenu,
  rfStartup, rfTemplates
};
enum class TShowStyle { ssNone, ssCenterScreen, ssClient };

// TSHBrowseForFolderEx options (bits).
enum : unsigned {
  sboDontGoBelowDomain = 1u << 0,
  sboReturnFSAncestors = 1u << 1,
  sboReturnOnlyFSDirs = 1u << 2,
  sboStatusTextAndShowPath = 1u << 3,
  sboStatusText = 1u << 4,
  sboNewDialogStyle = 1u << 5,  // adds the "新しいフォルダー" button
  sboEdit = 1u << 6,            // adds a box where a folder's path can be typed
};

// TBrowseDialog options (bits).
enum : unsigned {
  biBrowseForComputer = 1u << 0,
  biBrowseForPrinter = 1u << 1,
  biDontGoBelowDomain = 1u << 2,
  biReturnFSAncestors = 1u << 3,
  biReturnOnlyFSDirs = 1u << 4,
  biStatusText = 1u << 5,
};

class TSHBrowseForFolderEx {
 public:
  explicit TSHBrowseForFolderEx(QWidget* owner = nullptr) : owner_(owner) {}

  QString Caption;
  TSelectFolder SelectFolder = TSelectFolder::sfDrives;
  QString SelectFolderName;
  TRootFolder RootFolder = TRootFolder::rfDesktop;
  QString RootFolderName;
  unsigned Options = sboReturnOnlyFSDirs | sboNewDialogStyle;
  TShowStyle ShowStyle = TShowStyle::ssClient;
  TBrowseEvent OnSelectionChanged;

  // Results of Execute.
  QString FolderPath;
  QString DisplayName;

  // True when the user chose a folder.
  bool Execute();

 private:
  void Place(TFolderBrowser& browser) const;
  QWidget* owner_;
};

class TBrowseDialog {
 public:
  explicit TBrowseDialog(QWidget* owner = nullptr) : owner_(owner) {}

  QString Directory;  // start folder in, chosen folder out
  QString Caption;
  QString Root;       // empty: the whole file system
  unsigned Options = biReturnOnlyFSDirs;
  TBrowseEvent OnInitialized;
  TBrowseEvent OnSelectionChanged;
  QString DisplayName;

  bool Execute();

 private:
  QWidget* owner_;
};
