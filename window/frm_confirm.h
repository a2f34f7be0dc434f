// The batch confirmation window "画像の一括変換": a title line over a read-only listing without
// word wrap, with OK and キャンセル. As a notice (a refusal or the error report) the cancel button is
// hidden and OK takes its place.
#pragma once
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "controls/owned_form_vex.h"

class TfrmConfirm : public TfrmOwnedFormVex {
 public:
  explicit TfrmConfirm(QWidget* owner);

  void SetText(const std::string& title, const std::vector<std::string>& lines);
  void MakeNotice();

  QLabel* lblText;
  QPlainTextEdit* RichEdit;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};
