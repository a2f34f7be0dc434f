/*
 * Lets the user switch a quality floor on or off and enter its figure. Setup turns one number into
 * the check box and the figure box, and Floor turns them back, with 0 standing for no floor both
 * ways. RunMinPsnrDialog wraps this in one modal call.
 */
#include "window/frm_min_psnr.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "engine/settings_layout.h"
#include "window/help_contexts.h"

namespace {

constexpr double kLowestFloor = 1;
constexpr double kFloorStep = 0.5;
constexpr int kFloorDecimals = 2;
constexpr int kNoteWidth = 340;

}  // namespace

TfrmMinPsnr::TfrmMinPsnr(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(QStringLiteral("画質の下限 (PSNR)"));
  SetHelpContext(this, kHelpOption);
  cboxUse = new QCheckBox(QStringLiteral("画質の下限を使う(&U)"), this);
  lblFloor = new QLabel(QStringLiteral("下限(&L):"), this);
  edtFloor = new QDoubleSpinBox(this);
  // The lowest figure is 1, so a floor that is on cannot be mistaken for the 0 of "off". The
  // highest is 0.01 below kMostMinPsnr, the smallest step that two decimals can show.
  edtFloor->setRange(kLowestFloor, kMostMinPsnr - 1.0 / 100);
  edtFloor->setDecimals(kFloorDecimals);
  edtFloor->setSingleStep(kFloorStep);
  edtFloor->setSuffix(QStringLiteral(" dB"));
  lblFloor->setBuddy(edtFloor);
  lblNote = new QLabel(QStringLiteral("PSNR が下限に届くパネルのうち、ファイルがもっとも小さいものに ★ を付けます。"
                                      "サイズが未計算のパネルは比べません (PNG は「PNGサイズ計算」で比べられます)。"),
                       this);
  lblNote->setWordWrap(true);
  lblNote->setFixedWidth(kNoteWidth);  // a fixed width gives the wrapped note its whole height
  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  btnOK->setDefault(true);
  auto* figure = new QGridLayout;
  figure->addWidget(lblFloor, 0, 0);
  figure->addWidget(edtFloor, 0, 1);
  figure->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cboxUse);
  layout->addLayout(figure);
  layout->addWidget(lblNote);
  layout->addWidget(buttons);
  // Ties the dialog's size to what its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cboxUse, &QCheckBox::toggled, edtFloor, &QWidget::setEnabled);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmMinPsnr::Setup(double decibels) {
  const bool on = decibels > 0;
  cboxUse->setChecked(on);
  edtFloor->setValue(on ? decibels : kSuggestedMinPsnr);
  // Set here as well as by the toggled signal: in a new dialog the box is already clear, so
  // Setup(0) changes nothing, sends no signal and would leave the figure box enabled.
  edtFloor->setEnabled(on);
}

double TfrmMinPsnr::Floor() const { return cboxUse->isChecked() ? edtFloor->value() : 0; }

double RunMinPsnrDialog(QWidget* mainWindow, double decibels) {
  TfrmMinPsnr dialog(mainWindow);
  dialog.Setup(decibels);
  dialog.CentreOverOwner();
  // Cancelling gives back the caller's value, not 0, which would switch an existing floor off.
  return RunModal(dialog) == QDialog::Accepted ? dialog.Floor() : decibels;
}
