// The options dialog "環境設定": the folder searched for reader plug-ins ("SpiDir" of
// "SOFTWARE\QUILLO\LIB", stored at every change of the text and taking effect at the next start),
// chosen by typing or through the folder browser, and whether the open dialog's preview is drawn
// carefully ("プレビュー画像も綺麗に表示").
#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/browse_dialog.h"
#include "controls/owned_form_vex.h"

class TfrmOption : public TfrmOwnedFormVex {
 public:
  explicit TfrmOption(QWidget* owner);

  QLabel* lblSpiDir;
  QLineEdit* edtSPIDir;
  QPushButton* btnRefSPIDir;
  QCheckBox* cboxExpandNotPreview;
  QPushButton* btnHelp;
  QPushButton* btnOK;
  TBrowseDialog dlgBrows;

 private:
  void edtSPIDirChange();
  void btnRefSPIDirClick();
};

// The options command: the dialog centred over the main window with the preview option; returns
// the option as the user left it (closing the dialog by any means counts).
bool RunOptionDialog(QWidget* mainWindow, bool previewQuality);
