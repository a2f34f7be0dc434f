// Receives local files dragged onto a window ("text/uri-list"): the effect follows the keys (no Ctrl:
// move; Ctrl: copy; Ctrl+Shift: link), drags without files are refused, and a drop hands the file
// names over in the order the drag listed them. Install() wires it to a widget's drag events.
#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

enum TDropEffect { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };

// Key-state bits as the drag loop reports them.
constexpr unsigned MK_SHIFT = 0x4, MK_CONTROL = 0x8;

TDropEffect DropEffectForKeys(unsigned keyState);
// The local files of a drag, or an empty list when it carries none.
QStringList DroppedFiles(const QMimeData* data);

class TFileDropTarget : public QObject {
  Q_OBJECT
 public:
  using TOnDrop = std::function<void(const QStringList& files, unsigned keyState, TDropEffect& effect, QPoint& point)>;
  using TOnDragOver = std::function<void(unsigned keyState, QPoint& point, TDropEffect& effect)>;
  using TOnNotify = std::function<void()>;

  TFileDropTarget(TOnDragOver onDragOver, TOnNotify onDragLeave, TOnNotify onDragEnter, TOnDrop onDrop);

  // The drag loop's calls; each returns the effect it settled on.
  TDropEffect DragEnter(const QMimeData* data, unsigned keyState, QPoint point);
  TDropEffect DragOver(unsigned keyState, QPoint point);
  void DragLeave();
  TDropEffect Drop(unsigned keyState, QPoint point);

  // Accepts drops on the widget (and stops accepting when the target is destroyed).
  void Install(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringList held_;
  bool holding_ = false;
  TOnDragOver onDragOver_;
  TOnNotify onDragLeave_, onDragEnter_;
  TOnDrop onDrop_;
};
