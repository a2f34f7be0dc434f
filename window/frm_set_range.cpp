/*
 * Runs the dialog in which the range and the transparent parts of a picture are edited. Mouse, key
 * and tool events go as plain points and shift flags to drag_, and Carry applies the cursors,
 * scrolling and repaints of the answer. editor_ holds the picture, range, colour and zoom, which
 * the buttons change and the painting reads. Until SetupRange has run the view stays grey, and the
 * scroll position given there waits for the dialog to be shown. The chosen tool and the fill
 * tolerance are read back in the constructor and stored in the destructor.
 */
#include "window/frm_set_range.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "engine/settings_layout.h"
#include "window/help_contexts.h"
#include "colour_dialog/color_dialog_vex.h"
#include "controls/app_property.h"
#include "controls/frame3d.h"
#include "controls/hand_cursors.h"
#include "controls/qpainter_dc.h"
#include "controls/restore_pos.h"
#include "controls/window_services.h"
#include "picture/rec_picture_draw.h"
#include "platform/user_error.h"
#include "support/numeric_text.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

const QColor kViewGrey(128, 128, 128);
constexpr const char* kToolFlagName = "SetRFlg";
// The fills' colour tolerance, kept beside the tool.
constexpr const char* kToleranceName = "SetRTol";
constexpr const char* kHelpLines[] = {
    "マウス操作", "  [Ctrl] 新規範囲", "  [Shift]範囲移動", "  [Alt]  同色選択", "",
    "カーソルキー操作", "  通常   範囲移動", "  [Ctrl] 範囲拡縮", "  [Shift]変化量５倍",
};

// Folds Qt's modifiers and buttons into one set of flags. Key and wheel callers pass Qt::NoButton,
// so their result holds modifiers alone and can be compared as a whole, as WheelEvent does with
// ssCtrl.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  return (m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::AltModifier ? ssAlt : 0) |
         (m & Qt::ControlModifier ? ssCtrl : 0) | (b & Qt::LeftButton ? ssLeft : 0) |
         (b & Qt::RightButton ? ssRight : 0) | (b & Qt::MiddleButton ? ssMiddle : 0);
}

TPoint ToTPoint(const QPoint& p) { return {p.x(), p.y()}; }

// A button that is neither left nor right, such as a side button, counts as the middle one.
TButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::LeftButton ? TButton::Left : b == Qt::RightButton ? TButton::Right : TButton::Middle;
}

struct TArrow {
  int key, dx, dy;
};
// Unit steps with y growing downwards, so Key_Up is {0, -1}. KeyEvent and IsViewKey both read this
// table, so they agree on which keys belong to the view.
constexpr TArrow kArrows[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}};

// Arrow keys and Space are the view's, never focus moves or button presses.
bool IsViewKey(int key) {
  return key == Qt::Key_Space ||
         std::any_of(std::begin(kArrows), std::end(kArrows), [key](const TArrow& a) { return a.key == key; });
}

}  // namespace

QCursor RangeCursor(TRangeCursor cursor) {
  switch (cursor) {
    case TRangeCursor::OpenHand: return OpenHandCursor();
    case TRangeCursor::ClosedHand: return ClosedHandCursor();
    case TRangeCursor::Spoit: return DropperCursor();
    case TRangeCursor::NewRange: return NewRangeCursor();
    case TRangeCursor::RangeOpen: return RangeHandCursor(true);
    case TRangeCursor::RangeClose: return RangeHandCursor(false);
    case TRangeCursor::SizeNS: return QCursor(Qt::SizeVerCursor);
    case TRangeCursor::SizeWE: return QCursor(Qt::SizeHorCursor);
    case TRangeCursor::SizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case TRangeCursor::SizeNESW: return QCursor(Qt::SizeBDiagCursor);
  }
  // A value without a case above gets Qt's default cursor, the arrow.
  return QCursor();
}

TfrmSetRange::TfrmSetRange(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(U("範囲・透過部設定"));
  setSizeGripEnabled(true);
  resize(440, 464);
  CreateControls();
  // SetupRange changes the zoom only when the asked index differs from the checked radio button,
  // so the zoom set here has to be that of button 2, which CreateControls has checked.
  editor_.SetZoom(100);
  restorePos_ = new TRestorePos(this);
  restorePos_->SetRegistryKey(kPikraKey);
  restorePos_->SetRegistryName("frmSetR");
  colorDialog_ = new TColorDialogVex(this);
  colorDialog_->RegistryKey = kPikraKey;
  colorDialog_->RegistryName = "ColDlg";
  colorDialog_->HelpContext = kHelpColourDialog;
  SetHelpContext(this, kHelpRangeDialog);
  // setChecked does not emit clicked, so ToolClick has to follow by hand for drag_ to learn of the
  // tool. The same pairing recurs wherever code switches the tool.
  sbtnAddTrans->setChecked(true);
  ToolClick(false);
  if (ReadPikraValue(kToolFlagName).starts_with('1')) {
    sbtnHand->setChecked(true);
    ToolClick(true);
  }
  int position = 0;
  const int32_t tolerance = NextIntToken(ReadPikraValue(kToleranceName), position, ',', 0);
  // A changed value reaches the editor through valueChanged, connected in CreateControls. A stored
  // 0 equals the spin box's starting value, emits nothing and leaves the editor's tolerance as it
  // was.
  edtTolerance->setValue(std::clamp<int32_t>(tolerance, 0, kMaxFillTolerance));
  // The form sees every key before the focused control.
  installEventFilter(this);
  // findChildren sees the widgets that exist now, so this has to come after CreateControls. A
  // control created later would need its own filter, or it would take arrow keys and Space itself
  // while focused.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

TfrmSetRange::~TfrmSetRange() {
  // Override cursors belong to the whole application, so one still set by a drag would outlive the
  // dialog.
  if (screenCursorSet_) QApplication::restoreOverrideCursor();
  try {
    WritePikraValue(kToolFlagName, sbtnHand->isChecked() ? "1" : "0");
    WritePikraValue(kToleranceName, std::to_string(edtTolerance->value()));
  } catch (const std::exception&) {
    // A store that refuses the write keeps the last tool; the dialog still closes.
  }
}

void TfrmSetRange::CreateControls() {
  sboxView = new TScrollBoxVex(this);
  sboxView->setMinimumWidth(40);
  sboxView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sboxView->setBackgroundRole(QPalette::Dark);
  QPalette pal = sboxView->palette();
  pal.setColor(QPalette::Dark, kViewGrey);
  sboxView->setPalette(pal);
  pboxView = new TPaintBoxVex;
  pboxView->SetOpaque(true);
  pboxView->OnPaint = [this](TPaintBoxVex*, QPainter& p) { PaintView(p); };
  sboxView->setWidget(pboxView);
  sboxView->viewport()->setMouseTracking(true);
  connect(pboxView, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex*, QMouseEvent* e) {
    Guarded([&] {
      Carry(drag_.Press(ToTPoint(e->position().toPoint()), ToTPoint(e->globalPosition().toPoint()),
                        ShiftOf(e->modifiers(), e->buttons()), ButtonOf(e->button())));
    });
  });
  connect(pboxView, &TPaintBoxVex::MouseMove, this,
          [this](TPaintBoxVex*, QMouseEvent* e) { PointerMoved(e->position().toPoint(), e); });
  // The tool is read when the button goes up, not remembered from the press, since Space can
  // switch it in between.
  connect(pboxView, &TPaintBoxVex::MouseUp, this, [this](TPaintBoxVex*, QMouseEvent* e) {
    Carry(drag_.Release(ButtonOf(e->button()), sbtnHand->isChecked()));
  });
  connect(sboxView, &TScrollBoxVex::OnResize, this, [this] { UpdateScrollSteps(); });

  auto* pnlRight = new QWidget(this);
  // At least as wide as laid out, wider where the fonts need it.
  pnlRight->setMinimumWidth(115);
  pnlRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(4, 4, 4, 4);
  auto* zoomBox = new QGroupBox(U("ズーム"), pnlRight);
  auto* zoomLayout = new QVBoxLayout(zoomBox);
  zoomLayout->setSpacing(0);
  rgrpZoom = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* item = new QRadioButton(QString::number(kRangeZooms[i]) + "%", zoomBox);
    // The button id is the index into kRangeZooms, and checkedId is used as that index throughout.
    // idClicked answers to clicks and not to setChecked, so SetZoomIndex can check a button
    // without being called again.
    rgrpZoom->addButton(item, i);
    zoomLayout->addWidget(item);
  }
  rgrpZoom->button(2)->setChecked(true);
  connect(rgrpZoom, &QButtonGroup::idClicked, this, [this](int index) { SetZoomIndex(index); });
  right->addWidget(zoomBox);

  auto* tools = new QHBoxLayout;
  sbtnHand = new QToolButton(pnlRight);
  sbtnHand->setToolTip(U("表示部移動(Ctrl+H)"));
  sbtnHand->setIcon(QIcon(OpenHandCursor().pixmap()));
  sbtnAddTrans = new QToolButton(pnlRight);
  sbtnAddTrans->setToolTip(U("透過部追加(Ctrl+S)"));
  sbtnAddTrans->setIcon(QIcon(DropperCursor().pixmap()));
  auto* toolGroup = new QButtonGroup(this);
  for (QToolButton* b : {sbtnHand, sbtnAddTrans}) {
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    toolGroup->addButton(b);
    tools->addWidget(b);
  }
  // With one tool always checked and the other not, sbtnHand->isChecked() alone tells which is
  // active.
  toolGroup->setExclusive(true);
  tools->addStretch();
  connect(sbtnHand, &QToolButton::clicked, this, [this] { ToolClick(true); });
  connect(sbtnAddTrans, &QToolButton::clicked, this, [this] { ToolClick(false); });
  right->addLayout(tools);
  // How far a colour may lie from the clicked one and still be marked, in both fills.
  auto* toleranceRow = new QHBoxLayout;
  auto* lblTolerance = new QLabel(U("許容差："), pnlRight);
  edtTolerance = new QSpinBox(pnlRight);
  edtTolerance->setRange(0, kMaxFillTolerance);
  edtTolerance->setToolTip(U("クリックした色との差がこの値以内の色も透過部にする (0 = 同じ色だけ)"));
  lblTolerance->setToolTip(edtTolerance->toolTip());
  lblTolerance->setBuddy(edtTolerance);
  connect(edtTolerance, &QSpinBox::valueChanged, this, [this](int value) { editor_.SetFillTolerance(value); });
  toleranceRow->addWidget(lblTolerance);
  toleranceRow->addWidget(edtTolerance, 1);
  right->addLayout(toleranceRow);
  // The shortcuts of the tool menu, which never pops up.
  const struct {
    const char* caption;
    Qt::Key key;
    QToolButton* button;
    bool hand;
  } toolItems[] = {{"ハンドツール", Qt::Key_H, sbtnHand, true}, {"透過色追加", Qt::Key_S, sbtnAddTrans, false}};
  for (const auto& item : toolItems) {
    auto* action = new QAction(U(item.caption), this);
    action->setShortcut(QKeySequence(Qt::CTRL | item.key));
    // item refers into a local array that is gone when the action fires, so the lambda captures
    // copies of the button and the flag.
    QToolButton* button = item.button;
    const bool hand = item.hand;
    connect(action, &QAction::triggered, this, [this, button, hand] {
      button->setChecked(true);
      ToolClick(hand);
    });
    addAction(action);
  }

  btnClearMask = new QPushButton(U("クリア(&E)"), pnlRight);
  btnClearMask->setToolTip(U("透過部をクリア"));
  connect(btnClearMask, &QPushButton::clicked, this, [this] { btnClearMaskClick(); });
  btnAdjustRange = new QPushButton(U("範囲自動調整"), pnlRight);
  btnAdjustRange->setToolTip(U("透過部を除いた範囲を自動設定する"));
  connect(btnAdjustRange, &QPushButton::clicked, this, [this] { btnAdjustRangeClick(); });
  right->addWidget(btnClearMask);
  right->addWidget(btnAdjustRange);

  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(new QLabel(U("透過部表示色："), pnlRight));
  pboxTransCol = new TPaintBoxVex(pnlRight);
  pboxTransCol->setFixedSize(24, 24);
  pboxTransCol->OnPaint = [this](TPaintBoxVex*, QPainter& p) { PaintTransColor(p); };
  connect(pboxTransCol, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex*, QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pboxTransColClick();
  });
  colourRow->addWidget(pboxTransCol);
  right->addLayout(colourRow);
  pboxTransCol->setToolTip(U("透過部をこの色で表示します。透過できない形式 (JPEG, BMP) では、透過部はこの色で保存されます。"));
  lblSize = new QLabel(pnlRight);
  right->addWidget(lblSize);
  QStringList help;
  for (const char* line : kHelpLines) help << U(line);
  lblHelp = new QLabel(help.join('\n'), pnlRight);
  QFont mono = lblHelp->font();
  // The help lines align their columns with spaces, which needs a fixed-width font. The style hint
  // steers the choice where no family named monospace is found.
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  lblHelp->setFont(mono);
  right->addWidget(lblHelp);
  right->addStretch();
  btnOK = new QPushButton(U("OK"), pnlRight);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(U("キャンセル"), pnlRight);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  right->addWidget(btnOK);
  right->addWidget(btnCancel);

  // JPEG and BMP files have no transparency: they hold what the view shows. The note sits under
  // the view, whose height gives way, so that the dialog needs no more room than the panel.
  lblTransNote = new QLabel(U("JPEG・BMP で保存すると、透過部は透過部表示色になります。"), this);
  lblTransNote->setWordWrap(true);
  lblTransNote->setContentsMargins(4, 2, 4, 2);
  auto* viewColumn = new QVBoxLayout;
  viewColumn->setContentsMargins(0, 0, 0, 0);
  viewColumn->setSpacing(0);
  viewColumn->addWidget(sboxView, 1);
  viewColumn->addWidget(lblTransNote);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(viewColumn, 1);
  layout->addWidget(pnlRight);
  // This filter lets eventFilter see mouse moves over the bare part of the view. The constructor
  // installs it again on every child, but Qt keeps one entry per filter object, so each event
  // still arrives once.
  sboxView->viewport()->installEventFilter(this);
}

// Loads a picture, its mask and its range. The editor first keeps its present zoom; a different
// one is then set through SetZoomIndex, so that radio button, editor and paint box change
// together. The scroll position is only noted here and applied by showEvent, which is called
// directly when the dialog is already visible.
void TfrmSetRange::SetupRange(const TrecPicture& workPicture, const TrecPicture& mask, const TRect& range,
                              TColorRef transColor, bool hasTrans, int zoom, int hScroll, int vScroll) {
  editor_.Setup(workPicture, mask, range, transColor, hasTrans, editor_.Zoom());
  hasPicture_ = true;
  RefreshSizeLabel();
  LayoutPaintBox();
  const int index = ZoomIndexOf(zoom);
  if (index != rgrpZoom->checkedId()) {
    rgrpZoom->button(index)->setChecked(true);
    SetZoomIndex(index);
  }
  requestedScroll_ = {hScroll, vScroll};
  pendingScroll_ = true;
  if (isVisible()) showEvent(nullptr);
  pboxTransCol->update();
}

int TfrmSetRange::HScroll() const { return sboxView->horizontalScrollBar()->value(); }
int TfrmSetRange::VScroll() const { return sboxView->verticalScrollBar()->value(); }

// SetupRange calls this with a null event, which must not reach the base class. pendingScroll_
// lets a requested position apply once, so hiding and showing the dialog again does not undo the
// user's scrolling.
void TfrmSetRange::showEvent(QShowEvent* event) {
  if (event) TfrmOwnedFormVex::showEvent(event);
  if (!pendingScroll_) return;
  // The scroll ranges exist once the view has its size.
  pendingScroll_ = false;
  // The layout has to come before the two setValue calls, because a scroll bar cuts a value to the
  // range it has at that moment.
  LayoutPaintBox();
  sboxView->horizontalScrollBar()->setValue(requestedScroll_.x());
  sboxView->verticalScrollBar()->setValue(requestedScroll_.y());
}

void TfrmSetRange::resizeEvent(QResizeEvent* event) {
  TfrmOwnedFormVex::resizeEvent(event);
  LayoutPaintBox();
}

// Sizes the paint box to the picture at the current zoom and places it in the view. It has to run
// after a change of picture, zoom or dialog size, as each of these can change whether the box
// fits.
void TfrmSetRange::LayoutPaintBox() {
  const int w = hasPicture_ ? editor_.Width() : 0, h = hasPicture_ ? editor_.Height() : 0;
  const QSize box(BoxExtent(w, Zoom()), BoxExtent(h, Zoom()));
  // Centred in each direction in which the view is larger than the picture.
  const QSize visible = sboxView->maximumViewportSize();
  // maximumViewportSize leaves the scroll bars out of account, so the choice does not flip as bars
  // appear and vanish. A box of 300 x 900 in a view of 400 x 400 is centred across and starts at
  // the top.
  sboxView->setAlignment((box.width() < visible.width() ? Qt::AlignHCenter : Qt::AlignLeft) |
                         (box.height() < visible.height() ? Qt::AlignVCenter : Qt::AlignTop));
  if (pboxView->size() != box) pboxView->resize(box);
  UpdateScrollSteps();
}

// One step is a fifth of the visible extent, rounded up: 398 pixels give (398 + 4) / 5 = 80.
// Rounding up keeps the step at 1 or more even in a very small view.
void TfrmSetRange::UpdateScrollSteps() {
  const QSize visible = sboxView->viewport()->size();
  sboxView->horizontalScrollBar()->setSingleStep((visible.width() + 4) / 5);
  sboxView->verticalScrollBar()->setSingleStep((visible.height() + 4) / 5);
}

// Zooms about the centre of the view. An index outside 0 to 5 is ignored, which includes the -1
// that checkedId gives when no button is checked.
void TfrmSetRange::SetZoomIndex(int index) {
  if (index < 0 || index > 5) return;
  QScrollBar* bars[2] = {sboxView->horizontalScrollBar(), sboxView->verticalScrollBar()};
  const QSize visible = sboxView->viewport()->size();
  const int visibleExtent[2] = {visible.width(), visible.height()};
  const int boxExtent[2] = {pboxView->width(), pboxView->height()};
  int centre[2];
  // The centres have to be taken before SetZoom, while box sizes, bar positions and zoom still
  // belong together. ScrollForCentre turns them into bar positions at the new zoom further down.
  for (int i = 0; i < 2; ++i) centre[i] = ZoomCentre(boxExtent[i], visibleExtent[i], bars[i]->value(), Zoom());
  editor_.SetZoom(kRangeZooms[index]);
  if (rgrpZoom->checkedId() != index) rgrpZoom->button(index)->setChecked(true);
  LayoutPaintBox();
  const int newExtent[2] = {pboxView->width(), pboxView->height()};
  for (int i = 0; i < 2; ++i) {
    // A direction in which the whole box fits has nothing to scroll. With 400 pixels visible and a
    // box grown to 1000, the bar's maximum is raised to at least 600 before the value is set.
    if (newExtent[i] <= visibleExtent[i]) continue;
    // The range follows the new size at once, so that the position is not cut to the old one.
    bars[i]->setMaximum(std::max(bars[i]->maximum(), newExtent[i] - visibleExtent[i]));
    bars[i]->setValue(ScrollForCentre(centre[i], Zoom(), visibleExtent[i]));
  }
  pboxView->update();
}

void TfrmSetRange::PaintView(QPainter& painter) {
  // Only the part of the paint box the view shows is drawn.
  QWidget* viewport = sboxView->viewport();
  QRect visible = pboxView->rect().intersected(QRect(pboxView->mapFrom(viewport, QPoint(0, 0)), viewport->size()));
  // A partial update narrows the area further. toAlignedRect rounds outwards, so pixels the clip
  // covers only in part are still painted.
  if (painter.hasClipping()) visible = visible.intersected(painter.clipBoundingRect().toAlignedRect());
  painter.fillRect(visible, kViewGrey);
  const TrecPicture& view = editor_.Model().View;
  // The grey ground is already filled, so without a picture the view is simply grey.
  if (!hasPicture_ || !view.pBits) return;
  const int zoom = Zoom();
  const QRect picture(kViewMargin, kViewMargin, pboxView->width() - 2 * kViewMargin,
                      pboxView->height() - 2 * kViewMargin);
  // From here on part is measured from the picture's own corner; the margin is added back for the
  // clip and the blit.
  const QRect part = visible.intersected(picture).translated(-kViewMargin, -kViewMargin);
  if (!part.isEmpty()) {
    // Source pixels of the visible part: whole picture pixels, widened at zooms above 100 %.
    const int x0 = int(int64_t(part.left()) * 100 / zoom), y0 = int(int64_t(part.top()) * 100 / zoom);
    // The left and top edges round down and these round up, so no source pixel is cut in half. At
    // 200 %, part columns 51 to 100 give x0 = 5100 / 200 = 25 and x1 = (10100 + 199) / 200 = 51.
    // The 64-bit products keep large zoomed coordinates from overflowing.
    const int x1 = std::min(editor_.Width(), int((int64_t(part.right() + 1) * 100 + zoom - 1) / zoom));
    const int y1 = std::min(editor_.Height(), int((int64_t(part.bottom() + 1) * 100 + zoom - 1) / zoom));
    // The target is computed back from the whole source pixels, not taken from part, so a pixel
    // lands in the same place whichever part is being painted. In the example above, dx0 is 50 and
    // dx1 is 102.
    const int dx0 = int(int64_t(x0) * zoom / 100), dy0 = int(int64_t(y0) * zoom / 100);
    const int dx1 = int(int64_t(x1) * zoom / 100), dy1 = int(int64_t(y1) * zoom / 100);
    TQPainterDC dc(painter);
    // The widened target can reach past the visible part, so the blit is clipped to it. Saving and
    // restoring the painter ends that clip before the selection is drawn.
    painter.save();
    painter.setClipRect(part.translated(kViewMargin, kViewMargin));
    RecPictureStretchBlt(view, dc, kViewMargin + dx0, kViewMargin + dy0, dx1 - dx0, dy1 - dy0, x0, y0, x1 - x0,
                         y1 - y0, SRCCOPY, nullptr);
    painter.restore();
  }
  // With the origin at the picture's corner, the selection needs to be told the zoom but not the
  // margin.
  painter.translate(kViewMargin, kViewMargin);
  TQPainterDC dc(painter);
  editor_.Selection().Draw(dc, zoom);
}

void TfrmSetRange::PaintTransColor(QPainter& painter) {
  TQPainterDC dc(painter);
  DrawFrame3D(dc, {0, 0, pboxTransCol->width(), pboxTransCol->height()}, true, editor_.Model().TransColor);
}

void TfrmSetRange::RefreshSizeLabel() {
  const QString text = QString::fromStdString(RangeSizeText(editor_.Range()));
  // Carry comes here with every repaint it asks for, so an unchanged text is not set again during
  // a drag.
  if (lblSize->text() != text) lblSize->setText(text);
}

void TfrmSetRange::ToolClick(bool hand) { Carry(drag_.SelectTool(hand)); }

// Applies an answer of drag_ to the widgets; parts left empty change nothing. Scrolling comes
// before repainting, so that an immediate repaint already shows the new position.
void TfrmSetRange::Carry(const TDragAnswer& answer) {
  if (answer.cursor) SetViewCursor(*answer.cursor);
  if (answer.screenCursor) {
    // The first screen cursor is pushed on Qt's override stack and later ones replace it, so the
    // stack holds one entry from here and a single restore is enough.
    if (screenCursorSet_)
      QApplication::changeOverrideCursor(RangeCursor(*answer.screenCursor));
    else
      QApplication::setOverrideCursor(RangeCursor(*answer.screenCursor));
    screenCursorSet_ = true;
  }
  if (answer.restoreScreenCursor && screenCursorSet_) {
    QApplication::restoreOverrideCursor();
    screenCursorSet_ = false;
  }
  if (answer.scroll.X) sboxView->horizontalScrollBar()->setValue(HScroll() + answer.scroll.X);
  if (answer.scroll.Y) sboxView->verticalScrollBar()->setValue(VScroll() + answer.scroll.Y);
  if (answer.repaint || answer.repaintNow) {
    RefreshSizeLabel();
    // repaintNow paints before returning and takes precedence over repaintBox, while update leaves
    // the painting to the event loop. Right and Bottom lie just outside the box, but a QRect made
    // of two points includes both, hence the - 1: Left 10 and Right 20 cover columns 10 to 19.
    if (answer.repaintNow)
      pboxView->repaint();
    else if (answer.repaintBox)
      pboxView->update(QRect(QPoint(answer.repaintBox->Left, answer.repaintBox->Top),
                             QPoint(answer.repaintBox->Right - 1, answer.repaintBox->Bottom - 1)));
    else
      pboxView->update();
  }
}

void TfrmSetRange::SetViewCursor(TRangeCursor cursor) {
  // Pointer moves can ask for the same cursor again and again, so it is built and set only when it
  // changes. viewCursor_ therefore has to follow every change made to these two widgets.
  if (viewCursor_ == int(cursor)) return;
  viewCursor_ = int(cursor);
  pboxView->setCursor(RangeCursor(cursor));
  // The paint box may not fill the view, so the grey around it gets the same cursor.
  sboxView->viewport()->setCursor(RangeCursor(cursor));
}

// Runs an action and shows a std::exception as a message. The mouse handlers are called from Qt's
// event delivery, through which an exception must not pass. ShowError, where set, takes the text
// in place of the error box.
void TfrmSetRange::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    if (ShowError)
      ShowError(text);
    else
      ShowErrorBox(this, text);
  }
}

// Serves moves over the paint box and, through eventFilter, those over the bare viewport. The
// point is in paint box coordinates either way, so it can be negative or lie beyond the box.
void TfrmSetRange::PointerMoved(const QPoint& box, QMouseEvent* event) {
  Guarded([&] {
    Carry(drag_.Move(ToTPoint(box), ToTPoint(event->globalPosition().toPoint()),
                     ShiftOf(event->modifiers(), event->buttons())));
  });
}

// Key events carry no pointer position, so it is asked for here.
QPoint TfrmSetRange::BoxPointOfCursor() const { return pboxView->mapFromGlobal(QCursor::pos()); }

// Returns true for a key that must not reach the focused control. Shift and Ctrl are noted on
// press and release and still passed on; the other keys act on the press alone.
bool TfrmSetRange::KeyEvent(QKeyEvent* event) {
  const int key = event->key();
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  if (key == Qt::Key_Shift || key == Qt::Key_Control) {
    // The modifiers as they are after this key.
    TShiftState now = shift;
    const TShiftState bit = key == Qt::Key_Shift ? ssShift : ssCtrl;
    // The event's own modifiers need not reflect the key that caused it, so its bit is set or
    // cleared by hand. Ctrl pressed while Shift is held gives ssShift | ssCtrl, and its release
    // gives ssShift.
    now = event->type() == QEvent::KeyPress ? (now | bit) : (now & ~bit);
    Carry(drag_.ModifiersChanged(ToTPoint(BoxPointOfCursor()), now));
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  if (key == Qt::Key_Alt) return true;
  if (key == Qt::Key_Space) {
    // Space switches to whichever tool is not active.
    QToolButton* other = sbtnHand->isChecked() ? sbtnAddTrans : sbtnHand;
    other->setChecked(true);
    ToolClick(other == sbtnHand);
    return true;
  }
  for (const TArrow& a : kArrows)
    if (key == a.key) {
      Carry(drag_.ArrowKey(a.dx, a.dy, shift));
      return true;
    }
  // Other keys go on to the focused control, so digits can still be typed into the tolerance box
  // although the arrow keys never step it.
  return false;
}

bool TfrmSetRange::WheelEvent(QWheelEvent* event) {
  // Ctrl has to be the only modifier; otherwise the wheel is left to its usual scrolling. With
  // Ctrl the event is consumed even at the first and last zoom, so that the view does not start to
  // scroll there.
  if (ShiftOf(event->modifiers(), Qt::NoButton) != ssCtrl) return false;
  const int index = rgrpZoom->checkedId();
  if (event->angleDelta().y() > 0) {
    if (index < 5) SetZoomIndex(index + 1);
  } else if (index > 0) {
    SetZoomIndex(index - 1);
  }
  return true;
}

// Sees the events of the dialog and its children before they do. Returning true stops an event;
// mouse moves are only observed and go on to their widget.
bool TfrmSetRange::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (KeyEvent(static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::ShortcutOverride:
      // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
      // matching it to a shortcut, and that press then reaches KeyEvent.
      if (IsViewKey(static_cast<QKeyEvent*>(event)->key())) event->accept();
      break;
    case QEvent::Wheel:
      if (WheelEvent(static_cast<QWheelEvent*>(event))) return true;
      break;
    case QEvent::MouseMove:
      // Moves over the part of the view the paint box does not cover count as moves over it.
      if (watched == sboxView->viewport()) {
        auto* e = static_cast<QMouseEvent*>(event);
        PointerMoved(pboxView->mapFrom(sboxView->viewport(), e->position().toPoint()), e);
      }
      break;
    default:
      break;
  }
  return TfrmOwnedFormVex::eventFilter(watched, event);
}

void TfrmSetRange::btnClearMaskClick() {
  editor_.ClearTransparency();
  pboxView->update();
}

void TfrmSetRange::btnAdjustRangeClick() {
  if (!editor_.AdjustRange()) return;
  // The range shows both in the size text and in the view, so both are refreshed.
  RefreshSizeLabel();
  pboxView->update();
}

// The colour dialog opens on the present colour, and leaving it without accepting changes nothing.
// The view and the swatch both draw with the editor's colour, so both need an update afterwards.
void TfrmSetRange::pboxTransColClick() {
  colorDialog_->Color = editor_.Model().TransColor;
  if (!colorDialog_->Execute()) return;
  editor_.SetTransColor(colorDialog_->Color);
  pboxView->update();
  pboxTransCol->update();
}
