// The main window's five scanner operations over the scanner library (platform/sane_scanner.h):
// availability, the choice of the default device, one modal scan delivered as a packed DIB,
// drawing that DIB and releasing it. Problems are reported in message boxes captioned
// "TWAIN Error" with the warning icon; the operations then deliver nothing. The default device and
// the last mode and resolution are kept in the settings file, key "SOFTWARE\QUILLO\Pikra", values
// "TwainSource", "TwainMode" and "TwainResolution". The dialogs run through RunModal.
#pragma once
#include <string>

#include "platform/device_context.h"
#include "platform/sane_library.h"

class QWidget;

constexpr const char* kTwainErrorCaption = "TWAIN Error";

// The warning box every scanner problem is reported in.
void ShowScanError(const std::string& text);

// Shows the device list; the chosen device becomes the default for later scans.
void TWAIN_SelectImageSource(QWidget* parent);

// Scans one picture from the default device in the scan dialog (when none was chosen yet, the
// device dialog comes first): a new global block holding a packed DIB of 1, 8 or 24 bits, or null
// when the user cancelled or the scan failed.
void* TwainAcquireDib(QWidget* parent);

// Draws the part (xSrc, ySrc, width x height) of the packed DIB unscaled at (xDst, yDst).
void TwainDrawDib(TDeviceContext& dc, int xDst, int yDst, int width, int height, const void* dib, int xSrc,
                  int ySrc);

// Releases the block and sets the variable to null (null is accepted).
void TwainFreeDib(void*& dib);
