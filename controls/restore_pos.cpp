/*
 * Follows one window and carries its rectangle between screen coordinates and a stored text. The
 * registry setters trigger Load while a restore is pending; the event filter keeps the last
 * bounds, which AutoSave writes when the window is destroyed, unless Save has already written the
 * value.
 */
#include "controls/restore_pos.h"

#include <QEvent>
#include <QWidget>

#include "controls/window_services.h"
#include "support/numeric_text.h"
#include "support/placement.h"
#include "platform/settings_store.h"
#include "platform/user_error.h"

namespace {

constexpr int kShowNormal = 1, kShowMaximized = 3;

}  // namespace

// With a work area starting at 0,40, a window at 100,140 sized 640 by 480 and show state 1 gives
// "100,100,640,480,1".
std::string FormatRestoreValue(const QRect& bounds, const QRect& workArea, int showState) {
  QString value = QStringLiteral("%1,%2,%3,%4")
                      .arg(bounds.left() - workArea.left())
                      .arg(bounds.top() - workArea.top())
                      .arg(bounds.width())
                      .arg(bounds.height());
  if (showState >= 0) value += QStringLiteral(",%1").arg(showState);
  return value.toStdString();
}

TRestoredPlacement ParseRestoreValue(const std::string& value, const QRect& current, const QRect& workArea) {
  int position = 1;
  // Each call continues from position, so the calls must stay in the order of the stored fields.
  int32_t left = NextIntToken(value, position, ',', current.left() - workArea.left());
  int32_t top = NextIntToken(value, position, ',', current.top() - workArea.top());
  int32_t width = NextIntToken(value, position, ',', current.width());
  int32_t height = NextIntToken(value, position, ',', current.height());
  int32_t show = NextIntToken(value, position, ',', kShowNormal);
  int32_t x = left + workArea.left(), y = top + workArea.top();
  KeepOnWorkArea(x, y, width, height, ToTRect(workArea));
  return {QRect(x, y, width, height), show};
}

TRestorePos::TRestorePos(QWidget* form)
    : QObject(form), form_(form), lastBounds_(form->geometry()), lastWorkArea_(WorkAreaOf(form)) {
  form->installEventFilter(this);
  // The form is half destroyed when this arrives: only the remembered bounds are used.
  connect(form, &QObject::destroyed, this, [this] {
    // AutoSave needs a non-null form_, so the pointer is cleared only afterwards.
    AutoSave();
    form_ = nullptr;
  });
}

TRestorePos::~TRestorePos() = default;

bool TRestorePos::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    lastBounds_ = form_->geometry();
    lastWorkArea_ = WorkAreaOf(form_);
  }
  return QObject::eventFilter(watched, event);
}

void TRestorePos::SetRegistryKey(const std::string& key) {
  if (key == key_) return;
  key_ = key;
  // Load does nothing until both key and name are set, so the two setters may come in either
  // order.
  if (loadPending_) Load();
}

void TRestorePos::SetRegistryName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  if (loadPending_) Load();
}

void TRestorePos::Load() {
  if (!form_ || key_.empty() || name_.empty()) return;
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, key_, name_, value);
  if (value.empty()) return;
  TRestoredPlacement placement = ParseRestoreValue(value, form_->geometry(), WorkAreaOf(form_));
  form_->setGeometry(placement.bounds);
  // Maximising after setGeometry leaves the stored rectangle as the size to return to.
  if (placement.showState == kShowMaximized) form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
  loadPending_ = false;
}

void TRestorePos::Save() {
  if (!form_ || key_.empty() || name_.empty()) return;
  bool maximised = form_->isMaximized();
  // A maximised window's geometry() is its enlarged rectangle, so the restored one is stored
  // instead.
  QRect normal = maximised ? form_->normalGeometry() : form_->geometry();
  SetRegistryVal(HKEY_CURRENT_USER, key_, name_,
                 FormatRestoreValue(normal, WorkAreaOf(form_), maximised ? kShowMaximized : kShowNormal));
  // Keeps AutoSave from overwriting this value with one that lacks the show state.
  savedOnDestroy_ = true;
}

void TRestorePos::AutoSave() {
  if (savedOnDestroy_ || !form_ || key_.empty() || name_.empty()) return;
  try {
    SetRegistryVal(HKEY_CURRENT_USER, key_, name_, FormatRestoreValue(lastBounds_, lastWorkArea_, -1));
  } catch (const ERegistryError&) {
    // A window closing cannot report a settings store that refuses the write.
  }
}
