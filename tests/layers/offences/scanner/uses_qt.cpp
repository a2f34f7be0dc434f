// Fixture of the layer check: the scanner binding including Qt and a scanner dialog.
#include <QThread>
#include "scanner/ui/scan_commands.h"
