// The device dialog: the scanners the library finds (name, vendor, model, type), listed off the
// interface thread; OK takes the selected one. A failed search is reported in a "TWAIN Error" box
// and leaves the list empty.
#pragma once
#include <QThread>
#include <atomic>
#include <string>
#include <vector>

#include "controls/owned_form_vex.h"
#include "scanner/scan_settings.h"

class QTreeWidget;
class QLabel;
class QPushButton;

class TfrmScanSource : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  // current: the device to select once the list is there.
  TfrmScanSource(QWidget* owner, std::string current);
  ~TfrmScanSource() override;

  // The selected device's name ("" when none).
  std::string Selected() const;
  QTreeWidget* List() const { return list_; }
  // True once the search has ended.
  bool Listed() const { return listed_; }

 signals:
  void ListReady();

 private:
  void ShowDevices();

  std::string current_;
  QTreeWidget* list_;
  QLabel* status_;
  QPushButton* ok_;
  QThread* search_ = nullptr;
  std::vector<TScanDevice> devices_;
  std::string error_;
  std::atomic<bool> stop_{false};
  bool listed_ = false;
};
