// Message boxes below the window layer: the engine reports through ShowMessageBoxV, and the window
// layer installs the hook that shows a real box. Without a hook the text goes to standard error, so
// headless runs (pikra-cli, tests) still see it. Work on worker threads must not show a box itself:
// while a TDeferredMessageBoxes exists, boxes asked for on other threads wait until its thread
// shows them.
#pragma once
#include <string>

enum class TMessageIcon { None, Error, Warning, Information };

using TMessageBoxHook = void (*)(const std::string& text, const std::string& caption, TMessageIcon icon);

// Installs the hook; null restores the standard-error form.
void SetMessageBoxHook(TMessageBoxHook hook);
// Shows a box without owner.
void ShowMessageBoxV(const std::string& text, const std::string& caption, TMessageIcon icon);

// Keeps the boxes that threads other than its own ask for, until Flush (or its end) shows them on
// its own thread in the order they were asked for. Only the first of nested ones keeps them.
class TDeferredMessageBoxes {
 public:
  TDeferredMessageBoxes();
  ~TDeferredMessageBoxes();
  TDeferredMessageBoxes(const TDeferredMessageBoxes&) = delete;
  TDeferredMessageBoxes& operator=(const TDeferredMessageBoxes&) = delete;
  void Flush();
};
