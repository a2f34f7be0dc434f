#include "window/help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/help_frameset.h"

namespace {

// The contents column is as wide as the frameset's.
constexpr int kContentsWidth = 170;

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QStringLiteral("Pikra ヘルプ"));
  resize(820, 600);
  auto* splitter = new QSplitter(this);
  contents_ = new QTextBrowser(splitter);
  contents_->setObjectName(QStringLiteral("contents"));
  page_ = new QTextBrowser(splitter);
  page_->setObjectName(QStringLiteral("page"));
  page_->setOpenExternalLinks(true);
  // The contents' links open on the right, as the frameset's target "main" does.
  contents_->setOpenLinks(false);
  connect(contents_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (url.isLocalFile() || url.isRelative())
      page_->setSource(contents_->source().resolved(url));
    else
      QDesktopServices::openUrl(url);
  });
  splitter->setSizes({kContentsWidth, width() - kContentsWidth});
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
}

void THelpWindow::ShowContext(int context, const QString& helpFolder) {
  const QUrl folder = QUrl::fromLocalFile(helpFolder.endsWith('/') ? helpFolder : helpFolder + '/');
  contents_->setSource(folder.resolved(QUrl(QStringLiteral("menu.html"))));
  page_->setSource(folder.resolved(QUrl(QString::fromStdString(HelpPageOf(context)))));
}

THelpWindow& ShowHelpWindow(int context) {
  static QPointer<THelpWindow> window;
  // Owned by the modal dialog asking for help, which would otherwise block it, else by the main
  // window, so that it goes with its owner; it never keeps the program running.
  QWidget* owner = QApplication::activeModalWidget();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!owner && w->property("pikraMainWindow").toBool()) owner = w;
  if (!window) {
    window = new THelpWindow(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
  } else if (window->parentWidget() != owner) {
    window->setParent(owner, Qt::Window);
  }
  window->ShowContext(context, QString::fromStdString(HelpFolder()));
  window->show();
  window->raise();
  window->activateWindow();
  return *window;
}
