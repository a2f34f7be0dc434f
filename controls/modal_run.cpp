/*
 * Runs dialogs through one replaceable function shared by the whole process.
 */
#include "controls/modal_run.h"

#include <QDialog>

namespace {
TModalRunner& Runner() {
  // Built at first use, so initialisation order does not matter.
  static TModalRunner runner;
  return runner;
}
}  // namespace

int RunModal(QDialog& dialog) {
  const TModalRunner& runner = Runner();
  return runner ? runner(dialog) : dialog.exec();
}

TModalRunner SetModalRunner(TModalRunner runner) {
  TModalRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}
