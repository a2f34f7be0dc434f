/*
 * Wraps Qt calls for message boxes, key state, screen data and fonts, each function working on its
 * own without kept state and with a fallback when no screen, window or font is found.
 */
#include "controls/window_services.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include "controls/modal_run.h"

namespace {

// Tried in order; the first installed family wins.
constexpr const char* kJapaneseFamilies[] = {"MS UI Gothic", "Noto Sans CJK JP", "Noto Sans JP", "IPAGothic",
                                             "IPAPGothic", "VL Gothic", "TakaoPGothic"};

void ErrorBox(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  RunModal(box);
}

}  // namespace

void ShowErrorBox(QWidget* owner, const QString& text) { ErrorBox(owner, QStringLiteral("エラー"), text); }

void ShowAppErrorBox(const QString& text) {
  QWidget* main = nullptr;
  // The main window is recognised by a dynamic property, which reads as false where it was not
  // set. If several carry it, the last one found wins; with none, the box has no owner.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("pikraMainWindow").toBool()) main = w;
  ErrorBox(main, QApplication::applicationDisplayName(), text);
}

unsigned ShiftStateNow() {
  // Asks for the keys' state at this moment; keyboardModifiers() would give the state as of the
  // last event received.
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  return (m & Qt::ShiftModifier ? kShiftBit : 0) | (m & Qt::AltModifier ? kAltBit : 0) |
         (m & Qt::ControlModifier ? kCtrlBit : 0);
}

bool IsPaletteDisplay() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->depth() <= 8;
}

QRect WorkAreaOf(const QWidget* widget) {
  QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // The fixed rectangle keeps placement arithmetic working when there is no screen at all.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QString DialogFontFamily() {
  const QStringList installed = QFontDatabase::families();
  // The match ignores case, and the name returned is spelled as in the list.
  for (const char* family : kJapaneseFamilies)
    if (installed.contains(QString::fromUtf8(family), Qt::CaseInsensitive)) return QString::fromUtf8(family);
  return QApplication::font().family();
}

void Beep() { QApplication::beep(); }
