/*
 * Builds the fixed-size about box in its constructor and composes the version line from the
 * program's version and build number. A click on the mail label runs through its OnClick callback
 * to lblEMailClick, which hands a mailto address made from the label's text to the desktop. The
 * close button accepts the dialog.
 */
#include "window/frm_about.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>

#include "controls/app_property.h"
#include "platform/program_info.h"
#include "window/help_contexts.h"

namespace {

// The three-part version "a.b.c" of the embedded "a.b.c.d".
QString ThreePartVersion() {
  QStringList parts = QString::fromStdString(ProgramVersion()).split('.');
  while (parts.size() > 3) parts.removeLast();
  return parts.join('.');
}

// QLabel has no plain click signal, so this label calls OnClick when it receives the release of
// the left button; without a handler nothing happens.
class TClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && OnClick) OnClick();
  }
};

}  // namespace

QString TfrmAbout::VersionText(const QString& designVersion, int buildNumber) {
  QString text = designVersion;
  if (buildNumber >= 0) text += QStringLiteral(".%1").arg(buildNumber);
  return text + QStringLiteral("(LZW)");
}

TfrmAbout::TfrmAbout(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(QStringLiteral("Pikraについて"));
  SetHelpContext(this, kHelpMainWindow);
  setFixedSize(284, 192);
  auto* icon = new QLabel(this);
  icon->setGeometry(27, 6, 37, 37);
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  lblProductName = new QLabel(QStringLiteral("Pikra"), this);
  QFont bold = lblProductName->font();
  bold.setBold(true);
  lblProductName->setFont(bold);
  lblProductName->setGeometry(82, 9, 120, 18);
  lblProductName->setAlignment(Qt::AlignHCenter);
  lblVersion = new QLabel(VersionText(QStringLiteral("Version ") + ThreePartVersion(), GetFileBuildNumber("")), this);
  lblVersion->setGeometry(40, 32, 204, 18);
  lblVersion->setAlignment(Qt::AlignHCenter);
  auto* notice = new QLabel(QStringLiteral(PIKRA_NOTICE), this);
  notice->setGeometry(4, 58, 273, 16);
  notice->setAlignment(Qt::AlignHCenter);
  auto* comments = new QLabel(QStringLiteral("E-mail:"), this);
  comments->setGeometry(16, 82, 96, 16);
  comments->setAlignment(Qt::AlignRight);
  auto* mail = new TClickLabel(QStringLiteral(PIKRA_MAKER_MAIL), this);
  mail->setGeometry(116, 82, 160, 16);
  mail->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  mail->setCursor(Qt::PointingHandCursor);
  // Set while the pointer still has the label's own type: lblEMail is a plain QLabel, which has no
  // OnClick.
  mail->OnClick = [this] { lblEMailClick(); };
  lblEMail = mail;
  // Without a contact address of the build there is no mail line.
  comments->setVisible(!lblEMail->text().isEmpty());
  lblEMail->setVisible(!lblEMail->text().isEmpty());
  auto* separator = new QFrame(this);
  separator->setGeometry(9, 105, 264, 2);
  separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setGeometry(190, 163, 84, 21);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::lblEMailClick() {
  // Override cursors form a stack, so this call needs exactly the one restore below.
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + lblEMail->text()));
  QGuiApplication::restoreOverrideCursor();
}
