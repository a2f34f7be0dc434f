#include "window/pikra_help.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>

#include "controls/window_services.h"
#include "engine/help_frameset.h"
#include "platform/shell_open.h"
#include "window/help_window.h"

namespace {

constexpr int kHelpContextCommand = 1;

THelpOpener& Opener() {
  static THelpOpener opener;
  return opener;
}

// The frameset goes to the desktop's browser; when none takes it, the page opens in Pikra's own
// help window (on the interface thread, where the answer is handed back to).
void OpenInBrowser(const std::string& file, int context) {
  QPointer<QCoreApplication> app(QCoreApplication::instance());
  ShellOpenReported(file, [app, context](bool taken) {
    if (taken || !app) return;
    QMetaObject::invokeMethod(app, [context] { ShowHelpWindow(context); }, Qt::QueuedConnection);
  });
}

}  // namespace

THelpOpener SetHelpOpener(THelpOpener opener) {
  THelpOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

void ShowHelp(int context) {
  std::string file;
  try {
    file = WriteHelpFrameset(context);
  } catch (const std::exception& e) {
    ShowAppErrorBox(QString::fromStdString(e.what()));
    return;
  }
  if (Opener())
    Opener()(file);
  else
    OpenInBrowser(file, context);
}

bool AppPropertyHelp(int command, int data, bool& callHelp) {
  if (command == kHelpContextCommand) {
    ShowHelp(data);
    callHelp = false;
  }
  return true;
}
