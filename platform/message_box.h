// Message boxes below the window layer: the engine reports through ShowMessageBoxV, and the window
// layer installs the hook that shows a real box. Without a hook the text goes to standard error, so
// headless runs (pikra-cli, tests) still see it.
#pragma once
#include <string>

enum class TMessageIcon { None, Error, Warning, Information };

using TMessageBoxHook = void (*)(const std::string& text, const std::string& caption, TMessageIcon icon);

// Installs the hook; null restores the standard-error form.
void SetMessageBoxHook(TMessageBoxHook hook);
// Shows a box without owner.
void ShowMessageBoxV(const std::string& text, const std::string& caption, TMessageIcon icon);
