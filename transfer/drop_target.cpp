/*
 * Turns a widget's drag events into DragEnter, DragOver, DragLeave and Drop, and answers Qt with
 * the effect they return. The file list is read once, on entry, and kept until the drag leaves or
 * drops; moves only look at whether files are held. The handlers for moving and dropping get the
 * effect by reference and can change the answer.
 */
#include "transfer/drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

unsigned KeyStateOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? MK_SHIFT : 0) | (m & Qt::ControlModifier ? MK_CONTROL : 0);
}

Qt::DropAction ActionOf(TDropEffect effect) {
  switch (effect) {
    case DROPEFFECT_COPY: return Qt::CopyAction;
    case DROPEFFECT_MOVE: return Qt::MoveAction;
    case DROPEFFECT_LINK: return Qt::LinkAction;
    default: return Qt::IgnoreAction;
  }
}

// Accepts the drag with the effect, or refuses it.
void Answer(QDragMoveEvent* e, TDropEffect effect) {
  if (effect == DROPEFFECT_NONE) {
    e->ignore();
    return;
  }
  // The action is set before a plain accept(), which keeps it; acceptProposedAction() would put
  // the proposed action back.
  e->setDropAction(ActionOf(effect));
  e->accept();
}

}  // namespace

TDropEffect DropEffectForKeys(unsigned keyState) {
  // Shift counts only together with Ctrl: 0x4 (Shift) moves, 0x8 (Ctrl) copies, 0xC (both) links.
  if (!(keyState & MK_CONTROL)) return DROPEFFECT_MOVE;
  return (keyState & MK_SHIFT) ? DROPEFFECT_LINK : DROPEFFECT_COPY;
}

QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

TFileDropTarget::TFileDropTarget(TOnDragOver onDragOver, TOnNotify onDragLeave, TOnNotify onDragEnter, TOnDrop onDrop)
    : onDragOver_(std::move(onDragOver)), onDragLeave_(std::move(onDragLeave)),
      onDragEnter_(std::move(onDragEnter)), onDrop_(std::move(onDrop)) {}

TDropEffect TFileDropTarget::DragEnter(const QMimeData* data, unsigned keyState, QPoint) {
  held_ = DroppedFiles(data);
  holding_ = !held_.isEmpty();
  TDropEffect effect = holding_ ? DropEffectForKeys(keyState) : DROPEFFECT_NONE;
  // This handler gets no arguments, so it cannot alter the effect.
  if (onDragEnter_) onDragEnter_();
  return effect;
}

TDropEffect TFileDropTarget::DragOver(unsigned keyState, QPoint point) {
  TDropEffect effect = holding_ ? DropEffectForKeys(keyState) : DROPEFFECT_NONE;
  // Called for drags without files too, with DROPEFFECT_NONE as the starting effect.
  if (onDragOver_) onDragOver_(keyState, point, effect);
  return effect;
}

void TFileDropTarget::DragLeave() {
  held_.clear();
  holding_ = false;
  if (onDragLeave_) onDragLeave_();
}

TDropEffect TFileDropTarget::Drop(unsigned keyState, QPoint point) {
  if (!holding_) return DROPEFFECT_NONE;
  TDropEffect effect = DropEffectForKeys(keyState);
  // The drag's state is cleared before the handler runs, so a handler that opens a dialog or
  // starts another drag finds no old files held. The local copy keeps the names alive for the
  // call.
  QStringList files = held_;
  held_.clear();
  holding_ = false;
  if (onDrop_) onDrop_(files, keyState, effect, point);
  return effect;
}

void TFileDropTarget::Install(QWidget* widget) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

bool TFileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      Answer(e, DragEnter(e->mimeData(), KeyStateOf(e->modifiers()), e->position().toPoint()));
      // Returning true keeps the event from the widget's own drag handling.
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      Answer(e, DragOver(KeyStateOf(e->modifiers()), e->position().toPoint()));
      return true;
    }
    case QEvent::DragLeave:
      DragLeave();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      TDropEffect effect = Drop(KeyStateOf(e->modifiers()), e->position().toPoint());
      e->setDropAction(ActionOf(effect));
      e->accept();
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}
