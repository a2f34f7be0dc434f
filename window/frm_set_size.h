// The size dialog: edits an output size in percent or pixels of a base size, with an aspect lock
// that makes the height follow the width (and back), the reduce and enlarge qualities, and a button
// storing the setting as the default of every newly loaded picture ("DefSize"). It remembers its
// place ("SetSize") and is kept for the run by its owner, so the aspect lock carries over.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/size_setting.h"
#include "controls/owned_form_vex.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TEditTrackBarVex;
class TRestorePos;

class TfrmSetSize : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  explicit TfrmSetSize(QWidget* owner);
  ~TfrmSetSize() override;

  // Before each showing: the size the percentages refer to and the setting to edit (held within the
  // limits of its unit).
  void Setup(int32_t baseWidth, int32_t baseHeight, const TSizeSetting& size);
  TSizeSetting Setting() const;

  // "デフォルトに設定": the owner's default size follows (the value is also stored as "DefSize").
  std::function<void(const TSizeSetting&)> OnDefaultSize;

  QFrame* Bevel1;
  QLabel *lbl1, *lbl2;
  TEditTrackBarVex *edtWidth, *edtHeight;
  QComboBox* cmbTanni;
  QLabel *lblTanni, *lblWidth, *lblHeight;
  QCheckBox* cboxSameShape;
  QLabel* Label1;
  QComboBox* cmbExpand;
  QLabel* Label2;
  QComboBox* cmbReduce;
  QPushButton *btnOK, *btnCancel, *btnDefault;
  TRestorePos* RestorePos;

 private:
  void edtWidthChange();
  void edtHeightChange();
  void cmbTanniChange();
  void cboxSameShapeClick();
  void cmbExpandChange();
  void cmbReduceChange();
  void btnDefaultClick();
  void ApplyUnitToEdits();
  void UpdateOtherUnitLabels();
  // One extent typed; with the lock the other follows (percent: equal; pixels: by the base's ratio).
  void ExtentChanged(bool width);
  void FollowFrom(bool width);

  struct TBusy {
    explicit TBusy(int32_t& b) : busy(b) { ++busy; }
    ~TBusy() { --busy; }
    int32_t& busy;
  };

  int32_t Busy = 0;
  uint8_t ReduceQuality = 1, ExpandQuality = 2;
  int32_t BaseWidth = 100, BaseHeight = 100;
  int32_t SizeWidth = 10000, SizeHeight = 10000;
  uint8_t SizeUnit = 0;
};
