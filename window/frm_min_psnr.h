// The quality floor dialog "画質の下限 (PSNR)" of the settings menu: whether a floor is set and its
// figure in decibels. With a floor the main window marks, among the panels whose size and PSNR are
// known and whose PSNR reaches it, the panel of the smallest file.
#pragma once
#include "controls/owned_form_vex.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The figure offered while no floor is set.
constexpr double kSuggestedMinPsnr = 38;

class TfrmMinPsnr : public TfrmOwnedFormVex {
 public:
  explicit TfrmMinPsnr(QWidget* owner);
  // The floor to show (0: none, the figure box then offers kSuggestedMinPsnr, greyed).
  void Setup(double decibels);
  // The floor as the dialog holds it; 0 when off.
  double Floor() const;

  QCheckBox* cboxUse;
  QLabel* lblFloor;
  QDoubleSpinBox* edtFloor;
  QLabel* lblNote;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// The command: the dialog centred over the main window; the floor chosen with OK, else the one given.
double RunMinPsnrDialog(QWidget* mainWindow, double decibels);
