/*
 * Builds the device dialog and fills it from a search on a worker thread, which leaves its result
 * in devices_ and error_. ShowDevices reads these once the thread has finished, so the two threads
 * share them without a lock. The window stays usable meanwhile, with the OK button disabled until
 * a row is current. The destructor stops and joins the search.
 */
#include "scanner/ui/frm_scan_source.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/user_error.h"
#include "scanner/scan_session.h"
#include "scanner/ui/scan_error_box.h"

TfrmScanSource::TfrmScanSource(QWidget* owner, std::string current)
    : TfrmOwnedFormVex(owner), current_(std::move(current)) {
  setWindowTitle(QStringLiteral("TWAIN機器の選択"));
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(QStringLiteral("スキャナーを探しています..."), this);
  layout->addWidget(status_);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("機器"), QStringLiteral("メーカー"), QStringLiteral("機種"), QStringLiteral("種類")});
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(QStringLiteral("選択"));
  ok_->setEnabled(false);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { ok_->setEnabled(!Selected().empty()); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(560, 280);

  // Network backends can take seconds to answer: the search runs on a thread of its own.
  search_ = QThread::create([this] {
    // An exception leaving the thread's function would end the program, so the text is kept for
    // ShowDevices to report.
    try {
      devices_ = ScanDeviceList(&stop_);
    } catch (const EScanError& e) {
      error_ = e.what();
    }
  });
  connect(search_, &QThread::finished, this, &TfrmScanSource::ShowDevices);
  search_->start();
}

TfrmScanSource::~TfrmScanSource() {
  // A search still under way is given up.
  stop_ = true;
  // The search writes into this object's members, so they must outlive it.
  search_->wait();
  delete search_;
}

void TfrmScanSource::ShowDevices() {
  search_->wait();
  listed_ = true;
  if (!error_.empty()) ShowScanError(error_);
  status_->setText(devices_.empty() ? QStringLiteral("スキャナーが見つかりません")
                                    : QStringLiteral("使うスキャナーを選んでください"));
  for (const TScanDevice& d : devices_) {
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(d.name), QString::fromStdString(d.vendor),
                                             QString::fromStdString(d.model), QString::fromStdString(d.type)});
    // The constructor has already put the item in the list, so a count of 1 means the first
    // device: it is taken when no name was given.
    if (d.name == current_ || (current_.empty() && list_->topLevelItemCount() == 1)) list_->setCurrentItem(item);
  }
  // Reached with a row when the remembered device is not among those found.
  if (!list_->currentItem() && list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  emit ListReady();
}

std::string TfrmScanSource::Selected() const {
  QTreeWidgetItem* item = list_->currentItem();
  return item ? item->text(0).toStdString() : std::string();
}
