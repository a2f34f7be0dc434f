// The about box: the program's name, its version with the build number, the contact address that
// opens a mail, a notice line and the close button.
#pragma once
#include <QLabel>
#include <QPushButton>

#include "controls/owned_form_vex.h"

class TfrmAbout : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner);

  QLabel* lblProductName;
  QLabel* lblVersion;
  QLabel* lblEMail;
  QPushButton* btnClose;

  // "Version a.b.c" + "." + build when the build number is known, then "(LZW)".
  static QString VersionText(const QString& designVersion, int buildNumber);

 private:
  void lblEMailClick();
};
