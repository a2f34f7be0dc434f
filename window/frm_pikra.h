// The main window: menus and two button bars over the actions, the condition line, and eight panel
// slots showing the variants of the current picture side by side at a shared zoom (25 % to 400 %),
// scrolled and dragged together. What each panel shows comes from a TPreviewModel.
#pragma once
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <array>
#include <functional>

#include "window/preview_model.h"
#include "controls/paint_box_vex.h"
#include "controls/scroll_box_vex.h"

struct TPanelSlot {
  TScrollBoxVex* sboxImg = nullptr;
  TPaintBoxVex* pboxkImg = nullptr;
  QLabel* lblType = nullptr;
  QLabel* lblSize = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnSave = nullptr;
  int tag = 0;
  bool shown = false;
  QStringList sizeForms;  // the size label, longest form first
  QString tip;            // the panel's tooltip
  int sizeRight = 0;      // the x the size label must end before
};

class TfrmPikra : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmPikra(QWidget* parent = nullptr);

  void SetModel(const TPreviewModel* model) { model_ = model; }
  QAction* Action(const QString& name) const { return actions_.value(name); }
  const QHash<QString, QAction*>& Actions() const { return actions_; }
  TPanelSlot& Slot(int index) { return slots_[index]; }
  QLabel* lblOrgColNum() const { return lblOrgColNum_; }
  QComboBox* TBXCmbZoom() const { return cmbZoom_; }
  QMenu* RecentFilesMenu() const { return recentMenu_; }

  // Shows slot `index` for `tag` with its label, or hides it (tag 0).
  void AssignSlot(int index, int tag, const QString& label);
  void FormResize();
  void SetPboxRect(int iIndex);
  // A panel's size label, in forms from the longest to the shortest, and its tooltip. The label
  // shows the longest form that fits its room (the shortest where none does); a shorter form puts
  // the longest at the head of the label's tooltip. Where the labels of a row of panels do not fit
  // beside their type labels and the コピー/保存 buttons, every panel's buttons become small icons
  // (their captions in their tooltips) and the size label gets a line of its own, the panel's whole
  // width, above the picture.
  void SetPanelTexts(int index, const QStringList& sizeForms, const QString& tip);
  // Whether the size labels are on lines of their own.
  bool SizeLabelsOnOwnLine() const { return sizeLines_; }
  void UpdateScrollSteps();
  void SetZoom(int z);
  void SyncZoomCombo();
  int Zoom() const { return zoom_; }
  void RepaintPictures();
  // Menus, button bars and panels; off while a long run reports progress.
  void SetCommandsEnabled(bool enabled);
  // Asked when the window is to close; false keeps it open (a run still going, say).
  std::function<bool()> OnCloseQuery;

 signals:
  // The zoom commands clear the engine's stop flag before zooming.
  void ZoomCommand();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolbars();
  void CreateSlots();
  void PaintSlot(TPaintBoxVex* box, QPainter& painter);
  void sboxHScroll(TScrollBoxVex* sender);
  void sboxVScroll(TScrollBoxVex* sender);
  void cmbZoomChange(int index);
  void mitemZoomInClick();
  void mitemZoomOutClick();
  bool FormMouseWheel(QWheelEvent* event);
  void PictureMouseDown(TPaintBoxVex* box, QMouseEvent* event);
  void PictureMouseMove(TPaintBoxVex* box, QMouseEvent* event);
  void PictureMouseUp(TPaintBoxVex* box, QMouseEvent* event);
  int ShownCount() const;
  int FirstShown() const;
  void FitSizeLabel(TPanelSlot& s);
  // Whether some shown panel's type and longest size label do not fit left of the text buttons.
  bool NeedSizeLines() const;
  void SetButtonForm(bool icons);

  const TPreviewModel* model_ = nullptr;
  QHash<QString, QAction*> actions_;
  QWidget* grid_ = nullptr;
  QLabel* lblOrgColNum_ = nullptr;
  QComboBox* cmbZoom_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  std::array<TPanelSlot, 8> slots_;
  int zoom_ = 100;
  bool sizeLines_ = false;
  int zoomGuard_ = 0;
  bool dragging_ = false;
  QPoint dragLast_;
};
