// The scan dialog of one open device: mode, resolution and scan area (those the device offers),
// a progress bar, and the buttons "スキャン" and "キャンセル". The scan runs on a thread of its own;
// cancelling (the button, Esc or closing the window) sets the scan's cancel flag and the dialog
// closes when the device has stopped. A scan that delivers a picture accepts the dialog; one that
// is cancelled or fails rejects it, a failure after a "TWAIN Error" box. A setting the device
// refuses is reported the same way and leaves the dialog open; a device that no longer answers
// closes it after the box.
#pragma once
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>

#include "controls/owned_form_vex.h"
#include "scanner/scan_session.h"

class QComboBox;
class QDoubleSpinBox;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TfrmScan : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  TfrmScan(QWidget* owner, TScanSession& session);
  ~TfrmScan() override;

  // Starts the scan with the dialog's settings (the "スキャン" button).
  void Start();
  bool Scanning() const { return worker_ != nullptr; }
  // The scanned packed DIB, now the caller's (null when none).
  void* TakeDib();
  // The settings as the dialog shows them.
  TScanSettings Chosen() const;

  // Called on the scanning thread with each new share of the scan received (tests pause it here).
  std::function<void(int percent)> OnScanProgress;

  QComboBox* ModeBox() const { return mode_; }
  QComboBox* ResolutionList() const { return resolutionList_; }
  QSpinBox* ResolutionRange() const { return resolutionRange_; }
  QDoubleSpinBox* AreaBox(int side) const { return area_[side]; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* ScanButton() const { return scan_; }
  QPushButton* CancelButton() const { return cancel_; }

 signals:
  void ScanEnded();

 public slots:
  void reject() override;

 private:
  void ShowSettings(const TScanSettings& settings);
  // Shows the device's settings; a device that cannot tell them (its helper gone) is reported and
  // the dialog rejected.
  void ShowDeviceSettings();
  void ModeChanged();
  void Finished();
  void ShowProgress();
  void DisableControls();

  TScanSession& session_;
  TScanSettings settings_;
  QComboBox* mode_;
  QComboBox* resolutionList_;
  QSpinBox* resolutionRange_;
  QDoubleSpinBox* area_[4];
  QProgressBar* progress_;
  QPushButton* scan_;
  QPushButton* cancel_;
  QTimer poll_;
  QThread* worker_ = nullptr;
  std::atomic<bool> cancelFlag_{false};
  std::atomic<int> percent_{0};
  void* dib_ = nullptr;
  std::string error_;
  bool showing_ = false;
};
