/*
 * Shows a device's options, sends the user's choice to the session and runs the scan on a worker
 * thread. ShowSettings fills the fields from the device and Chosen reads them back on top of
 * settings_, the last state the device reported. Start applies the choice and launches the worker,
 * which reports through percent_, dib_ and error_; a timer shows the progress, and Finished
 * collects the outcome and closes the dialog. The session is not used from the form's thread while
 * the worker runs; only the cancel flag is set from there.
 */
#include "scanner/ui/frm_scan.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/global_memory.h"
#include "platform/user_error.h"
#include "scanner/ui/scan_error_box.h"

namespace {

// Japanese names of the scan modes the SANE standard names; other modes keep the device's name.
constexpr const char* kModeNames[][2] = {
    {"Lineart", "白黒 (2値)"}, {"Halftone", "ハーフトーン"}, {"Gray", "グレー"}, {"Color", "カラー"}};

QString ModeCaption(const std::string& mode) {
  for (const auto& name : kModeNames)
    if (mode == name[0]) return QString::fromUtf8(name[1]);
  return QString::fromStdString(mode);
}

// Same order as TScanSettings::area, because one index links caption, field and option.
constexpr const char* kSideCaptions[4] = {"左", "上", "右", "下"};

}  // namespace

TfrmScan::TfrmScan(QWidget* owner, TScanSession& session) : TfrmOwnedFormVex(owner), session_(session) {
  setWindowTitle(QStringLiteral("TWAIN入力 - %1").arg(QString::fromStdString(session.DeviceName())));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  mode_ = new QComboBox(this);
  form->addRow(QStringLiteral("モード(&M):"), mode_);
  auto* resolution = new QWidget(this);
  auto* resolutionLayout = new QHBoxLayout(resolution);
  resolutionLayout->setContentsMargins(0, 0, 0, 0);
  resolutionList_ = new QComboBox(resolution);
  resolutionRange_ = new QSpinBox(resolution);
  resolutionLayout->addWidget(resolutionList_);
  resolutionLayout->addWidget(resolutionRange_);
  resolutionLayout->addWidget(new QLabel(QStringLiteral("dpi"), resolution));
  resolutionLayout->addStretch();
  form->addRow(QStringLiteral("解像度(&R):"), resolution);
  auto* area = new QWidget(this);
  auto* areaLayout = new QGridLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  for (int side = 0; side < 4; ++side) {
    area_[side] = new QDoubleSpinBox(area);
    area_[side]->setDecimals(1);
    // Two sides share a row, each with a label and a field: side 2 (right) goes to row 1, columns
    // 0 and 1, and side 3 (bottom) to columns 2 and 3.
    areaLayout->addWidget(new QLabel(QString::fromUtf8(kSideCaptions[side]), area), side / 2, (side % 2) * 2);
    areaLayout->addWidget(area_[side], side / 2, (side % 2) * 2 + 1);
  }
  form->addRow(QStringLiteral("読み取り範囲:"), area);
  layout->addLayout(form);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  layout->addWidget(progress_);
  auto* buttons = new QDialogButtonBox(this);
  scan_ = buttons->addButton(QStringLiteral("スキャン(&S)"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  scan_->setDefault(true);
  layout->addWidget(buttons);
  connect(scan_, &QPushButton::clicked, this, &TfrmScan::Start);
  connect(cancel_, &QPushButton::clicked, this, &TfrmScan::reject);
  connect(mode_, &QComboBox::currentIndexChanged, this, &TfrmScan::ModeChanged);
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this, &TfrmScan::ShowProgress);
  ShowSettings(session.Settings());
}

TfrmScan::~TfrmScan() {
  if (worker_) {
    // The worker writes members of this form, so it must have ended before they go. The flag makes
    // the scan stop instead of running to its end.
    cancelFlag_ = true;
    worker_->wait();
    delete worker_;
  }
  GlobalFreeV(dib_);
}

void TfrmScan::ShowSettings(const TScanSettings& settings) {
  // Clearing and filling the mode list fires currentIndexChanged; without this flag ModeChanged
  // would send half-filled fields to the device.
  showing_ = true;
  settings_ = settings;
  mode_->clear();
  // The device's own name travels as item data and is what Chosen sends back; the caption is only
  // for display.
  for (const std::string& mode : settings.modes) mode_->addItem(ModeCaption(mode), QString::fromStdString(mode));
  // A mode missing from the list gives index -1, no selection, and Chosen then keeps the mode held
  // in settings_.
  mode_->setCurrentIndex(mode_->findData(QString::fromStdString(settings.mode)));
  mode_->setEnabled(!settings.modes.empty());
  const TScanNumber& dpi = settings.resolution;
  bool listed = dpi.present && !dpi.values.empty();
  resolutionList_->clear();
  for (double v : dpi.values) resolutionList_->addItem(QString::number(v), v);
  resolutionList_->setCurrentIndex(resolutionList_->findData(dpi.value));
  resolutionList_->setVisible(listed);
  resolutionRange_->setVisible(!listed);
  resolutionRange_->setEnabled(dpi.present);
  // Rounded inwards so that whole numbers stay within the device's range: 50.8 to 1200.5 becomes
  // 51 to 1200.
  resolutionRange_->setRange(int(std::ceil(dpi.min)), int(std::floor(dpi.max)));
  // A step of 0 (any value) or below 0.5 rounds to 0, which would leave the arrows without effect;
  // it becomes 1.
  resolutionRange_->setSingleStep(std::max(1, int(std::lround(dpi.step))));
  resolutionRange_->setValue(int(std::lround(dpi.value)));
  for (int side = 0; side < 4; ++side) {
    const TScanNumber& n = settings.area[side];
    area_[side]->setEnabled(n.present);
    area_[side]->setSuffix(settings.areaInPixels ? QStringLiteral(" px") : QStringLiteral(" mm"));
    // The range goes first, since setValue clips to the range in force.
    area_[side]->setRange(n.min, n.max);
    area_[side]->setValue(n.value);
  }
  showing_ = false;
}

TScanSettings TfrmScan::Chosen() const {
  TScanSettings chosen = settings_;
  if (!chosen.modes.empty() && mode_->currentIndex() >= 0) chosen.mode = mode_->currentData().toString().toStdString();
  if (chosen.resolution.present)
    chosen.resolution.value = chosen.resolution.values.empty() ? resolutionRange_->value()
                                                               : resolutionList_->currentData().toDouble();
  for (int side = 0; side < 4; ++side)
    if (chosen.area[side].present) chosen.area[side].value = area_[side]->value();
  return chosen;
}

void TfrmScan::ModeChanged() {
  if (showing_) return;
  // Another mode may bring other resolutions and ranges: take the device's view of it.
  TScanSettings chosen = Chosen();
  try {
    session_.Apply(chosen);
  } catch (const EScanError& e) {
    ShowScanError(e.what());
  }
  // Done after a failed Apply as well, so that the fields show what the device reports and not
  // what was asked of it.
  ShowDeviceSettings();
}

void TfrmScan::ShowDeviceSettings() {
  try {
    ShowSettings(session_.Settings());
  } catch (const EScanError& e) {
    ShowScanError(e.what());
    QDialog::reject();
  }
}

void TfrmScan::DisableControls() {
  for (QWidget* w : {static_cast<QWidget*>(mode_), static_cast<QWidget*>(resolutionList_),
                     static_cast<QWidget*>(resolutionRange_), static_cast<QWidget*>(scan_)})
    w->setEnabled(false);
  for (QDoubleSpinBox* side : area_) side->setEnabled(false);
}

void TfrmScan::Start() {
  if (worker_) return;
  try {
    session_.Apply(Chosen());
    // A device may round a value it is given, so settings_ takes what it reports after the change.
    settings_ = session_.Settings();
  } catch (const EScanError& e) {
    ShowScanError(e.what());
    ShowDeviceSettings();
    return;
  }
  DisableControls();
  cancelFlag_ = false;
  percent_ = 0;
  progress_->setValue(0);
  // The function runs on the worker thread and leaves its result in dib_ or error_, which Finished
  // reads after the thread has ended. An exception that left a thread function would end the
  // program, hence the catch. OnScanProgress is called on the worker thread too.
  worker_ = QThread::create([this] {
    try {
      dib_ = session_.Acquire(cancelFlag_, [this](int percent) {
        percent_ = percent;
        if (OnScanProgress) OnScanProgress(percent);
      });
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  });
  connect(worker_, &QThread::finished, this, &TfrmScan::Finished);
  poll_.start();
  worker_->start();
}

void TfrmScan::Finished() {
  // finished is emitted shortly before the thread is really over, and destroying a QThread that
  // still runs aborts the program.
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  poll_.stop();
  // Picks up a percentage that came after the last timer tick.
  ShowProgress();
  emit ScanEnded();
  if (!error_.empty()) ShowScanError(error_);
  // A cancelled scan leaves neither picture nor error, so the dialog closes without a message.
  if (dib_) accept();
  else QDialog::reject();
}

// Runs on the form's thread, because widgets must not be touched from the worker, which only
// writes percent_. The value is read once, so that both calls below work with the same number.
void TfrmScan::ShowProgress() {
  // A scan of unknown height shows a busy bar.
  int percent = percent_;
  progress_->setRange(0, percent < 0 ? 0 : 100);
  progress_->setValue(std::max(percent, 0));
}

// QDialog sends Esc through here too, so that neither key nor button closes the form while the
// worker still uses it; Finished closes it afterwards.
void TfrmScan::reject() {
  if (!worker_) {
    QDialog::reject();
    return;
  }
  // The dialog closes once the device has stopped.
  cancelFlag_ = true;
  cancel_->setEnabled(false);
  cancel_->setText(QStringLiteral("中止しています..."));
}

// Hands the block over to the caller. dib_ becomes null so that the destructor does not free the
// same block, and a second call returns null.
void* TfrmScan::TakeDib() {
  void* dib = dib_;
  dib_ = nullptr;
  return dib;
}
