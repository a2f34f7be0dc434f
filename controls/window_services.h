// Window services of the support library: error boxes, the beep, the keyboard modifier state,
// the palette-display test, the work area and the dialog font rule.
#pragma once
#include <QFont>
#include <QRect>
#include <QString>

#include "platform/bitmap_types.h"

class QWidget;

// Modifier bits of ShiftStateNow.
constexpr unsigned kShiftBit = 1, kAltBit = 2, kCtrlBit = 4;

// Caption "エラー", error icon, owned by owner.
void ShowErrorBox(QWidget* owner, const QString& text);
// The application title as caption, error icon, owned by the main window.
void ShowAppErrorBox(const QString& text);
unsigned ShiftStateNow();
bool IsPaletteDisplay();
// The work area of the screen showing the widget (the primary screen when none).
QRect WorkAreaOf(const QWidget* widget);
// "MS UI Gothic" when installed, else an installed Japanese font, else the default font's family.
QString DialogFontFamily();
void Beep();
// The rectangle with right and bottom exclusive, as the placement arithmetic takes it.
inline TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
