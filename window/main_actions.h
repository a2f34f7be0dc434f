// The actions of the main window, declared once as a table (name, caption, menu, shortcut, help
// context, image, tag, checkable) and created by one setup function.
#pragma once
#include <QAction>
#include <QHash>
#include <QIcon>
#include <QString>
#include <vector>

class QObject;

// Images of the image list imglMenu, then those of the panels' small copy and save buttons.
enum TMenuImage {
  imgNone = -1, imgOpen = 0, imgPaste, imgZoomIn, imgZoomOut, imgSize, imgRange, imgInterlace, imgCopy, imgSave
};

struct TActionSpec {
  const char* name;      // "actOpen"
  QString caption;       // menu caption with its accelerator
  QString buttonText;    // toolbar caption ("" = the caption without accelerator)
  QString hint;
  QString category;
  QKeySequence shortcut;
  int helpContext;
  TMenuImage image;
  int tag;               // the variant tag of the variant actions, else 0
  bool checkable;
};

// Every action of the main window in menu order.
const std::vector<TActionSpec>& MainActionSpecs();

// Creates every action of the table as a child of owner, keyed by name.
QHash<QString, QAction*> CreateMainActions(QObject* owner);

// The icon of an image of imglMenu (our own small pictures).
QIcon MenuIcon(TMenuImage image);
