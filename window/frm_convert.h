// The batch conversion dialog "ファイル一括変換": the condition of the run (the top-left variant with
// the size, qualities and options), the source folder with or without its sub-folders, the
// destination (beside the sources or a folder of its own, optionally mirroring the sub-folders), the
// output format as far as the condition allows it, and a prefix and suffix with a sample name. A
// palette condition may be given an exact colour count 2 … 256 instead of its panel's; the run may
// write its files optimised (ファイルを最適化) whatever the main window's setting.
#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <array>

#include "engine/batch_convert.h"
#include "engine/batch_plan.h"
#include "controls/browse_dialog.h"
#include "controls/edit_vex.h"
#include "controls/owned_form_vex.h"

class TfrmConvert : public TfrmOwnedFormVex {
 public:
  explicit TfrmConvert(QWidget* owner);

  // Fills the dialog from the stored settings, the condition (with its skip and optimise options) and
  // the stored colour count (0: the panel's own).
  void Setup(const TrecConvert& conv, const TBatchCondition& condition, int colours = 0);
  // "元のファイルより小さくならない画像は保存しない": no destination that would not be smaller.
  bool SkipIfLarger() const { return cboxSkipIfLarger->isChecked(); }
  bool Optimize() const { return cboxOptimize->isChecked(); }
  // The colour count asked for (0: the panel's own), kept also while the condition has no palette.
  int Colours() const { return cboxColours->isChecked() ? spnColours->value() : 0; }
  // The condition of Setup as the dialog leaves it: skip and optimise options, and the colour count
  // when the condition is a palette.
  TBatchCondition Condition() const;
  // The dialog's settings (the folder without trailing "/").
  TrecConvert Settings() const;

  QGroupBox* GroupBox2;
  QLabel* lblGrphType;
  QLabel* lblConditionSize;
  QLabel* lblConditionScale;
  QLabel* lblConditionEtc;
  QCheckBox* cboxColours;
  QSpinBox* spnColours;
  TEditVex* edtDirSrc;
  QPushButton* btnRefDirSrc;
  QCheckBox* cboxWithSubfolder;
  QGroupBox* GroupBox1;
  QRadioButton* rbtnSameFolder;
  QRadioButton* rbtnSelectFolder;
  QLabel* lblFolderDst;
  TEditVex* edtDirDst;
  QPushButton* btnRefDirDst;
  QCheckBox* cboxCopyFolderTree;
  QGroupBox* rgrpImageType;
  std::array<QRadioButton*, 6> rbtnImageType;  // JPEG, PNG, BMP, GIF, WebP, AVIF
  TEditVex* edtPrefix;
  TEditVex* edtSuffix;
  QLabel* lblSample;
  QCheckBox* cboxSkipIfLarger;
  QCheckBox* cboxOptimize;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  TSHBrowseForFolderEx dlgBrows;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void btnRefDirSrcClick(TEditVex* edit, const QString& caption);
  void RadioButtonClick();
  void edtPrefixSuffixChange();
  void UpdateSameFolderCaption();
  void UpdateColours();
  int ImageTypeIndex() const;

  TBatchCondition condition_;  // as Setup gave it
};
