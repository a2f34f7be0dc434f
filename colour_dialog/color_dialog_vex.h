// The colour dialog: runs the colour picker modally with a start colour and gives the chosen
// colour after OK. With a settings key and name it restores and stores the picker's page, position
// and check boxes there, as "page,left,top,instant-test,hexadecimal,block".
#pragma once
#include <QObject>
#include <string>

#include "platform/bitmap_types.h"

class QWidget;
class TfrmSelColor;

enum TColorDialogPage { cdpRegistry, cdpFull, cdpPallete, cdpWeb };

// The stored layout; missing or unreadable numbers take the defaults 0, −1, −1, 0, 0, 0.
struct TColorDialogLayout {
  int page = 0, left = -1, top = -1;
  bool preview = false, hex = false, block = false;
};
TColorDialogLayout ParseColorDialogLayout(const std::string& text);
std::string FormatColorDialogLayout(const TColorDialogLayout& layout);

class TColorDialogVex : public QObject {
  Q_OBJECT
 public:
  explicit TColorDialogVex(QWidget* owner);

  TColorRef Color = 0;
  TColorDialogPage Page = cdpRegistry;
  std::string RegistryKey, RegistryName;
  bool SavePosition = true;
  // The picker's help page: with a context, F1 and its help button ask the application for it.
  int HelpContext = 0;

  // True when the user confirmed; Color is then the chosen colour.
  bool Execute();

 private:
  QWidget* owner_;
};
