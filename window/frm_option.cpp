/*
 * Shows the plug-in folder and the preview option and handles them in two ways. The folder is read
 * from the settings in the constructor and written back at each change of the text, while the
 * preview option is passed in and returned by RunOptionDialog.
 */
#include "window/frm_option.h"

#include <exception>

#include "window/help_contexts.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "controls/window_services.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kLibKey = "SOFTWARE\\QUILLO\\LIB";
constexpr const char* kSpiDirValue = "SpiDir";

}  // namespace

TfrmOption::TfrmOption(QWidget* owner) : TfrmOwnedFormVex(owner), dlgBrows(this) {
  setWindowTitle(QStringLiteral("環境設定"));
  setFixedSize(529, 103);
  SetHelpContext(this, kHelpOptionDialog);
  lblSpiDir = new QLabel(QStringLiteral("[SPIプラグインを検索するディレクトリ]"), this);
  lblSpiDir->setGeometry(12, 12, 420, 16);
  edtSPIDir = new QLineEdit(this);
  edtSPIDir->setGeometry(10, 32, 433, 22);
  btnRefSPIDir = new QPushButton(QStringLiteral("参照...(&B)"), this);
  btnRefSPIDir->setGeometry(443, 32, 76, 22);
  cboxExpandNotPreview = new QCheckBox(QStringLiteral("プレビュー画像も綺麗に表示"), this);
  cboxExpandNotPreview->setGeometry(12, 76, 313, 20);
  btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
  btnHelp->setGeometry(365, 69, 72, 24);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(444, 68, 72, 24);
  btnOK->setDefault(true);

  std::string folder;
  GetRegistryVal(HKEY_CURRENT_USER, kLibKey, kSpiDirValue, folder);
  // Set before textChanged is connected, so that showing the stored folder does not write it
  // straight back.
  edtSPIDir->setText(QString::fromStdString(folder));
  connect(edtSPIDir, &QLineEdit::textChanged, this, [this] { edtSPIDirChange(); });
  connect(btnRefSPIDir, &QPushButton::clicked, this, [this] { btnRefSPIDirClick(); });
  connect(btnHelp, &QPushButton::clicked, this, [] {
    if (TAppProperty* app = TAppProperty::Current()) app->RequestHelp(kHelpOptionDialog);
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmOption::edtSPIDirChange() {
  // A failed write is shown to the user here, because an exception must not leave a slot and pass
  // through Qt's event loop. The typed text stays in the edit.
  try {
    SetRegistryVal(HKEY_CURRENT_USER, kLibKey, kSpiDirValue, edtSPIDir->text().toStdString());
  } catch (const std::exception& e) {
    ShowErrorBox(this, QString::fromStdString(e.what()));
  }
}

void TfrmOption::btnRefSPIDirClick() {
  dlgBrows.Directory = edtSPIDir->text();
  // No separate store is needed: setText sends textChanged, which runs edtSPIDirChange. Choosing
  // the folder already shown changes nothing and so writes nothing.
  if (dlgBrows.Execute()) edtSPIDir->setText(dlgBrows.Directory);
}

bool RunOptionDialog(QWidget* mainWindow, bool previewQuality) {
  TfrmOption dialog(mainWindow);
  dialog.CentreOverOwner();
  dialog.cboxExpandNotPreview->setChecked(previewQuality);
  // The result of the modal run is not used, as the dialog has no cancel button and the folder has
  // already been stored while typing.
  RunModal(dialog);
  return dialog.cboxExpandNotPreview->isChecked();
}
