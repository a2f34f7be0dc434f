#include "window/pikra_help.h"

#include <QDesktopServices>
#include <QUrl>
#include <exception>

#include "engine/help_frameset.h"
#include "controls/window_services.h"

namespace {

constexpr int kHelpContextCommand = 1;

THelpOpener& Opener() {
  static THelpOpener opener;
  return opener;
}

void OpenInBrowser(const std::string& file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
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
    OpenInBrowser(file);
}

bool AppPropertyHelp(int command, int data, bool& callHelp) {
  if (command == kHelpContextCommand) {
    ShowHelp(data);
    callHelp = false;
  }
  return true;
}
