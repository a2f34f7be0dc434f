// Pikra's program start: the information options, then the application object, the main window
// and the event loop.
#include <QApplication>

#include "platform/global_memory.h"
#include "window/command_line.h"
#include "window/pikra_app.h"

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerInfoOption(argc, argv, stdout)) return *status;
  MapLargeBlocks();
  QApplication app(argc, argv);
  return RunPikra(app);
}
