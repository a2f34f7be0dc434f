// The remembered state of the file dialogs in the settings store: "c,l,t,r,b,p" for the open
// dialog with preview (the preview check box as 0 or 1, the dialog's rectangle in screen
// coordinates with right and bottom exclusive, the preview width) and "l,t,r,b" for the save
// dialog. Reading keeps the current value of every missing or unreadable field; a preview width
// below 3 becomes 3. The rectangle is the dialog's own, without the window manager's frame, so that
// a dialog reopened where it was stored keeps its size exactly.
#pragma once
#include <QSize>
#include <string>

#include "platform/bitmap_types.h"

class QFileDialog;
class QString;
class QWidget;

struct TOpenPreviewState {
  bool CheckPreview = true;
  TRect Bounds{};
  int PreviewWidth = 0;
};

TOpenPreviewState ParseOpenPreviewState(const std::string& value, const TOpenPreviewState& current);
std::string FormatOpenPreviewState(const TOpenPreviewState& state);
TRect ParseSaveDialogState(const std::string& value, const TRect& current);
std::string FormatSaveDialogState(const TRect& bounds);

// The rectangle a stored one is shown at: its size between minimum and the work area's size, its
// position moved so that at least 16 pixels stay on the work area.
TRect PlaceStoredBounds(const TRect& stored, const QSize& minimum, const TRect& workArea);

TRect BoundsOf(const QWidget& dialog);
// The stored rectangle placed on the dialog's work area and applied.
void ApplyStoredBounds(QWidget& dialog, const TRect& stored);
// The first opening of a file dialog: its compact size becomes its minimum, and it opens at a
// roomy 600 x 420 unless it needs more.
void SizeForFirstRun(QWidget& dialog);

// The name a file dialog proposes: a name, or a path whose folder it opens in; an empty one clears
// the name field and the list's selection (Qt's selectFile keeps the last name then).
void SetDialogFileName(QFileDialog& dialog, const QString& name);
// Hides the name field's completion list: Qt leaves it on screen, holding the keyboard, when a
// typed path closes the dialog with Enter.
void HideCompleterPopups(QFileDialog& dialog);
// Widens the detail list's size, type and date columns to their longest texts (a size in KiB, a
// date and time in the locale's short form), which Qt would cut short.
void FitDetailColumns(QFileDialog& dialog);
