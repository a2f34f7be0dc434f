#include "window/pikra_app.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "engine/settings_layout.h"
#include "window/frm_pikra.h"
#include "window/pikra_controller.h"
#include "window/pikra_help.h"
#include "controls/app_property.h"
#include "controls/modal_run.h"
#include "controls/qt_translations.h"
#include "controls/window_services.h"
#include "platform/message_box.h"

namespace {

constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Warning,
                                        QMessageBox::Information};

// Messages of the layers below the windows appear as message boxes owned by the main window.
void ShowBox(const std::string& text, const std::string& caption, TMessageIcon icon) {
  QWidget* owner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("pikraMainWindow").toBool()) owner = w;
  QMessageBox box(kIcons[static_cast<int>(icon)], QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner);
  RunModal(box);
}

}  // namespace

QIcon ProgramIcon() {
  // The resources of a static library are registered by hand.
  Q_INIT_RESOURCE(pikra_icon);
  QIcon builtIn;
  for (int size : {16, 32, 48, 64, 128, 256})
    builtIn.addFile(QStringLiteral(":/icons/pikra-%1.png").arg(size), QSize(size, size));
  return QIcon::fromTheme(QStringLiteral("pikra"), builtIn);
}

int RunPikra(QApplication& app) {
  app.setApplicationName(QStringLiteral("Pikra"));
  app.setApplicationDisplayName(QStringLiteral("Pikra"));
  InstallQtTranslations(app);
  // The desktop entry's name, so that a desktop shows the window under the entry's name and icon.
  app.setDesktopFileName(QStringLiteral("pikra"));
  app.setWindowIcon(ProgramIcon());
  QFont font = QApplication::font();
  font.setFamily(DialogFontFamily());
  QApplication::setFont(font);
  SetMessageBoxHook(ShowBox);
  // Hints appear after 200 ms and disappear after 5 s; F1 in every window opens its help page.
  TAppProperty properties;
  properties.HintHidePause = 5000;
  properties.OnHelp = AppPropertyHelp;
  properties.Apply();
  ApplyMaxPixelsSetting();
  ApplyMaxMemorySetting();
  QStringList arguments = app.arguments();
  arguments.removeFirst();
  int result;
  {
    TfrmPikra window;
    TPikraController controller(window, arguments);
    controller.InitMainForm();
    window.show();
    controller.FormShow();
    result = app.exec();
    controller.FormDestroy();
  }
  SetMessageBoxHook(nullptr);
  return result;
}
