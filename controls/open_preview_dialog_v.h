// The open dialog with preview: Qt's own (non-native) file dialog with a preview pane left of its
// file list, a 3-pixel splitter to widen the pane (kept 20 pixels from either side), the check box
// "プレビュー" to switch it off, and optionally the button "フォルダを開く" that returns the current
// folder. The selected file is previewed through the preview loader on a worker thread, so the
// list stays responsive while a large picture is decoded; a plug-in's progress shows as a bar in
// the pane, and a file that cannot be read leaves the pane empty. ".ico" and ".ani" files are not
// previewed. The check box, the dialog's rectangle and the pane's width are remembered in the
// settings store under RegistryKey / RegistryName (see file_dialog_state.h).
#pragma once
#include <QFileDialog>
#include <memory>
#include <string>

#include "picture/rec_picture.h"

class QCheckBox;
class QPushButton;
class TPaintBoxVex;
class TPreviewWorker;

class TOpenPreviewDialogV : public QFileDialog {
  Q_OBJECT
 public:
  enum TOpenPreviewDialogFileType { opdftGraphic = 1, opdftWave = 2 };
  Q_DECLARE_FLAGS(TOpenPreviewDialogFileTypes, TOpenPreviewDialogFileType)
  enum TOpenPreviewDialogOption { opdoAllowOpenFolder = 1, opdoPreview = 2, opdoQuick = 4 };
  Q_DECLARE_FLAGS(TOpenPreviewDialogOptions, TOpenPreviewDialogOption)

  explicit TOpenPreviewDialogV(QWidget* parent = nullptr);
  ~TOpenPreviewDialogV() override;

  TOpenPreviewDialogFileTypes PreviewTypes;
  TOpenPreviewDialogOptions OptionsEx = opdoAllowOpenFolder;
  bool CheckPreview = true;
  std::string RegistryKey, RegistryName;
  // "description|patterns|..." pairs; when empty with opdoPreview, built from the readable types.
  std::string Filter;
  // The help page of the dialog: with a context, a help button and F1 ask for it.
  int HelpContext = 0;

  // Shows the dialog and waits (through RunModal, see modal_run.h); true with FileName() set when a file (or with the folder button, a
  // folder) was chosen.
  bool Execute();
  QString FileName() const { return fileName_; }

  // The preview width P: where the file list starts while the preview is on.
  int PreviewWidth() const { return previewWidth_; }
  const TrecPicture* PreviewPicture() const;
  const QString& PreviewPath() const { return previewPath_; }
  TPaintBoxVex* PreviewBox() const { return previewBox_; }
  TPaintBoxVex* SplitterBar() const { return splitterBar_; }
  QCheckBox* PreviewCheck() const { return previewCheck_; }
  QPushButton* FolderButton() const { return folderButton_; }
  QPushButton* HelpButton() const { return helpButton_; }
  QWidget* FileList() const { return fileList_; }
  // Waits for the running preview load and takes its result (tests, and closing).
  void WaitForPreview();

 private:
  class TPane;
  void BuildControls();
  void BeginRun();
  void EndRun(bool accepted);
  void ApplyStoredState();
  void StoreState();
  void LayoutList();
  bool PaneShown() const;
  void UpdatePreview();
  void LoadPreview(const QString& path);
  void ReleasePreview();
  void CollectPreview();
  void PaintPreview(QPainter& painter);
  void DragSplitter(int x);
  void CheckPreviewClick(bool checked);
  void FolderButtonClick();
  std::string BuildFilter() const;

  std::unique_ptr<TPreviewWorker> worker_;
  TPane* pane_ = nullptr;
  QWidget* fileList_ = nullptr;
  TPaintBoxVex* previewBox_ = nullptr;
  TPaintBoxVex* splitterBar_ = nullptr;
  QCheckBox* previewCheck_ = nullptr;
  QPushButton* folderButton_ = nullptr;
  QPushButton* helpButton_ = nullptr;
  TrecPicture preview_{};
  QString previewPath_, currentPath_, fileName_, folderResult_;
  int previewWidth_ = 0;
  bool firstRun_ = true, loading_ = false, dragging_ = false;
  int progressDone_ = 0, progressTotal_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenPreviewDialogV::TOpenPreviewDialogFileTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenPreviewDialogV::TOpenPreviewDialogOptions)
