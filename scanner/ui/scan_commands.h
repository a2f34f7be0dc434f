// The main window's scanner operations over the scanning helper (scanner/scan_session.h):
// availability, the choice of the default device, one modal scan delivered as a packed DIB, and
// releasing it (the engine reads the DIB as it reads a pasted one). Problems are reported in
// message boxes captioned "TWAIN Error" with the warning icon (scan_error_box.h); the operations
// then deliver nothing. The default device and the last mode and resolution are kept in the
// settings file, key "SOFTWARE\QUILLO\Pikra", values "TwainSource", "TwainMode" and
// "TwainResolution". The dialogs run through RunModal.
#pragma once

class QWidget;

// True when the scanning helper starts and loads the scanner library; asked once, then remembered
// for the run.
bool TwainAvailable();

// Shows the device list; the chosen device becomes the default for later scans.
void TWAIN_SelectImageSource(QWidget* parent);

// Scans one picture from the default device in the scan dialog (when none was chosen yet, the
// device dialog comes first): a new global block holding a packed DIB of 1, 8 or 24 bits, or null
// when the user cancelled or the scan failed.
void* TwainAcquireDib(QWidget* parent);

// Releases the block and sets the variable to null (null is accepted).
void TwainFreeDib(void*& dib);
