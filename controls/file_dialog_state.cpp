/*
 * Converts the remembered state of the file dialogs to and from comma-separated numbers, fits a
 * stored rectangle to the present screen, and adjusts Qt's file dialog by reaching for its child
 * widgets. Reading passes one position from field to field, so the order of the calls is the
 * storage format and has to match the Format functions. A stored rectangle is sized first and
 * moved second, because the placement works with the final width and height. Child widgets are
 * looked up by type or object name, and one that is not found is skipped.
 */
#include "controls/file_dialog_state.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "controls/window_services.h"
#include "support/numeric_text.h"
#include "support/placement.h"

namespace {

constexpr int kMinPreviewWidth = 3;
constexpr QSize kFirstRunSize(600, 420);

TRect NextRect(const std::string& value, int& position, const TRect& current) {
  // Separate statements fix the order in which the fields are read; as arguments of a single call
  // their order would not be guaranteed. Each side falls back on its own, so a damaged text can
  // mix stored and current sides.
  TRect r;
  r.Left = NextIntToken(value, position, ',', current.Left);
  r.Top = NextIntToken(value, position, ',', current.Top);
  r.Right = NextIntToken(value, position, ',', current.Right);
  r.Bottom = NextIntToken(value, position, ',', current.Bottom);
  return r;
}

std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// The size of a stored side: its length, or the minimum for a reversed or absurd one, and never
// more than the work area holds.
int32_t SideLength(int64_t from, int64_t to, int32_t minimum, int32_t available) {
  // The 64-bit difference cannot overflow, however far apart the stored sides are. The minimum
  // wins over the work area: with minimum 300 and available 640, sides 100 and 900 give 640 and
  // the reversed 900 and 100 give 300; with only 200 available both give 300.
  int64_t length = to - from;
  if (length < minimum) return minimum;
  return static_cast<int32_t>(std::min<int64_t>(length, std::max(minimum, available)));
}

}  // namespace

TOpenPreviewState ParseOpenPreviewState(const std::string& value, const TOpenPreviewState& current) {
  int position = 1;
  TOpenPreviewState state;
  state.CheckPreview = NextIntToken(value, position, ',', current.CheckPreview ? 1 : 0) != 0;
  state.Bounds = NextRect(value, position, current.Bounds);
  // The lower limit holds for the fallback too: a current width of 0 comes back as 3.
  state.PreviewWidth = std::max(kMinPreviewWidth, NextIntToken(value, position, ',', current.PreviewWidth));
  return state;
}

std::string FormatOpenPreviewState(const TOpenPreviewState& state) {
  return std::string(state.CheckPreview ? "1" : "0") + "," + RectText(state.Bounds) + "," +
         std::to_string(state.PreviewWidth);
}

TRect ParseSaveDialogState(const std::string& value, const TRect& current) {
  int position = 1;
  return NextRect(value, position, current);
}

std::string FormatSaveDialogState(const TRect& bounds) { return RectText(bounds); }

TRect PlaceStoredBounds(const TRect& stored, const QSize& minimum, const TRect& workArea) {
  int32_t width = SideLength(stored.Left, stored.Right, minimum.width(), workArea.Right - workArea.Left);
  int32_t height = SideLength(stored.Top, stored.Bottom, minimum.height(), workArea.Bottom - workArea.Top);
  return SetBoundsOnWorkArea(stored.Left, stored.Top, width, height, workArea);
}

TRect BoundsOf(const QWidget& dialog) { return ToTRect(dialog.geometry()); }

void ApplyStoredBounds(QWidget& dialog, const TRect& stored) {
  // The minimum size is read at this moment, so it must be set on the dialog beforehand to count.
  TRect r = PlaceStoredBounds(stored, dialog.minimumSize(), ToTRect(WorkAreaOf(&dialog)));
  dialog.setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void SizeForFirstRun(QWidget& dialog) {
  dialog.adjustSize();
  dialog.setMinimumSize(dialog.size());
  // Each side grows on its own: a compact 700 x 300 opens at 700 x 420.
  dialog.resize(dialog.size().expandedTo(kFirstRunSize));
}

void SetDialogFileName(QFileDialog& dialog, const QString& name) {
  if (!name.isEmpty()) {
    dialog.selectFile(name);
    return;
  }
  for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
    if (view->selectionModel()) view->selectionModel()->clearSelection();
  }
  // Cleared after the selections, so that nothing a selection change writes into the field
  // remains.
  if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->clear();
}

void HideCompleterPopups(QFileDialog& dialog) {
  for (QCompleter* completer : dialog.findChildren<QCompleter*>())
    if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
}

void FitDetailColumns(QFileDialog& dialog) {
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;
  const QFontMetrics metrics(details->font());
  const QLocale locale;
  // The size sample is 1048575 bytes, one short of a MiB, so it is still written in KiB with the
  // most digits; the date has two-digit day, month and hour.
  const QString samples[] = {
      locale.formattedDataSize(1023 * 1024 + 1023),
      QStringLiteral("フォルダー"),
      locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
  };
  // Room for the text and the header's sort arrow.
  constexpr int kMargin = 28;
  // Column 0, the name, is left alone, hence the shifted sample index. A column already wider
  // keeps its width.
  for (int column = 1; column <= 3; ++column)
    details->header()->resizeSection(column, std::max(details->header()->sectionSize(column),
                                                      metrics.horizontalAdvance(samples[column - 1]) + kMargin));
}
