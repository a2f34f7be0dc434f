/*
 * Applies application-wide settings, namely the title, tool-tip timing and colour, and answers F1
 * and tool-tip events through an event filter on the application. Apply makes one TAppProperty the
 * current one and installs its filter; F1 then leads from eventFilter through HelpContextOf to the
 * OnHelp handler. Help contexts live in a dynamic property of widgets and actions, where 0 means
 * none.
 */
#include "controls/app_property.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

// The property the windows' menus, actions and widgets carry their help context in.
constexpr const char* kHelpContextProperty = "helpContext";
// The instance whose filter is installed; not owned, and cleared by its destructor.
TAppProperty* gCurrent = nullptr;

// The style's tool-tip delays from the properties.
class THintStyle : public QProxyStyle {
 public:
  THintStyle(int pause, int shortPause) : pause_(pause), shortPause_(shortPause) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return pause_;
    if (hint == SH_ToolTip_FallAsleepDelay) return shortPause_;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  int pause_, shortPause_;
};

}  // namespace

void SetHelpContext(QWidget* widget, int context) { widget->setProperty(kHelpContextProperty, context); }

int HelpContextOf(const QWidget* widget) {
  // In an open menu, the highlighted item answers for itself.
  if (const auto* menu = qobject_cast<const QMenu*>(widget); menu && menu->activeAction()) {
    const int context = menu->activeAction()->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  // The nearest ancestor with a context answers: a button without one, in a group with 120 inside
  // a window with 100, gives 120. A null widget gives 0.
  for (; widget; widget = widget->parentWidget()) {
    const int context = widget->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

TAppProperty::TAppProperty() = default;

TAppProperty::~TAppProperty() {
  // An instance that was replaced or never applied has no filter to remove.
  if (gCurrent == this) {
    qApp->removeEventFilter(this);
    gCurrent = nullptr;
  }
}

TAppProperty* TAppProperty::Current() { return gCurrent; }

void TAppProperty::Apply() {
  QApplication::setApplicationDisplayName(Title);
  // The application takes ownership of the style. The delays are copied into it, so a later change
  // of them needs another Apply.
  QApplication::setStyle(new THintStyle(HintPause, HintShortPause));
  if (HintColor.isValid()) {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, HintColor);
    QToolTip::setPalette(palette);
  }
  // The previous instance's filter must go, or F1 would still reach it.
  if (gCurrent && gCurrent != this) qApp->removeEventFilter(gCurrent);
  gCurrent = this;
  qApp->installEventFilter(this);
}

bool TAppProperty::RequestHelp(int context) {
  bool callHelp = true;
  return OnHelp && OnHelp(1, context, callHelp);
}

bool TAppProperty::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    // The widget the key reaches first asks; taking the key ends its way up to the parents.
    if (watched->isWidgetType()) {
      RequestHelp(HelpContextOf(static_cast<const QWidget*>(watched)));
      return true;
    }
  }
  if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (!ShowHint) return true;
    // A widget with a duration of its own, or without tool-tip text, is left to Qt's usual
    // handling.
    if (widget->toolTipDuration() < 0 && !widget->toolTip().isEmpty()) {
      const auto* help = static_cast<QHelpEvent*>(event);
      QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, HintHidePause);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
