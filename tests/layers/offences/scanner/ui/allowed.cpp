// Fixture of the layer check: what a scanner dialog may include.
#include <QDialog>
#include "scanner/scan_session.h"
#include "scanner/ui/frm_scan.h"
