// The application's global properties, set once from the main window: title, hint colour and
// timings, and the help handler that F1 reaches from every window.
//   - Help: F1 in any window asks OnHelp(1, context, callHelp) with the help context of the focused
//     widget, or of the nearest parent that has one (SetHelpContext; in an open menu, the context of
//     the highlighted action's "helpContext" property); help buttons ask
//     RequestHelp(context) the same way.
//   - Hints: a tool tip appears after HintPause ms and, while tips follow each other, after
//     HintShortPause ms (the style's wake-up and fall-asleep delays); it disappears after
//     HintHidePause ms unless the widget sets a duration of its own. Qt offers no separate "short
//     pause" between neighbouring widgets, so HintShortPause is the fall-asleep delay.
#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// (command: 1 = show the page of a context; data: the context; var callHelp) → handled
using THelpHandler = std::function<bool(int command, int data, bool& callHelp)>;

// The help context a widget answers F1 with (0: none, ask its parent).
void SetHelpContext(QWidget* widget, int context);
int HelpContextOf(const QWidget* widget);

class TAppProperty : public QObject {
 public:
  TAppProperty();
  ~TAppProperty() override;

  QString Title = QStringLiteral("Pikra");
  QColor HintColor;  // invalid: the platform's tool-tip background
  int HintPause = 200;
  int HintShortPause = 50;
  int HintHidePause = 10000;
  bool ShowHint = true;
  THelpHandler OnHelp;

  // Copies the properties into the application (call once the application object exists).
  void Apply();
  // Sends one help request for a context to OnHelp; false when none handled it.
  bool RequestHelp(int context);
  // The one instance that is applied (nullptr before Apply).
  static TAppProperty* Current();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
