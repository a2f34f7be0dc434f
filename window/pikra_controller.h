// The main window's commands over the engine: start-up and shut-down with the stored settings,
// loading (open dialog, recent files, command line, drop, paste), the variant and option toggles,
// save and copy, and the progress window for long runs. It is the window's model (what the panels
// show) and the engine's progress host.
#pragma once
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "engine/batch_plan.h"
#include "engine/recent_files.h"
#include "engine/settings_layout.h"
#include "window/preview_model.h"
#include "engine/variant_engine.h"

class TfrmPikra;
class TfrmProgress;
class TfrmSetSize;
class TQxClipDetector;
class TFileDropTarget;
class TRestorePos;
class TOpenPreviewDialogV;
class TSaveDialogVex;
class QAction;

// The range dialog's remembered zoom (percent) and scroll position, kept while the working picture
// stays (a new picture or size starts again at 100 % from the top left).
struct TRangeViewState {
  int Zoom = 100;
  TPoint Scroll;
};

class TPikraController : public QObject, public TPreviewModel, public TProgressHost {
  Q_OBJECT
 public:
  TPikraController(TfrmPikra& window, QStringList arguments);
  ~TPikraController() override;

  // Seams for the dialogs: the chosen file name or "" when cancelled. The open dialog lists the
  // types the preview loader reads; the save dialog's filter is "description|patterns|..." pairs,
  // and it also reports the filter the user left selected (its default extension).
  std::function<QString(const QString& title, const QString& folder)> AskOpenName;
  std::function<QString(const QString& title, const QString& proposed, const QString& filter, QString& selectedFilter)>
      AskSaveName;
  // Opens a page or address in the browser.
  std::function<void(const QString& target)> OpenInBrowser;
  // Error boxes ("エラー" for a failed load, the application title for other errors).
  std::function<void(const QString& text)> ShowLoadError;
  std::function<void(const QString& text)> ShowAppError;
  // Whether the scanner library loads (asked once, in InitMainForm); tests answer for it.
  std::function<bool()> ScannerAvailable;
  // Called with each progress window as a run creates it (tests press its buttons here).
  std::function<void(TfrmProgress&)> ProgressCreated;
  // Runs the size dialog modally and gives its result (QDialog::Accepted for OK).
  std::function<int(TfrmSetSize&)> RunSizeDialog;

  void InitMainForm();
  void FormShow();
  void FormDestroy();

  void mitemOpenClick();
  bool OpenPictureFile(const QString& name);
  void mitemPasteClick();
  void mitemSelectTwainClick();
  void mitemInputTwainClick();
  void DropFiles(const QStringList& files);
  // The range and transparency dialog over the working picture; OK trims and remakes every variant.
  void mitemSetRangeClick();
  void btnSaveClick(int tag);
  void btnCopyClick(int tag);
  void mitemOptionClick();
  bool PreviewQuality() const { return flags_.previewQuality; }
  // The home page command: the built-in address, or the local help contents while there is none.
  void mitemHomePageClick();
  // A long run reports progress; the commands that bring pictures in refuse to run meanwhile.
  bool Running() const { return progress_ != nullptr; }
  // Closing the window during a run cancels the run and closes the window once it has stopped.
  bool CloseQuery();
  // The size command: the dialog (made on first use and kept) edits the current size; OK with a
  // changed setting rebuilds the picture and every variant.
  void sbtnSetSizeClick();
  TfrmSetSize* SizeDialog() const { return sizeDialog_; }

  // The open dialog with preview ("OPrevDlg") and the save dialog ("SaveDlg"), made at first use.
  TOpenPreviewDialogV& OpenDialog();
  TSaveDialogVex& SaveDialog();

  TVariantEngine& Engine() { return engine_; }
  const TRangeViewState& RangeView() const { return rangeView_; }
  const QString& CurrentFileName() const { return currentFileName_; }
  const TRecentFiles& RecentFiles() const { return recent_; }

  // TPreviewModel
  const TrecPicture* Trimmed() const override;
  const TrecPicture* PaintSource(int tag, const TRect& part) const override;

  // TProgressHost
  void BeginRun(TProgressRunMode mode, int total, bool showNow) override;
  void SetMode(TProgressRunMode mode) override;
  TProgressCallback Callback() override;
  void EndRun() override;

 private:
  QString RunOpenDialog(const QString& title, const QString& folder);
  QString RunSaveDialog(const QString& title, const QString& proposed, const QString& filter, QString& selectedFilter);
  void ConnectActions();
  void SetHelpContexts();
  // A new picture is in the engine: the panels show it.
  void PictureTaken();
  void SetFileTitle(const QString& name);
  void SyncActions();
  void ToggleGentleDither();
  // Turns one of the engine's load options over (used from the next opened file on).
  void ToggleLoadOption(bool TLoadOptions::*option);
  void ToggleRefinePalette();
  void SyncPanels();
  void UpdatePanel(int panel);
  void RebuildRecentMenu();
  void mitemDispClick(QAction* action);
  void ReportProgress(int index, int percent, const std::string& phase, bool& cancel);
  // Runs a command, showing an error the way the application's error display does.
  void Guarded(const std::function<void()>& command);

  TfrmPikra& window_;
  QStringList arguments_;
  TVariantEngine engine_;
  TRangeViewState rangeView_;
  TRecentFiles recent_;
  TrecConvert convert_;
  TFlagsSetting flags_;
  QString currentFileName_;  // the file the title names
  QString saveBaseName_;     // the file the save dialog's proposed name comes from ("" after a scan)
  std::unique_ptr<TQxClipDetector> clip_;
  std::unique_ptr<TFileDropTarget> drop_;
  TRestorePos* restorePos_ = nullptr;
  std::unique_ptr<TOpenPreviewDialogV> openDialog_;
  std::unique_ptr<TSaveDialogVex> saveDialog_;
  TfrmProgress* progress_ = nullptr;
  bool closeAfterRun_ = false;
  TfrmSetSize* sizeDialog_ = nullptr;
};
