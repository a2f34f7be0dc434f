/*
 * Extends QLineEdit so that typed, pasted and dropped text passes one character filter, and hosts
 * a button inside the frame. These inputs meet in InsertFiltered, whose insert() raises
 * textChanged and so runs Change, where OnChanging may refuse the new text and OnChange reports
 * it. lastAccepted_ holds the text a refusal returns to, and updateCount_ keeps OnChanging out of
 * the control's own changes. Virtual hooks for keys, buttons and button columns let a derived
 * field add its own.
 */
#include "controls/edit_vex.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "controls/speed_button_vex.h"
#include "controls/window_services.h"

namespace {

// Characters in which two texts begin alike.
int CommonPrefix(const QString& a, const QString& b) {
  int n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  // Never end between the halves of a surrogate pair.
  if (n > 0 && a[n - 1].isHighSurrogate()) --n;
  return n;
}

// Printable text without Ctrl or Alt: what the filter sees as typed characters.
bool IsTypedText(const QKeyEvent& event) {
  if (event.text().isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  for (QChar c : event.text())
    if (c < u' ' || c == QChar(0x7F)) return false;
  return true;
}

}  // namespace

TCustomEditVex::TCustomEditVex(QWidget* parent) : QLineEdit(parent), button_(new TSpeedButtonVex(sbgEllipsis, this)) {
  button_->hide();
  button_->OnMouseDown = [this](QMouseEvent& e) { ButtonMouseDown(*button_, e); };
  button_->OnMouseUp = [this](QMouseEvent& e) { ButtonMouseUp(*button_, e); };
  button_->OnClick = [this] { ButtonClick(); };
  // Unlike textEdited, textChanged also reports setText, so Change sees changes made by code as
  // well.
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  connect(qApp, &QApplication::focusChanged, this, &TCustomEditVex::FocusChanged);
}

TCustomEditVex::~TCustomEditVex() = default;

void TCustomEditVex::SetStyle(TEditVexStyle style) {
  if (style_ == style) return;
  style_ = style;
  button_->setVisible(style == evsEllipsis);
  UpdateButtonPos();
  UpdateEditRect();
}

int TCustomEditVex::ButtonColumns() const { return style_ == evsEllipsis ? 1 : 0; }

QRect TCustomEditVex::ButtonColumnRect(int column) const {
  // Inside the 2-pixel frame; column 0 is at the end of the field.
  int h = height() - 4;
  // If kButtonWidth were 16, a field 100 wide would have column 0 at x 82 and column 1 at 66; from
  // right to left they would be at 2 and 18.
  int offset = (column + 1) * kButtonWidth;
  int x = layoutDirection() == Qt::RightToLeft ? 2 + offset - kButtonWidth : width() - 2 - offset;
  return QRect(x, 2, kButtonWidth, h);
}

void TCustomEditVex::UpdateButtonPos() { button_->setGeometry(ButtonColumnRect(0)); }

void TCustomEditVex::UpdateEditRect() {
  int room = ButtonColumns() * kButtonWidth;
  QMargins margins = layoutDirection() == Qt::RightToLeft ? QMargins(room, 0, 0, 0) : QMargins(0, 0, room, 0);
  if (textMargins() != margins) setTextMargins(margins);
  if (button_->isVisible()) button_->update();
}

void TCustomEditVex::ButtonClick() {
  if (OnButtonClick) OnButtonClick(*this);
}

void TCustomEditVex::ButtonMouseDown(QWidget& button, QMouseEvent& event) {
  // Focus moves before the event is passed on, so a handler of the press finds the field focused
  // if it can take focus by Tab.
  if (focusPolicy() & Qt::TabFocus && !hasFocus() && isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
  if (OnButtonMouseDown) OnButtonMouseDown(button, event);
}

void TCustomEditVex::ButtonMouseUp(QWidget& button, QMouseEvent& event) {
  if (OnButtonMouseUp) OnButtonMouseUp(button, event);
  end(false);
}

void TCustomEditVex::SetTextSilently(const QString& text) {
  TUpdateGuard guard(*this);
  setText(text);
}

void TCustomEditVex::Change() {
  const QString current = text();
  bool allow = true;
  if (updateCount_ == 0 && OnChanging && current != lastAccepted_) OnChanging(*this, current, lastAccepted_, allow);
  if (allow) {
    if (OnChange) OnChange(*this);
    // The text is read again because OnChange may have replaced it.
    lastAccepted_ = text();
    return;
  }
  // The caret goes back to where the two texts part: when "1234" became "12934" and is refused, it
  // lands at 2.
  int caret = CommonPrefix(lastAccepted_, current);
  {
    TUpdateGuard guard(*this);
    // This runs Change once more; the guard keeps OnChanging from being asked about the old text,
    // but OnChange fires for it.
    setText(lastAccepted_);
  }
  setCursorPosition(caret);
}

void TCustomEditVex::InsertFiltered(const QString& insertion) {
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  TFilteredInsertion r = FilterInsertion(inputType_, text(), start, length, insertion, maxLength_);
  if (r.rejected) Beep();
  // insert() deletes the selection even for an empty string, so a fully refused insertion must not
  // reach it. It also ignores the read-only state, which is why that is checked here.
  if (!r.text.isEmpty() && !isReadOnly()) insert(r.text);
}

void TCustomEditVex::PasteFiltered() { InsertFiltered(QApplication::clipboard()->text(QClipboard::Clipboard)); }

bool TCustomEditVex::KeyDown(QKeyEvent&) { return false; }

bool TCustomEditVex::FilterKey(QKeyEvent& event) {
  const int key = event.key();
  if (UseCancel && key == Qt::Key_Escape) {
    // OnCancel works on a copy, so CancelText keeps the text taken when the focus came in.
    QString s = CancelText;
    if (OnCancel) OnCancel(*this, s);
    setText(s);
    return true;
  }
  if (EnterNext && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    focusNextChild();
    return true;
  }
  if (event.matches(QKeySequence::Paste)) {
    PasteFiltered();
    return true;
  }
  if (IsTypedText(event)) {
    InsertFiltered(event.text());
    return true;
  }
  return false;
}

void TCustomEditVex::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown) {
    OnKeyDown(*this, key, event->modifiers());
    // Setting the key to 0 swallows the press. Any other change to it has no effect, since the
    // steps below read the event itself.
    if (key == 0) return;
  }
  if (KeyDown(*event) || FilterKey(*event)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TCustomEditVex::inputMethodEvent(QInputMethodEvent* event) {
  // A plain field with a length limit takes the filtered road too, as the limit is applied in
  // FilterInsertion.
  if (inputType_ == evitNormal && maxLength_ == 0) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // Numeric fields take no composition; what is committed passes the filter.
  const QString committed = event->commitString();
  event->accept();
  if (!committed.isEmpty()) InsertFiltered(committed);
}

void TCustomEditVex::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasText() || isReadOnly()) {
    event->ignore();
    return;
  }
  // Without this, InsertFiltered would replace the old selection instead of inserting at the drop
  // point.
  deselect();
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  InsertFiltered(event->mimeData()->text());
  // Reported as a copy, so a source that offered a move does not delete its text, of which the
  // filter may have refused a part.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setFocus(Qt::MouseFocusReason);
}

void TCustomEditVex::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X selection; it takes the same road as any paste.
  if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    InsertFiltered(QApplication::clipboard()->text(QClipboard::Selection));
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TCustomEditVex::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    // The menu's own paste would bypass the filter, so its connection is cut before PasteFiltered
    // takes its place.
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this, &TCustomEditVex::PasteFiltered);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TCustomEditVex::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateButtonPos();
}

void TCustomEditVex::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Returning from a popup such as the context menu is no new visit: CancelText must keep the
  // earlier text, or Escape would restore what was just edited.
  if (IgnoresFocusMoves() || event->reason() == Qt::PopupFocusReason) return;
  UpdateEditRect();
  CancelText = text();
}

void TCustomEditVex::FocusChanged(QWidget* old, QWidget* now) {
  if (IgnoresFocusMoves() || old == now) return;
  if (now == this && OnSetFocus) OnSetFocus(*this, old);
  if (old == this && OnKillFocus) OnKillFocus(*this, now);
}

void TCustomEditVex::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) {
    // The button columns and the text margin both change sides with the direction, so they are
    // renewed together.
    UpdateButtonPos();
    UpdateEditRect();
  }
}
