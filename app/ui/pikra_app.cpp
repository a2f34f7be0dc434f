/*
 * Builds the main window, fills its eight panel slots from the stored selection, then runs the
 * event loop and returns its exit code.
 */
#include "app/ui/pikra_app.h"

#include <QApplication>

#include "app/settings_layout.h"
#include "app/ui/frm_pikra.h"
#include "app/variant_catalog.h"
#include "formats/spi_registries.h"

int RunPikra(QApplication& app) {
  app.setApplicationName(QStringLiteral("Pikra"));
  app.setApplicationDisplayName(QStringLiteral("Pikra"));
  MainSpiRegistry();  // the plug-ins for opening files are found once, at start
  TfrmPikra window;
  TPanelAssignment panels = AssignPanels(ReadSelectionSetting());
  for (int i = 0; i < 8; ++i) {
    // Slots past the end of the assigned tags get tag 0.
    int tag = i < int(panels.tags.size()) ? panels.tags[i] : 0;
    window.AssignSlot(i, tag, QString::fromStdString(PanelLabel(tag)));
  }
  window.show();
  window.FormResize();
  return app.exec();
}
