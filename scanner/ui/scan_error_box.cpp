/*
 * Gives scanner problems one common warning box with fixed caption.
 */
#include "scanner/ui/scan_error_box.h"

#include "platform/message_box.h"

void ShowScanError(const std::string& text) { ShowMessageBoxV(text, kTwainErrorCaption, TMessageIcon::Warning); }
