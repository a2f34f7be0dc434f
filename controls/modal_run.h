// The one place where Pikra's dialogs run modally, so that tests can answer a dialog instead of
// blocking: RunModal calls the runner set by a test (which may drive the dialog's widgets and
// return a result), else QDialog::exec.
#pragma once
#include <functional>

class QDialog;

using TModalRunner = std::function<int(QDialog& dialog)>;

int RunModal(QDialog& dialog);
// Sets the runner for every later RunModal (an empty function restores exec); returns the old one.
TModalRunner SetModalRunner(TModalRunner runner);

// Sets a runner for the lifetime of a test scope and restores the previous one.
class TScopedModalRunner {
 public:
  explicit TScopedModalRunner(TModalRunner runner) : previous_(SetModalRunner(std::move(runner))) {}
  ~TScopedModalRunner() { SetModalRunner(std::move(previous_)); }
  TScopedModalRunner(const TScopedModalRunner&) = delete;
  TScopedModalRunner& operator=(const TScopedModalRunner&) = delete;

 private:
  TModalRunner previous_;
};
