/*
 * Lays out a listing under a title line and closes as accepted or rejected through its two
 * buttons. SetText fills it, and MakeNotice turns the question into a plain notice before it is
 * shown.
 */
#include "window/frm_confirm.h"

#include "window/help_contexts.h"
#include "controls/app_property.h"
#include "controls/window_services.h"

TfrmConfirm::TfrmConfirm(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(QStringLiteral("画像の一括変換"));
  setFixedSize(590, 356);
  SetHelpContext(this, kHelpSizeDialog);
  lblText = new QLabel(QStringLiteral("変換内容の確認"), this);
  lblText->setGeometry(12, 4, 566, 18);
  RichEdit = new QPlainTextEdit(this);
  RichEdit->setGeometry(8, 24, 575, 297);
  RichEdit->setReadOnly(true);
  RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont small = RichEdit->font();
  small.setPointSize(9);
  RichEdit->setFont(small);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(444, 328, 64, 24);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setGeometry(516, 328, 64, 24);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the whole listing. Each line gets its own line end, so the text closes with an empty
// line; an empty list clears the box.
void TfrmConfirm::SetText(const std::string& title, const std::vector<std::string>& lines) {
  lblText->setText(QString::fromStdString(title));
  QString text;
  for (const std::string& line : lines) text += QString::fromStdString(line) + '\n';
  RichEdit->setPlainText(text);
}

// OK moves from x 444 to 516. Nothing here brings the cancel button back, so a question needs a
// fresh window.
void TfrmConfirm::MakeNotice() {
  btnCancel->hide();
  btnOK->move(btnCancel->pos());
}

// The window is centred at every showing, before the base class handles the event.
void TfrmConfirm::showEvent(QShowEvent* event) {
  CentreOverOwner();
  TfrmOwnedFormVex::showEvent(event);
}
