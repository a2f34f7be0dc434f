// Help for a context: the frameset page written for it (engine/help_frameset.h) and opened in the
// browser, or in Pikra's own help window when no browser takes it (window/help_window.h).
// AppPropertyHelp is the application's help handler: it handles only the context command
// (1), writes and opens the page, tells the caller not to start any other help engine, and always
// answers true. A frameset that cannot be written is reported in an error box; nothing is opened.
#pragma once
#include <functional>
#include <string>

bool AppPropertyHelp(int command, int data, bool& callHelp);
// Writes and opens the page of one context.
void ShowHelp(int context);

// Test seam: what opens the written file (default: the desktop's browser, else the help window).
using THelpOpener = std::function<void(const std::string& file)>;
THelpOpener SetHelpOpener(THelpOpener opener);
