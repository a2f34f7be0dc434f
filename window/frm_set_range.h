// The range and transparency dialog: the working picture zoomed (25 % to 800 %) in a scrolling view
// with a 10-pixel margin, the range frame and its corner handles, the hand and add-transparent
// tools with the fills' colour tolerance (0 exact; kept as "SetRTol" like the tool), zoom choice, clearing, automatic range adjustment and the colour in which transparent
// parts are shown. Everything it changes is private until the caller takes the results after OK.
// Only the visible part of the picture is painted, so large pictures scroll and drag smoothly.
#pragma once
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "controls/owned_form_vex.h"
#include "controls/paint_box_vex.h"
#include "controls/scroll_box_vex.h"
#include "range/range_drag.h"
#include "range/range_editor.h"

class QSpinBox;
class TRestorePos;
class TColorDialogVex;

class TfrmSetRange : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  explicit TfrmSetRange(QWidget* owner);
  ~TfrmSetRange() override;

  // Copies both pictures; the range, colour, tool state, zoom and scroll positions as remembered.
  void SetupRange(const TrecPicture& workPicture, const TrecPicture& mask, const TRect& range, TColorRef transColor,
                  bool hasTrans, int zoom, int hScroll, int vScroll);

  // Results (after OK the caller takes mask and view over through the editor).
  TRangeEditor& Editor() { return editor_; }
  const TRangeDrag& Drag() const { return drag_; }
  int Zoom() const { return editor_.Zoom(); }
  int HScroll() const;
  int VScroll() const;

  // Shows an error of a fill (the dialog stays open); the default is the application's error box.
  std::function<void(const QString& text)> ShowError;

  // The controls, for the main window and for tests.
  TScrollBoxVex* sboxView = nullptr;
  TPaintBoxVex* pboxView = nullptr;
  QButtonGroup* rgrpZoom = nullptr;
  QToolButton* sbtnHand = nullptr;
  QToolButton* sbtnAddTrans = nullptr;
  QPushButton* btnClearMask = nullptr;
  QPushButton* btnAdjustRange = nullptr;
  TPaintBoxVex* pboxTransCol = nullptr;
  QLabel* lblSize = nullptr;
  QSpinBox* edtTolerance = nullptr;  // the fills' colour tolerance, stored as "SetRTol"
  QLabel* lblTransNote = nullptr;    // formats without transparency hold the display colour
  QLabel* lblHelp = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The zoom radio group's click (also from the wheel): zooms around the centre of the view.
  void SetZoomIndex(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void PaintView(QPainter& painter);
  void PaintTransColor(QPainter& painter);
  void LayoutPaintBox();
  void UpdateScrollSteps();
  void RefreshSizeLabel();
  void ToolClick(bool hand);
  void Carry(const TDragAnswer& answer);
  void SetViewCursor(TRangeCursor cursor);
  void Guarded(const std::function<void()>& action);
  bool KeyEvent(QKeyEvent* event);
  bool WheelEvent(QWheelEvent* event);
  // A pointer move at box (paint-box coordinates), over the paint box or the view around it.
  void PointerMoved(const QPoint& box, QMouseEvent* event);
  // The pointer's position in paint-box coordinates.
  QPoint BoxPointOfCursor() const;
  void btnClearMaskClick();
  void btnAdjustRangeClick();
  void pboxTransColClick();

  TRangeEditor editor_;
  TRangeDrag drag_{editor_};
  TRestorePos* restorePos_ = nullptr;
  TColorDialogVex* colorDialog_ = nullptr;
  bool hasPicture_ = false;
  bool pendingScroll_ = false;
  QPoint requestedScroll_;
  int viewCursor_ = -1;
  bool screenCursorSet_ = false;
};

// The cursor of a role: the program's own pictures for the hands, the dropper and the new range,
// the platform's sizing arrows for the edges.
QCursor RangeCursor(TRangeCursor cursor);
