// Pikra's program start: the application object, the main window, the event loop.
#include <QApplication>

#include "window/pikra_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunPikra(app);
}
