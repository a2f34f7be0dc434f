/*
 * Builds the main window and keeps its eight picture panels in step. Menus and toolbars share the
 * actions made first in the constructor, and slots_ holds each panel's scroll box, paint box,
 * labels and buttons. AssignSlot decides which panels are shown; FormResize then places them,
 * choosing between wide caption buttons and small icons with a separate size line. zoom_ and the
 * scroll positions are common to the panels, so zooming, scrolling or dragging in one moves the
 * others. Painting asks model_ for the picture that belongs to the panel's tag.
 */
#include "window/frm_pikra.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <tuple>

#include "engine/variant_catalog.h"
#include "window/main_actions.h"
#include "window/preview_geometry.h"
#include "controls/hand_cursors.h"
#include "controls/qpainter_dc.h"
#include "controls/window_services.h"
#include "picture/rec_picture_draw.h"
#include "platform/user_error.h"

namespace {

const QColor kPanelGrey(0x80, 0x80, 0x80);
constexpr int kConditionHeight = 20;
constexpr int kMinClientWidth = 540;
constexpr int kMinGridHeight = 128;
constexpr int kLabelPixels = 15;
// The copy and save buttons with their captions, and as small icons.
constexpr int kTextButtonWidth = 48, kIconButtonWidth = 24, kButtonHeight = 24;
// The size label's own line, when it has one: 2 pixels of space above a label of the 15-pixel font.
constexpr int kSizeLineHeight = 24;

QString U(const char* text) { return QString::fromUtf8(text); }

// Menu contents by action name; "-" is a separator, "*recent" the recent-files list.
struct TMenuSpec {
  const char* title;
  int helpContext;
  std::vector<std::string> items;
};

// The names must match those of the created actions, since CreateMenus looks each one up. The
// quality loops give 19 entries per format: 10, 15 and so on to 100.
std::vector<TMenuSpec> MenuSpecs() {
  std::vector<std::string> colours = {"actCol1", "actCol2", "actCol3", "actCol4", "actCol5", "actCol6", "actCol7",
                                      "actCol8", "actCol16M", "-", "actDither", "actGentleDither",
                                      "actRefinePalette", "-", "actCalcPNGSize", "actInterlace"};
  std::vector<std::string> jpeg;
  for (int q = 10; q <= 100; q += 5) jpeg.push_back("actJPEG" + std::to_string(q));
  jpeg.insert(jpeg.end(), {"-", "actProgressive"});
  std::vector<std::string> webp, avif;
  for (int q = 10; q <= 100; q += 5) {
    webp.push_back("actWebP" + std::to_string(q));
    avif.push_back("actAVIF" + std::to_string(q));
  }
  webp.insert(webp.end(), {"-", "actWebPLossless"});
  return {
      {"ファイル(&F)", 2000100,
       {"actOpen", "-", "actConvertFiles", "-", "actSelectTwain", "actInputTwain", "-", "*recent", "-", "actExit"}},
      {"編集(&E)", 2000200, {"actPaste", "-", "actZoomIn", "actZoomOut", "-", "actSetSize", "actSetRange"}},
      {"減色画像(&D)", 2000300, colours},
      {"&JPEG", 2000400, jpeg},
      {"&WebP", 2000500, webp},
      {"&AVIF", 2000510, avif},
      {"設定(&T)", 2000600, {"actShowPsnr", "actBackgroundPngSize", "actOptimize", "actMinPsnr", "-", "actAutoOrient", "actColourManagement", "actKeepAlpha", "-",
        "actOption"}},
      {"ヘルプ(&H)", 2000700, {"actHelpContents", "actH1", "-", "actAbout"}},
  };
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

}  // namespace

TfrmPikra::TfrmPikra(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmPikra"));
  setProperty("pikraMainWindow", true);
  setWindowTitle(QStringLiteral("Pikra"));
  // Comes before the menus and toolbars, which only place these actions and create none
  // themselves.
  actions_ = CreateMainActions(this);
  CreateMenus();
  CreateToolbars();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* pnlCondition = new QFrame(central);
  pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
  pnlCondition->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlCondition->setFixedHeight(kConditionHeight);
  lblOrgColNum_ = new QLabel(pnlCondition);
  lblOrgColNum_->setObjectName(QStringLiteral("lblOrgColNum"));
  lblOrgColNum_->move(4, 3);
  lblOrgColNum_->setMinimumWidth(600);
  column->addWidget(pnlCondition);
  grid_ = new QWidget(central);
  grid_->setObjectName(QStringLiteral("grid"));
  column->addWidget(grid_, 1);
  setCentralWidget(central);
  // The filter lets the window lay out the panels whenever the grid changes size. Until a panel is
  // shown, FormResize returns at once.
  grid_->installEventFilter(this);
  // The window's smallest size follows from the layout: bars and condition line above a grid of at
  // least 540 × 128 pixels.
  grid_->setMinimumSize(kMinClientWidth, kMinGridHeight);
  CreateSlots();

  // Wider than the design size, so that the labels of four panels in a row stay readable in the
  // platform's fonts.
  resize(1040, 600);
  connect(Action("actZoomIn"), &QAction::triggered, this, [this] { mitemZoomInClick(); });
  connect(Action("actZoomOut"), &QAction::triggered, this, [this] { mitemZoomOutClick(); });
  connect(Action("actExit"), &QAction::triggered, this, &QWidget::close);
}

void TfrmPikra::CreateMenus() {
  for (const TMenuSpec& spec : MenuSpecs()) {
    QMenu* menu = menuBar()->addMenu(U(spec.title));
    // The help context travels as a property of the menu, since QMenu has no member for it.
    menu->setProperty("helpContext", spec.helpContext);
    for (const std::string& name : spec.items) {
      if (name == "-") {
        menu->addSeparator();
      } else if (name == "*recent") {
        // The list itself is not filled here. The menu is remembered, and the named separator
        // marks the place where the entries belong.
        recentMenu_ = menu;
        menu->addSeparator()->setObjectName(QStringLiteral("recentStart"));
      } else {
        menu->addAction(Action(QString::fromStdString(name)));
      }
    }
  }
}

void TfrmPikra::CreateToolbars() {
  auto makeBar = [this](const char* name) {
    QToolBar* bar = addToolBar(QString::fromUtf8(name));
    bar->setObjectName(QString::fromUtf8(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
  };
  auto addText = [](QToolBar* bar, QAction* action) {
    bar->addAction(action);
    // For a plain action the bar creates a QToolButton, and its own style overrides the bar's
    // icon-only style. That is how text buttons and icons can share one bar.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(22, 22);
  };
  QToolBar* bar2 = makeBar("TBXToolbar2");
  bar2->addAction(Action("actOpen"));
  bar2->addAction(Action("actPaste"));
  bar2->addSeparator();
  bar2->addAction(Action("actZoomIn"));
  bar2->addAction(Action("actZoomOut"));
  cmbZoom_ = new QComboBox(bar2);
  cmbZoom_->setObjectName(QStringLiteral("TBXCmbZoom"));
  for (int z : kZoomItems) cmbZoom_->addItem(QStringLiteral("%1%").arg(z));
  cmbZoom_->setCurrentIndex(2);
  bar2->addWidget(cmbZoom_);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so code that
  // changes the combo box must call cmbZoomChange itself if the zoom is to follow.
  connect(cmbZoom_, &QComboBox::activated, this, [this](int index) { cmbZoomChange(index); });
  bar2->addSeparator();
  bar2->addAction(Action("actSetSize"));
  bar2->addAction(Action("actSetRange"));
  bar2->addSeparator();
  bar2->addWidget(BoldLabel(U("色数："), bar2));
  for (const char* name : {"actCol1", "actCol2", "actCol3", "actCol4", "actCol5", "actCol6", "actCol7", "actCol8",
                           "actCol16M", "actDither", "actRefinePalette"})
    addText(bar2, Action(QString::fromUtf8(name)));
  bar2->addAction(Action("actInterlace"));
  bar2->addSeparator();
  addText(bar2, Action("actCalcPNGSize"));
  addToolBarBreak();
  QToolBar* bar3 = makeBar("TBXToolbar3");
  bar3->addWidget(BoldLabel(U("JPEG："), bar3));
  for (int q = 10; q <= 100; q += 5) addText(bar3, Action(QStringLiteral("actJPEG%1").arg(q)));
  addText(bar3, Action("actProgressive"));
  // A row each for WebP and AVIF, as the JPEG row.
  addToolBarBreak();
  QToolBar* bar4 = makeBar("TBXToolbar4");
  bar4->addWidget(BoldLabel(U("WebP："), bar4));
  for (int q = 10; q <= 100; q += 5) addText(bar4, Action(QStringLiteral("actWebP%1").arg(q)));
  addText(bar4, Action("actWebPLossless"));
  addToolBarBreak();
  QToolBar* bar5 = makeBar("TBXToolbar5");
  bar5->addWidget(BoldLabel(U("AVIF："), bar5));
  for (int q = 10; q <= 100; q += 5) addText(bar5, Action(QStringLiteral("actAVIF%1").arg(q)));
}

// Creates all eight panels once, hidden and without a variant; later only their tags, texts and
// places change. Other methods may therefore use the widgets of hidden panels without a null
// check.
void TfrmPikra::CreateSlots() {
  for (int i = 0; i < 8; ++i) {
    TPanelSlot& s = slots_[i];
    s.sboxImg = new TScrollBoxVex(grid_);
    s.sboxImg->setObjectName(QStringLiteral("sboxImg%1").arg(i));
    s.sboxImg->setAlignment(Qt::AlignCenter);
    QPalette pal = s.sboxImg->palette();
    pal.setColor(QPalette::Window, kPanelGrey);
    s.sboxImg->setPalette(pal);
    s.sboxImg->setBackgroundRole(QPalette::Window);
    s.sboxImg->setAutoFillBackground(true);
    s.sboxImg->hide();
    // Created without a parent because setWidget below takes ownership and puts it inside the
    // viewport. PictureMouseMove relies on that nesting to find the scroll box.
    s.pboxkImg = new TPaintBoxVex;
    s.pboxkImg->setObjectName(QStringLiteral("pboxkImg%1").arg(i));
    s.pboxkImg->SetOpaque(true);
    // A disabled widget gets no mouse events, so nothing can be dragged until SetPboxRect finds a
    // picture and enables the box.
    s.pboxkImg->setEnabled(false);
    s.pboxkImg->setCursor(OpenHandCursor());
    s.pboxkImg->OnPaint = [this](TPaintBoxVex* box, QPainter& p) { PaintSlot(box, p); };
    s.sboxImg->setWidget(s.pboxkImg);
    // The viewport is watched so that Ctrl with the wheel can change the zoom before the scroll
    // area uses the event for scrolling.
    s.sboxImg->viewport()->installEventFilter(this);
    connect(s.sboxImg, &TScrollBoxVex::OnHScroll, this, [this](TScrollBoxVex* b) { sboxHScroll(b); });
    connect(s.sboxImg, &TScrollBoxVex::OnVScroll, this, [this](TScrollBoxVex* b) { sboxVScroll(b); });
    // One panel is enough here, because UpdateScrollSteps goes through all the shown ones.
    if (i == 0) connect(s.sboxImg, &TScrollBoxVex::OnResize, this, [this] { UpdateScrollSteps(); });
    connect(s.pboxkImg, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex* b, QMouseEvent* e) { PictureMouseDown(b, e); });
    connect(s.pboxkImg, &TPaintBoxVex::MouseMove, this, [this](TPaintBoxVex* b, QMouseEvent* e) { PictureMouseMove(b, e); });
    connect(s.pboxkImg, &TPaintBoxVex::MouseUp, this, [this](TPaintBoxVex* b, QMouseEvent* e) { PictureMouseUp(b, e); });
    s.lblType = new QLabel(U("256色"), grid_);
    s.sizeForms = QStringList{i == 0 ? U("(不明)") : U("(未計算)")};
    s.lblSize = new QLabel(s.sizeForms.first(), grid_);
    // Every panel's labels in the same font, 15 pixels high.
    for (QLabel* l : {s.lblType, s.lblSize}) {
      QFont f = l->font();
      f.setPixelSize(kLabelPixels);
      l->setFont(f);
    }
    s.btnCopy = new QPushButton(U("コピー"), grid_);
    s.btnSave = new QPushButton(U("保存"), grid_);
    for (QPushButton* b : {s.btnCopy, s.btnSave}) {
      b->setFixedSize(kTextButtonWidth, kButtonHeight);
      b->setEnabled(false);
    }
    for (QWidget* w : {static_cast<QWidget*>(s.lblType), static_cast<QWidget*>(s.lblSize),
                       static_cast<QWidget*>(s.btnCopy), static_cast<QWidget*>(s.btnSave)})
      w->hide();
  }
}

// Gives a panel its variant, or hides it when the tag is 0. The tag is stored in the slot and also
// as a property on the widgets, where PaintSlot reads it from the paint box. The label is resized
// at once because FormResize and NeedSizeLines use its width. Panels are not placed here; that
// needs a FormResize afterwards.
void TfrmPikra::AssignSlot(int index, int tag, const QString& label) {
  TPanelSlot& s = slots_[index];
  s.tag = tag;
  s.shown = tag != 0;
  for (QWidget* w : {static_cast<QWidget*>(s.sboxImg), static_cast<QWidget*>(s.lblType),
                     static_cast<QWidget*>(s.lblSize), static_cast<QWidget*>(s.btnCopy),
                     static_cast<QWidget*>(s.btnSave)}) {
    w->setProperty("tag", tag);
    w->setVisible(s.shown);
  }
  s.pboxkImg->setProperty("tag", tag);
  if (s.shown) {
    s.lblType->setText(label);
    s.lblType->adjustSize();
  }
}

int TfrmPikra::ShownCount() const {
  int n = 0;
  // A bool adds as 0 or 1.
  for (const TPanelSlot& s : slots_) n += s.shown;
  return n;
}

int TfrmPikra::FirstShown() const {
  for (int i = 0; i < 8; ++i)
    if (slots_[i].shown) return i;
  return -1;
}

// Tells whether at least one shown panel is too narrow for its kind label, its full size text and
// two caption buttons in one line. One such panel is enough, so that all panels keep the same
// layout.
bool TfrmPikra::NeedSizeLines() const {
  const int shown = ShownCount();
  if (shown == 0) return false;
  // Reckons with the wide buttons even while icons are shown. Using the current width would make
  // the answer depend on the present form, and the layout could flip back and forth. A cell of 260
  // pixels leaves 260 - 96 - 6 = 158, less the label gap.
  const int room = CellWidth(grid_->width(), shown) - 2 * kTextButtonWidth - 6 - kSizeLabelGap;
  for (const TPanelSlot& s : slots_) {
    if (!s.shown || s.sizeForms.isEmpty()) continue;
    const int size = QFontMetrics(s.lblSize->font()).horizontalAdvance(s.sizeForms.first());
    if (s.lblType->width() + size > room) return true;
  }
  return false;
}

void TfrmPikra::SetButtonForm(bool icons) {
  // Hidden panels are changed too, so one shown later already has the right buttons. As an icon
  // the button keeps its caption as a tooltip.
  for (TPanelSlot& s : slots_) {
    for (auto [button, caption, image] : {std::tuple{s.btnCopy, "コピー", imgCopy}, {s.btnSave, "保存", imgSave}}) {
      button->setText(icons ? QString() : U(caption));
      button->setIcon(icons ? MenuIcon(image) : QIcon());
      button->setToolTip(icons ? U(caption) : QString());
      button->setFixedSize(icons ? kIconButtonWidth : kTextButtonWidth, kButtonHeight);
    }
  }
}

void TfrmPikra::FormResize() {
  int first = FirstShown();
  if (first < 0) return;
  // The scroll position is read before anything is resized, because a smaller range can cut it
  // down; it is put back for each panel at the end of the loop.
  int h = slots_[first].sboxImg->horizontalScrollBar()->value();
  int v = slots_[first].sboxImg->verticalScrollBar()->value();
  int shown = ShownCount();
  // Decided before the metrics are built, since the button width and the height of the size line
  // both follow from it.
  sizeLines_ = NeedSizeLines();
  SetButtonForm(sizeLines_);
  const int buttonWidth = sizeLines_ ? kIconButtonWidth : kTextButtonWidth;
  TGridMetrics m{grid_->width(), grid_->height(), 0, 0, kButtonHeight, buttonWidth, buttonWidth,
                 sizeLines_ ? kSizeLineHeight : 0};
  int cell = 0;
  for (int i = 0; i < 8; ++i) {
    TPanelSlot& s = slots_[i];
    if (!s.shown) continue;
    // cell counts the shown panels only, so they close up without gaps: slots 0, 2 and 5 take
    // cells 0, 1 and 2.
    TCellLayout layout = CellLayout(m, shown, cell++);
    const TRect& r = layout.scrollBox;
    // Right and Bottom are used here as width and height, not as edges.
    s.sboxImg->setGeometry(r.Left, r.Top, r.Right, r.Bottom);
    SetPboxRect(i);
    s.lblType->move(r.Left, layout.labelsTop);
    // On its own line the size label starts at the left edge of the cell; otherwise it follows the
    // kind label.
    s.lblSize->move(sizeLines_ ? r.Left : r.Left + s.lblType->width(), layout.sizeTop);
    s.sizeRight = layout.sizeRight;
    s.btnCopy->move(layout.copyLeft, layout.buttonsTop);
    s.btnSave->move(layout.saveLeft, layout.buttonsTop);
    // Needs the label's new place and sizeRight, so it comes after both are set.
    FitSizeLabel(s);
    s.sboxImg->horizontalScrollBar()->setValue(h);
    s.sboxImg->verticalScrollBar()->setValue(v);
  }
}

// Takes the size text in several forms, the full one first and the shortest last. An index outside
// the eight slots makes at() throw; a negative one becomes a huge number in the cast and is caught
// as well.
void TfrmPikra::SetPanelTexts(int index, const QStringList& sizeForms, const QString& tip) {
  TPanelSlot& s = slots_.at(static_cast<size_t>(index));
  // Stored before the test below, as NeedSizeLines reads the first form of every shown panel.
  s.sizeForms = sizeForms;
  s.tip = tip;
  s.pboxkImg->setToolTip(tip);
  s.lblType->setToolTip(tip);
  // A label that no longer fits beside its buttons (or all that fit again) changes every panel.
  if (s.shown && NeedSizeLines() != sizeLines_)
    FormResize();
  else
    FitSizeLabel(s);
}

// Shows the first form that fits between the label's left edge and sizeRight. With forms 120, 80
// and 50 pixels wide and room for 90, the second is taken; with room for 40 none fits and the last
// is shown all the same. An empty list leaves the label as it was.
void TfrmPikra::FitSizeLabel(TPanelSlot& s) {
  const int room = s.sizeRight - s.lblSize->x();
  const QFontMetrics metrics(s.lblSize->font());
  if (s.sizeForms.isEmpty()) return;
  QString shown = s.sizeForms.last();
  for (const QString& form : s.sizeForms)
    if (metrics.horizontalAdvance(form) <= room) {
      shown = form;
      break;
    }
  s.lblSize->setText(shown);
  s.lblSize->adjustSize();
  const QString& whole = s.sizeForms.first();
  QString labelTip = s.tip;
  // When a shorter form is shown, the full text leads the tooltip, so no information is lost.
  if (shown != whole) labelTip = s.tip.isEmpty() ? whole : whole + QLatin1Char('\n') + s.tip;
  s.lblSize->setToolTip(labelTip);
}

// Sizes the paint box of one panel to the picture at the current zoom. An index outside 0 to 7
// throws EUserError.
void TfrmPikra::SetPboxRect(int iIndex) {
  if (iIndex < 0 || iIndex > 7) throw EUserError("TfrmPikra.SetPboxRect: Invalid iIndex");
  TPanelSlot& s = slots_[iIndex];
  const TrecPicture* trimmed = model_ ? model_->Trimmed() : nullptr;
  if (!trimmed || RecPictureIsEmpty(*trimmed)) {
    // Without a picture the box nearly fills its scroll box, 4 pixels less each way, and PaintSlot
    // paints it grey. The lower limit of 1 keeps the size positive for a tiny panel.
    s.pboxkImg->resize(std::max(s.sboxImg->width() - 4, 1), std::max(s.sboxImg->height() - 4, 1));
    return;
  }
  QSize client = s.sboxImg->viewport()->size();
  TRect b = PictureAreaBounds(RecPictureWidth(*trimmed), RecPictureHeight(*trimmed), zoom_, client.width(),
                              client.height());
  // Updates are held back while the area changes size, so the intermediate states are not drawn;
  // one update follows.
  s.sboxImg->setUpdatesEnabled(false);
  s.pboxkImg->resize(std::max(b.Right, 1), std::max(b.Bottom, 1));
  s.sboxImg->setUpdatesEnabled(true);
  s.sboxImg->update();
  s.pboxkImg->setEnabled(true);
  UpdateScrollSteps();
}

void TfrmPikra::UpdateScrollSteps() {
  for (TPanelSlot& s : slots_) {
    if (!s.shown) continue;
    QSize client = s.sboxImg->viewport()->size();
    s.sboxImg->horizontalScrollBar()->setSingleStep(ScrollStepFor(client.width()));
    s.sboxImg->verticalScrollBar()->setSingleStep(ScrollStepFor(client.height()));
  }
}

void TfrmPikra::SetZoom(int z) {
  // The same zoom keeps the scroll position and skips the resizing.
  if (z == zoom_) {
    UpdateScrollSteps();
    return;
  }
  zoom_ = z;
  // Done before the test for a shown panel, so that the combo box follows the zoom even when there
  // is nothing to scroll.
  SyncZoomCombo();
  int first = FirstShown();
  if (first < 0) return;
  TScrollBoxVex* box = slots_[first].sboxImg;
  QSize client = box->viewport()->size();
  // Gives the centre of the view as a fraction of the whole range, which is the bar's maximum plus
  // its page step. With maximum 600, page 400, value 100 and 400 pixels visible this is (100 +
  // 200) / 1000 = 0.3. A result of 0 means that everything was visible and there is no position to
  // keep.
  auto relativeCentre = [](QScrollBar* bar, int visible, int half) {
    int range = bar->maximum() + bar->pageStep();
    return range > visible ? (bar->value() + half) / double(range) : 0.0;
  };
  // Measured before the loop resizes the paint boxes, because that changes the bars' ranges and
  // possibly their values.
  double rx = relativeCentre(box->horizontalScrollBar(), client.width(), client.width() / 2);
  double ry = relativeCentre(box->verticalScrollBar(), client.height(), (client.height() - 4) / 2);
  // Hidden panels are resized as well, so their areas already match the zoom when they are shown.
  for (int i = 0; i < 8; ++i) {
    SetPboxRect(i);
    slots_[i].pboxkImg->update();
  }
  QScrollBar* hb = box->horizontalScrollBar();
  QScrollBar* vb = box->verticalScrollBar();
  // Only the first shown panel is moved here; the others follow through sboxHScroll and
  // sboxVScroll.
  if (rx != 0) hb->setValue(RecentredPosition(rx, hb->maximum() + hb->pageStep(), client.width()));
  if (ry != 0) vb->setValue(RecentredPosition(ry, vb->maximum() + vb->pageStep(), client.height()));
  UpdateScrollSteps();
}

// When the change came from the combo box, cmbZoomChange holds the guard and the box already shows
// the right item. A zoom that is not in the list is not found, which gives index -1 and clears the
// selection.
void TfrmPikra::SyncZoomCombo() {
  if (zoomGuard_ > 0) return;
  ++zoomGuard_;
  cmbZoom_->setCurrentIndex(cmbZoom_->findText(QStringLiteral("%1%").arg(zoom_)));
  --zoomGuard_;
}

void TfrmPikra::cmbZoomChange(int index) {
  if (zoomGuard_ > 0 || index < 0) return;
  // Held during SetZoom so that its call of SyncZoomCombo leaves the combo box alone.
  ++zoomGuard_;
  SetZoom(ZoomForItem(index));
  --zoomGuard_;
}

void TfrmPikra::mitemZoomInClick() {
  // The signal goes out even at the largest zoom, when the value then stays as it is. SetZoom has
  // no limit of its own, so the test here is needed.
  emit ZoomCommand();
  if (zoom_ < kZoomMax) SetZoom(zoom_ * 2);
}

void TfrmPikra::mitemZoomOutClick() {
  emit ZoomCommand();
  if (zoom_ > kZoomMin) SetZoom(zoom_ / 2);
}

// Handles the wheel only with Ctrl alone and no mouse button down, and moves one item of the zoom
// list per event, however large the turn. True means the event is used up. That also holds at
// either end of the list, where the picture would otherwise start to scroll.
bool TfrmPikra::FormMouseWheel(QWheelEvent* event) {
  if (event->modifiers() != Qt::ControlModifier || event->buttons() != Qt::NoButton) return false;
  int index = cmbZoom_->currentIndex();
  int delta = event->angleDelta().y();
  if (delta > 0 && index < cmbZoom_->count() - 1) ++index;
  else if (delta < 0 && index > 0) --index;
  else return true;
  cmbZoom_->setCurrentIndex(index);
  // Called by hand because setCurrentIndex does not send activated.
  cmbZoomChange(index);
  return true;
}

// Copies the position to the other panels, including hidden ones. Setting a bar to the value it
// already has changes nothing, so the handlers do not call each other for ever.
void TfrmPikra::sboxHScroll(TScrollBoxVex* sender) {
  int value = sender->horizontalScrollBar()->value();
  for (TPanelSlot& s : slots_)
    if (s.sboxImg != sender) s.sboxImg->horizontalScrollBar()->setValue(value);
}

void TfrmPikra::sboxVScroll(TScrollBoxVex* sender) {
  int value = sender->verticalScrollBar()->value();
  for (TPanelSlot& s : slots_)
    if (s.sboxImg != sender) s.sboxImg->verticalScrollBar()->setValue(value);
}

void TfrmPikra::PictureMouseDown(TPaintBoxVex* box, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // Global coordinates are used because the paint box itself moves under the pointer while it
  // scrolls; positions relative to it would shift with every step.
  dragLast_ = event->globalPosition().toPoint();
  box->setCursor(ClosedHandCursor());
}

void TfrmPikra::PictureMouseMove(TPaintBoxVex* box, QMouseEvent* event) {
  if (!dragging_) return;
  QPoint p = event->globalPosition().toPoint();
  // The paint box sits in the viewport, and the viewport in the scroll area, hence two steps up.
  auto* sender = qobject_cast<QScrollArea*>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr);
  if (!sender) return;
  // The picture follows the hand, so a move to the right lowers the value: from x 300 to 310 a bar
  // at 50 goes to 40. Both targets are computed before the loop, since setting one panel's bars
  // can already move those of the others.
  int hx = sender->horizontalScrollBar()->value() + dragLast_.x() - p.x();
  int vy = sender->verticalScrollBar()->value() + dragLast_.y() - p.y();
  for (TPanelSlot& s : slots_) {
    if (!s.shown) continue;
    s.sboxImg->horizontalScrollBar()->setValue(hx);
    s.sboxImg->verticalScrollBar()->setValue(vy);
    // Repaints at once instead of queuing an update, so the panels move together during the drag.
    s.pboxkImg->repaint();
  }
  // Each move is measured from the one before it, not from where the button went down.
  dragLast_ = p;
}

void TfrmPikra::PictureMouseUp(TPaintBoxVex* box, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  box->setCursor(OpenHandCursor());
}

void TfrmPikra::PaintSlot(TPaintBoxVex* box, QPainter& painter) {
  int tag = box->property("tag").toInt();
  // Tag 0 belongs to a panel without a variant. Such a tag, or one past the last slot, must not
  // reach PaintSource.
  if (tag < 1 || tag >= kVariantSlots) {
    painter.fillRect(box->rect(), kPanelGrey);
    return;
  }
  // The part of the area visible inside the scroll box's viewport, in area coordinates: nothing of
  // it is seen when it is empty.
  QWidget* viewport = box->parentWidget();
  QRect visible = box->rect().intersected(QRect(box->mapFrom(viewport, QPoint(0, 0)), viewport->size()));
  if (visible.isEmpty()) return;
  // QRect's right and bottom name the last pixel inside, while the mapping takes edges one past
  // it: left 0 and width 100 give right() 99, so 100 is passed.
  const TPaintMapping map =
      MapVisiblePart({visible.left(), visible.top(), visible.right() + 1, visible.bottom() + 1}, zoom_);
  // The variant's picture, or for a lossy variant the part of it the engine decoded.
  const TrecPicture* trimmed = model_ ? model_->Trimmed() : nullptr;
  const TrecPicture* variant = trimmed ? model_->PaintSource(tag, map.src) : nullptr;
  // A variant can be absent or have no pixels yet; the panel is then plain grey.
  if (!variant || !variant->pBits) {
    painter.fillRect(box->rect(), kPanelGrey);
    return;
  }
  TQPainterDC dc(painter);
  const TRect& d = map.dst;
  const TRect& s = map.src;
  // map.src counts from the corner of the trimmed picture, so its origin is added to find the
  // pixels: with origin X 10 and s.Left 30 reading starts at column 40. Width and height are
  // differences and need no origin.
  RecPictureStretchBlt(*variant, dc, d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top, trimmed->ptOrigin.X + s.Left,
                       trimmed->ptOrigin.Y + s.Top, s.Right - s.Left, s.Bottom - s.Top, SRCCOPY, nullptr);
}

void TfrmPikra::RepaintPictures() {
  // update only queues a repaint, so several calls in a row can end in one painting.
  for (TPanelSlot& s : slots_)
    if (s.shown) s.pboxkImg->update();
}

// Disables the containers, not the single actions and buttons. Whatever was disabled on its own is
// therefore still disabled when the containers are enabled again.
void TfrmPikra::SetCommandsEnabled(bool enabled) {
  menuBar()->setEnabled(enabled);
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setEnabled(enabled);
  centralWidget()->setEnabled(enabled);
}

void TfrmPikra::closeEvent(QCloseEvent* event) {
  // Without a handler the window closes freely; a handler that returns false keeps it open.
  if (OnCloseQuery && !OnCloseQuery()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool TfrmPikra::eventFilter(QObject* watched, QEvent* event) {
  // The layout is done in passing and the event goes on to the base class. A wheel event stops
  // here only if FormMouseWheel used it, so plain scrolling still works.
  if (watched == grid_ && event->type() == QEvent::Resize) FormResize();
  if (event->type() == QEvent::Wheel && FormMouseWheel(static_cast<QWheelEvent*>(event))) return true;
  return QMainWindow::eventFilter(watched, event);
}
