// The single-line edit of the dialogs. Over QLineEdit it adds an optional small button inside the
// right end (ellipsis style), a character filter for integer, real and hexadecimal fields that holds
// for typed, pasted, dropped and composed text alike, Esc restoring the text the field had when it
// got the focus, Enter moving on to the next control, a veto before a change of the user's is
// accepted, and focus events naming the other widget.
#pragma once
#include <QLineEdit>
#include <functional>

#include "controls/edit_input_filter.h"

class QMouseEvent;
class TSpeedButtonVex;

enum TEditVexStyle { evsSimple, evsEllipsis };

class TCustomEditVex : public QLineEdit {
  Q_OBJECT
 public:
  explicit TCustomEditVex(QWidget* parent = nullptr);
  ~TCustomEditVex() override;

  TEditVexStyle Style() const { return style_; }
  void SetStyle(TEditVexStyle style);
  TEditVexInputType InputType() const { return inputType_; }
  void SetInputType(TEditVexInputType type) { inputType_ = type; }
  // The longest text the user can type or paste (0: no limit); text the program sets is not cut.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length; }

  QString CancelText;  // restored by Esc; the text at the last focus-in
  bool UseCancel = false;
  bool EnterNext = false;

  std::function<void(TCustomEditVex&, QString& cancelText)> OnCancel;
  std::function<void(TCustomEditVex&, const QString& newText, const QString& oldText, bool& allowChange)> OnChanging;
  std::function<void(TCustomEditVex&)> OnChange;
  // After the field got or lost the focus; the widget is the one that lost or gets it (may be null).
  std::function<void(TCustomEditVex&, QWidget* other)> OnSetFocus, OnKillFocus;
  // Offered every key first; setting the key to 0 swallows it.
  std::function<void(TCustomEditVex&, int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  std::function<void(TCustomEditVex&)> OnButtonClick;
  // Press and release on a button of the field; the widget is the button.
  std::function<void(QWidget& button, QMouseEvent& event)> OnButtonMouseDown, OnButtonMouseUp;

  TSpeedButtonVex* Button() const { return button_; }
  // Inserts text at the caret as typed text would go in: through the filter, with a beep for refused
  // characters. Paste, drops and input-method text take this road.
  void InsertFiltered(const QString& text);
  // Pastes the clipboard's text through the filter.
  void PasteFiltered();

 protected:
  virtual void ButtonClick();
  virtual void UpdateButtonPos();
  virtual void ButtonMouseDown(QWidget& button, QMouseEvent& event);
  virtual void ButtonMouseUp(QWidget& button, QMouseEvent& event);
  // The text area leaves room for the buttons.
  virtual void UpdateEditRect();
  // Every text change: the veto, then OnChange.
  virtual void Change();
  // A key before the filter; true when the field handled it.
  virtual bool KeyDown(QKeyEvent& event);
  // While true, focus moves are not reported (a popup of the field's own has the focus).
  virtual bool IgnoresFocusMoves() const { return false; }
  // Buttons in use at the right end, for the text margin.
  virtual int ButtonColumns() const;
  static constexpr int kButtonWidth = 12;

  // Text that the control writes itself: no veto is asked for it.
  void SetTextSilently(const QString& text);
  bool Updating() const { return updateCount_ > 0; }
  struct TUpdateGuard {
    explicit TUpdateGuard(TCustomEditVex& e) : edit(e) { ++edit.updateCount_; }
    ~TUpdateGuard() { --edit.updateCount_; }
    TCustomEditVex& edit;
  };
  // The rectangle of the rightmost button column (leftmost with right-to-left text).
  QRect ButtonColumnRect(int column) const;

  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FocusChanged(QWidget* old, QWidget* now);
  bool FilterKey(QKeyEvent& event);

  TSpeedButtonVex* button_;
  TEditVexStyle style_ = evsSimple;
  TEditVexInputType inputType_ = evitNormal;
  int maxLength_ = 0;
  QString lastAccepted_;
  int updateCount_ = 0;
};

// The edit control as the dialogs place it.
class TEditVex : public TCustomEditVex {
  Q_OBJECT
 public:
  using TCustomEditVex::TCustomEditVex;
};
