/*
 * Runs the colour picker with its look restored from one stored string and writes the look back
 * afterwards, whichever way the picker was closed. Execute reads the string, has
 * ParseColorDialogLayout split it, sets up the picker and saves through FormatColorDialogLayout,
 * whose field order must stay that of the parser. Color supplies the start colour and changes only
 * on acceptance.
 */
#include "colour_dialog/color_dialog_vex.h"

#include <QCheckBox>
#include <QTabWidget>
#include <algorithm>
#include <sstream>

#include "colour_dialog/frm_sel_color.h"
#include "controls/modal_run.h"
#include "controls/window_services.h"
#include "platform/settings_store.h"

namespace {

// The picker centred on its owner and kept on the work area.
QPoint CentredOn(const QWidget& owner, const QSize& size, const QRect& work) {
  const QRect o = owner.frameGeometry();
  int left = o.left() + (o.width() - size.width()) / 2, top = o.top() + (o.height() - size.height()) / 2;
  // QRect::right() is the last column inside, hence the + 1. The left limit is applied last, so a
  // picker wider than the work area keeps its left edge visible.
  left = std::max(std::min(left, work.right() + 1 - size.width()), work.left());
  top = std::max(std::min(top, work.bottom() + 1 - size.height()), work.top());
  return {left, top};
}

}  // namespace

TColorDialogLayout ParseColorDialogLayout(const std::string& text) {
  TColorDialogLayout layout;
  int* numbers[3] = {&layout.page, &layout.left, &layout.top};
  bool* flags[3] = {&layout.preview, &layout.hex, &layout.block};
  std::stringstream in(text);
  std::string field;
  // Fields count by position, and an unreadable one still uses up its place: "2,abc,40" gives page
  // 2, left −1 and top 40.
  for (int i = 0; i < 6 && std::getline(in, field, ','); ++i) {
    try {
      size_t used = 0;
      const int value = std::stoi(field, &used);
      // std::stoi stops at the first non-digit, so "12x" would otherwise pass as 12.
      if (used != field.size()) continue;
      if (i < 3)
        *numbers[i] = value;
      else
        *flags[i - 3] = value != 0;
    } catch (const std::exception&) {
      // an unreadable number keeps its default
    }
  }
  return layout;
}

std::string FormatColorDialogLayout(const TColorDialogLayout& l) {
  return std::to_string(l.page) + "," + std::to_string(l.left) + "," + std::to_string(l.top) + "," +
         (l.preview ? "1" : "0") + "," + (l.hex ? "1" : "0") + "," + (l.block ? "1" : "0");
}

TColorDialogVex::TColorDialogVex(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TColorDialogVex::Execute() {
  TfrmSelColor picker(owner_);
  picker.SetStartColour(Color);
  picker.SetHelpContextOf(HelpContext);
  const bool stored = !RegistryKey.empty() && !RegistryName.empty();
  TColorDialogLayout layout;
  if (stored) {
    std::string text;
    GetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName, text);
    layout = ParseColorDialogLayout(text);
  }
  const int page = Page == cdpRegistry ? layout.page : int(Page);
  // The size must be settled before the picker is centred by it.
  picker.adjustSize();
  if (SavePosition && layout.left >= 0 && layout.top >= 0)
    picker.move(layout.left, layout.top);
  else if (owner_)
    picker.move(CentredOn(*owner_, picker.frameGeometry().size(), WorkAreaOf(owner_)));
  picker.cboxPreview->setChecked(layout.preview);
  picker.cboxHex->setChecked(layout.hex);
  picker.cboxBlock->setChecked(layout.block);
  // Pages count from 1 and tabs from 0; page 0, the default, leaves the picker's own tab.
  if (page >= 1 && page <= 3) picker.PageControl->setCurrentIndex(page - 1);
  const int result = RunModal(picker);
  if (stored) {
    layout = {picker.PageControl->currentIndex() + 1, picker.x(), picker.y(), picker.cboxPreview->isChecked(),
              picker.cboxHex->isChecked(), picker.cboxBlock->isChecked()};
    SetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName, FormatColorDialogLayout(layout));
  }
  if (result != QDialog::Accepted) return false;
  Color = picker.Colour();
  return true;
}
