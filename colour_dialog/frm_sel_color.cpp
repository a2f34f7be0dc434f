/*
 * Turns mouse, keyboard, clipboard and screen input into changes of one TColourPicker, picker_,
 * and draws its pictures from that state. Field, bar, block, dropper and paste handlers alter the
 * picker and then reach ShowColour, which rewrites the channel fields and schedules repaints.
 * Painting and hit testing share the same grid and scaling arithmetic, so a change on one side
 * needs the matching change on the other. The updating_ counter keeps values written by the
 * program from coming back as typed input. The controls must exist before a repainting signal can
 * fire, because RepaintPictures uses its boxes without checking them.
 */
#include "colour_dialog/frm_sel_color.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/app_property.h"
#include "controls/frame3d.h"
#include "controls/hand_cursors.h"
#include "controls/qpainter_dc.h"
#include "transfer/clip_detector.h"
#include "transfer/color_data.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Indexed by channel number, so the order has to match the channel constants, with red, green and
// blue first.
constexpr const char* kChannelCaptions[6] = {"  赤：", "  緑：", "  青：", "色相：", "彩度：", "明度："};
// These follow the order of the addTab calls in CreateControls; DisplayKind compares them with the
// current tab index.
constexpr int kFullPage = 0, kPalettePage = 1, kWebPage = 2;

QColor ToQ(TColorRef c) { return TQPainterDC::ToQColor(c); }
// TColorRef keeps red in the lowest byte while QRgb keeps it above green and blue, so the bytes
// are picked out singly: 0x0000FF becomes pure red, not blue.
QRgb ToRgb(TColorRef c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A sunken two-pixel frame around the inner rectangle (right and bottom exclusive).
void Sunken(QPainter& painter, const QRect& r) {
  TQPainterDC dc(painter);
  // QRect::right() and bottom() name the last pixel inside, hence the + 1: a box 260 wide has
  // right() 259 and passes 260.
  DrawFrame3D(dc, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, false, -1);
}

// The rectangle of block (j, i) of a C × R grid over a W × H box.
QRect BlockRect(int W, int H, TGridSize g, int j, int i) {
  // Both corners are inclusive, and the insets leave two pixels on each side of the cell for the
  // Sunken frame. With 10 columns over 260 pixels, cell 0 covers x 0 to 25 and its block 2 to 23.
  // Multiplying before dividing spreads any remainder over the cells instead of leaving a strip at
  // the edge.
  return QRect(QPoint(W * j / g.columns + 2, H * i / g.rows + 2), QPoint(W * (j + 1) / g.columns - 3, H * (i + 1) / g.rows - 3));
}

// The screen's pixel under the pointer, or nothing where the platform refuses to read the screen.
std::optional<TColorRef> ScreenPixel(QPoint global) {
  QScreen* screen = QGuiApplication::screenAt(global);
  if (!screen) return std::nullopt;
  // grabWindow with window 0 counts from the corner of its own screen, so on a screen starting at
  // x = 1920 a global x of 2000 becomes 80.
  const QPoint local = global - screen->geometry().topLeft();
  const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
  if (pixel.isNull()) return std::nullopt;
  // On a scaled display the grab may hold more than one device pixel; the top left one stands for
  // the point.
  const QRgb c = pixel.pixel(0, 0);
  return TColorRef(qRed(c)) | TColorRef(qGreen(c)) << 8 | TColorRef(qBlue(c)) << 16;
}

}  // namespace

TfrmSelColor::TfrmSelColor(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(U("色の選択"));
  CreateControls();
  // A prefix test, so variants such as wayland-egl count as well. CreateControls has to run first,
  // since the next line already uses pboxSpoit.
  dropperAvailable_ = !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
  pboxSpoit->setEnabled(dropperAvailable_);
  clip_ = std::make_unique<TQxClipDetector>();
  clip_->IgnoreFirst = false;
  // The paste button starts disabled and is switched only here, each time the detector reports a
  // clipboard change.
  clip_->SetOnClipChange([this](TQxClipDetector*) { sbtnColorPaste->setEnabled(ClipboardHasColor()); });
}

// Defined here rather than in the header because unique_ptr needs the complete TQxClipDetector to
// delete it, and the header only declares that class.
TfrmSelColor::~TfrmSelColor() = default;

// The page is built without a parent; addTab in CreateControls hands it to the tab widget, which
// then owns it.
QWidget* TfrmSelColor::CreateFullPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  pboxPalette = new TPaintBoxVex(page);
  pboxPalette->setFixedSize(260, 260);
  pboxVBar = new TPaintBoxVex(page);
  pboxVBar->setFixedSize(41, 260);
  cboxBlock = new QCheckBox(U("ブロック表示"), page);
  layout->addWidget(pboxPalette, 0, 0);
  layout->addWidget(pboxVBar, 0, 1);
  layout->addWidget(cboxBlock, 1, 0, 1, 2);
  pboxPalette->OnPaint = [this](TPaintBoxVex* b, QPainter& p) { PaintField(b, p); };
  pboxVBar->OnPaint = [this](TPaintBoxVex*, QPainter& p) { PaintBar(p); };
  connect(cboxBlock, &QCheckBox::toggled, this, [this] { RepaintPictures(); });
  return page;
}

void TfrmSelColor::CreateControls() {
  PageControl = new QTabWidget(this);
  PageControl->setMinimumSize(314, 310);
  PageControl->addTab(CreateFullPage(), U("フルカラー"));
  // Created without a parent; adding each box to its page's layout below gives it one.
  pboxPal = new TPaintBoxVex;
  pboxWeb = new TPaintBoxVex;
  for (auto [box, caption] : {std::pair{pboxPal, "パレット"}, std::pair{pboxWeb, "Web"}}) {
    box->setFixedSize(297, 253);
    box->OnPaint = [this](TPaintBoxVex* b, QPainter& p) { PaintField(b, p); };
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(box);
    l->addStretch();
    PageControl->addTab(page, U(caption));
  }
  // Connected only after the tabs are in place: adding the first tab already emits currentChanged,
  // and RepaintPictures would then call update() on pboxColor while it is still null.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { RepaintPictures(); });
  for (TPaintBoxVex* box : {pboxPalette, pboxPal, pboxWeb}) {
    // Press and move share one handler, told apart by the last argument; a double click is
    // recognised there by its event type.
    connect(box, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex* b, QMouseEvent* e) { FieldMouse(b, e, true); });
    connect(box, &TPaintBoxVex::MouseMove, this, [this](TPaintBoxVex* b, QMouseEvent* e) { FieldMouse(b, e, false); });
    connect(box, &TPaintBoxVex::MouseUp, this, [this] { fieldDrag_ = false; });
    connect(box, &TPaintBoxVex::OnMouseLeave, this, [this] { HideHint(); });
  }
  connect(pboxVBar, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex*, QMouseEvent* e) { BarMouse(e, true); });
  connect(pboxVBar, &TPaintBoxVex::MouseMove, this, [this](TPaintBoxVex*, QMouseEvent* e) { BarMouse(e, false); });
  connect(pboxVBar, &TPaintBoxVex::MouseUp, this, [this] { barDrag_ = false; });
  connect(pboxVBar, &TPaintBoxVex::OnMouseLeave, this, [this] { HideHint(); });

  auto* fields = new QGridLayout;
  for (int c = 0; c < 6; ++c) {
    rbtnChannel[c] = new QRadioButton(U(kChannelCaptions[c]), this);
    TEditTrackBarVex* field = edtChannel[c] = new TEditTrackBarVex(this);
    const int max = ChannelInfo(c).shownMax;
    field->SetMax(max);
    field->SetMin(0);
    field->SetTrackBarMax(max);
    field->SetTrackBarMin(0);
    // Hue is an angle, so stepping past either end goes round; the other channels stop at their
    // limits.
    field->SetWrap(c == chHue);
    field->SetMaxLength(3);
    field->SetPrecision(1);
    field->SetLineSize(1);
    field->SetPageSize(5);
    field->SetButtons(etbvbUpDown | etbvbTrackBar);
    field->setProperty("tag", c);
    field->setFixedWidth(72);
    fields->addWidget(rbtnChannel[c], c, 0);
    fields->addWidget(field, c, 1);
    connect(rbtnChannel[c], &QRadioButton::clicked, this, [this, c] { ChannelClick(c); });
    // Assigned after the limits are set, so that setting them cannot call FieldChanged while later
    // fields and labels are still missing.
    field->OnChange = [this, c](TCustomEditVex&) { FieldChanged(c); };
  }
  for (int c = 0; c < 3; ++c) {
    lblRgb[c] = new QLabel(QStringLiteral("($00)"), this);
    fields->addWidget(lblRgb[c], c, 2);
  }
  // setChecked does not emit clicked, so ChannelClick does not run here; showEvent passes the
  // checked channel to the picker.
  rbtnChannel[chRed]->setChecked(true);
  cboxHex = new QCheckBox(U("16進数"), this);
  connect(cboxHex, &QCheckBox::toggled, this, [this] { HexClick(); });
  cboxPreview = new QCheckBox(U("即テスト"), this);
  cboxPreview->hide();

  pboxColor = new TPaintBoxVex(this);
  pboxColor->setFixedSize(49, 81);
  pboxColor->OnPaint = [this](TPaintBoxVex*, QPainter& p) { PaintSwatch(p); };
  connect(pboxColor, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex*, QMouseEvent* e) {
    // The lower half is the old colour, and pressing it goes back to that colour. With a height of
    // 81 the split is at y = 40, the row where PaintSwatch starts the old colour.
    if (e->position().y() >= pboxColor->height() / 2) {
      SetColour(picker_.OldColour(), false);
    }
  });
  auto* swatchLabels = new QVBoxLayout;
  swatchLabels->addWidget(new QLabel(U("新"), this));
  swatchLabels->addStretch();
  swatchLabels->addWidget(new QLabel(U("旧"), this));
  pboxSpoit = new TPaintBoxVex(this);
  pboxSpoit->setFixedSize(24, 24);
  pboxSpoit->setToolTip(U("スポイト"));
  pboxSpoit->OnPaint = [this](TPaintBoxVex*, QPainter& p) { PaintSpoit(p); };
  connect(pboxSpoit, &TPaintBoxVex::MouseDown, this, [this](TPaintBoxVex*, QMouseEvent* e) { SpoitMouse(e, 0); });
  connect(pboxSpoit, &TPaintBoxVex::MouseMove, this, [this](TPaintBoxVex*, QMouseEvent* e) { SpoitMouse(e, 1); });
  connect(pboxSpoit, &TPaintBoxVex::MouseUp, this, [this](TPaintBoxVex*, QMouseEvent* e) { SpoitMouse(e, 2); });
  sbtnColorCopy = new QToolButton(this);
  sbtnColorCopy->setText(U("コピー"));
  sbtnColorCopy->setToolTip(U("選択色をクリップボードにコピー"));
  connect(sbtnColorCopy, &QToolButton::clicked, this, [this] { PutColorOnClipboard(picker_.Colour()); });
  sbtnColorPaste = new QToolButton(this);
  sbtnColorPaste->setText(U("貼付け"));
  sbtnColorPaste->setToolTip(U("色をクリップボードから貼付け"));
  sbtnColorPaste->setEnabled(false);
  connect(sbtnColorPaste, &QToolButton::clicked, this, [this] {
    // A negative result means no colour. It is tested again here because the clipboard can change
    // between enabling the button and the click; the 64-bit type leaves room for the negative
    // value beside every TColorRef.
    const int64_t colour = ClipboardColor();
    if (colour >= 0) SetColour(TColorRef(colour), false);
  });

  btnOK = new QPushButton(U("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(U("キャンセル"), this);
  btnHelp = new QPushButton(U("ヘルプ(&H)"), this);
  // Stays disabled until SetHelpContextOf supplies a context other than 0.
  btnHelp->setEnabled(false);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (TAppProperty* app = TAppProperty::Current()) app->RequestHelp(HelpContextOf(this));
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* swatchRow = new QHBoxLayout;
  swatchRow->addLayout(swatchLabels);
  swatchRow->addWidget(pboxColor);
  auto* tools = new QVBoxLayout;
  tools->addWidget(pboxSpoit);
  tools->addWidget(sbtnColorCopy);
  tools->addWidget(sbtnColorPaste);
  tools->addStretch();
  swatchRow->addLayout(tools);
  swatchRow->addStretch();
  auto* right = new QVBoxLayout;
  right->addLayout(fields);
  right->addWidget(cboxHex);
  right->addLayout(swatchRow);
  right->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(PageControl, 0, Qt::AlignTop);
  layout->addLayout(right);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The ToolTip flag makes the label a window of its own that can reach beyond the dialog, while
  // the dialog still owns and deletes it.
  hint_ = new QLabel(this, Qt::ToolTip);
  hint_->setMargin(2);
  hint_->setTextFormat(Qt::PlainText);
  hint_->setAutoFillBackground(true);
}

void TfrmSelColor::SetHelpContextOf(int context) {
  SetHelpContext(this, context);
  btnHelp->setEnabled(context != 0);
}

// Start comes first, then SetColour brings fields and pictures into line with the picker.
void TfrmSelColor::SetStartColour(TColorRef colour) {
  picker_.Start(colour);
  SetColour(colour, false);
}

// Brings the picker into step with the radio buttons each time the dialog is shown, then fills the
// fields. The buttons share one parent and are therefore exclusive, so at most one of them
// matches.
void TfrmSelColor::showEvent(QShowEvent* event) {
  TfrmOwnedFormVex::showEvent(event);
  for (int c = 0; c < 6; ++c)
    if (rbtnChannel[c]->isChecked()) picker_.Select(c);
  RefreshFields();
}

// Goes by the current tab, whereas BoxKind goes by the box that is being painted or clicked.
int TfrmSelColor::DisplayKind() const {
  const int page = PageControl->currentIndex();
  return page == kPalettePage ? kDisplayPalette : page == kWebPage ? kDisplayWeb : picker_.Selected();
}

void TfrmSelColor::SetColour(TColorRef colour, bool keepHsv) {
  picker_.SetColour(colour, keepHsv);
  ShowColour();
}

// SetPosition can trigger OnChange, and FieldChanged ignores it while updating_ is above zero. A
// counter instead of a flag lets guarded sections nest without the inner one lifting the guard
// early.
void TfrmSelColor::RefreshFields() {
  ++updating_;
  const bool hex = cboxHex->isChecked();
  for (int c = 0; c < 3; ++c) {
    const int v = picker_.Value(c);
    // The label shows the base the field does not use: a value of 10 reads ($0A) beside decimal
    // fields and (10) beside hexadecimal ones.
    lblRgb[c]->setText(hex ? QStringLiteral("(%1)").arg(v) : QStringLiteral("($%1)").arg(v, 2, 16, QChar(u'0')).toUpper());
  }
  // Red, green and blue are written every time; hue, saturation and brightness only when their
  // position differs, so an unchanged one is left alone.
  for (int c = 0; c < 6; ++c)
    if (c <= chBlue || edtChannel[c]->Position() != picker_.Shown(c)) edtChannel[c]->SetPosition(picker_.Shown(c));
  --updating_;
}

// Takes over what the user types. Text that is empty, as while a number is being replaced,
// unreadable in the current base or refused by Typed leaves the colour as it was.
void TfrmSelColor::FieldChanged(int channel) {
  const QString text = edtChannel[channel]->text().trimmed();
  if (updating_ || text.isEmpty()) return;
  bool ok = false;
  // Only the red, green and blue fields follow the hexadecimal box: 1F is then 31, but in decimal
  // mode it fails to parse and is dropped.
  const int value = text.toInt(&ok, channel <= chBlue && cboxHex->isChecked() ? 16 : 10);
  if (!ok || !picker_.Typed(channel, value)) return;
  ShowColour();
}

// Choosing a channel changes the axes of the field and the meaning of the bar but not the colour,
// so the fields need no refresh.
void TfrmSelColor::ChannelClick(int channel) {
  picker_.Select(channel);
  RepaintPictures();
}

// Switching the base may rewrite field text, so updating_ is raised to keep a half-converted value
// from being read as input. RefreshFields then writes the values and swaps the base of the labels.
void TfrmSelColor::HexClick() {
  const bool hex = cboxHex->isChecked();
  ++updating_;
  for (int c = 0; c <= chBlue; ++c) {
    edtChannel[c]->SetHex(hex);
    edtChannel[c]->SetPageSize(hex ? 8 : 5);
  }
  --updating_;
  RefreshFields();
}

void TfrmSelColor::ShowColour() {
  RefreshFields();
  RepaintPictures();
}

int TfrmSelColor::BoxKind(const TPaintBoxVex* box) const {
  return box == pboxPal ? kDisplayPalette : box == pboxWeb ? kDisplayWeb : picker_.Selected();
}

// update() only queues a paint event, so several calls during one drag step merge into a single
// repaint.
void TfrmSelColor::RepaintPictures() {
  for (TPaintBoxVex* box : {pboxPalette, pboxVBar, pboxPal, pboxWeb, pboxColor}) box->update();
}

void TfrmSelColor::PaintField(TPaintBoxVex* box, QPainter& painter) {
  const int kind = BoxKind(box);
  painter.fillRect(box->rect(), palette().window());
  // The palette and web pages are always grids; the full-colour box becomes one only while block
  // display is checked.
  if (box != pboxPalette || cboxBlock->isChecked()) {
    PaintGrid(box, painter, kind);
    return;
  }
  const int W = box->width(), H = box->height(), channel = picker_.Selected();
  const TChannelInfo& info = ChannelInfo(channel);
  const int hMax = ChannelInfo(info.horizontal).internalMax, vMax = ChannelInfo(info.vertical).internalMax;
  // Four pixels less than the box for the two-pixel frame on each side: 256 by 256 in the
  // 260-pixel box.
  QImage field(W - 4, H - 4, QImage::Format_RGB32);
  // The image sits at (2, 2), so the clip is shifted back by 2 into image coordinates. Pixels
  // outside the clip are never computed and stay undefined, which does no harm because the painter
  // does not draw them.
  const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect().translated(-2, -2)
                                           : field.rect();
  const QRect part = clip.intersected(field.rect());
  // The divisor is the last index, W - 5 = 255, not the width, so column 0 gives exactly 0 and
  // column 255 exactly the channel's maximum. FieldMouse inverts the same formula.
  for (int y = part.top(); y <= part.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(field.scanLine(y));
    for (int x = part.left(); x <= part.right(); ++x)
      row[x] = ToRgb(picker_.ColourWith(info.horizontal, x * hMax / (W - 5), info.vertical, y * vMax / (H - 5)));
  }
  painter.drawImage(QPoint(2, 2), field);
  Sunken(painter, QRect(0, 0, W, H));
  // The marker box starts at the unshifted position and is 4 wide, which centres it on the pixel:
  // a horizontal maximum gives mx = 255 and a centre of 257, the last column of the image drawn at
  // offset 2.
  const int mx = (W - 5) * picker_.Value(info.horizontal) / hMax, my = (H - 5) * picker_.Value(info.vertical) / vMax;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Qt::black);
  painter.drawEllipse(QRect(mx, my, 4, 4));
  // A white ring around the black one keeps the marker visible on both dark and light colours.
  painter.setPen(Qt::white);
  painter.drawEllipse(QRect(mx - 1, my - 1, 6, 6));
}

void TfrmSelColor::PaintGrid(TPaintBoxVex* box, QPainter& painter, int kind) {
  const int W = box->width(), H = box->height();
  const TGridSize g = BlockGridSize(kind);
  for (int i = 0; i < g.rows; ++i)
    for (int j = 0; j < g.columns; ++j) {
      const std::optional<TBlock> block = GridBlock(picker_, kind, j, i);
      // A cell without a block keeps the background that PaintField filled in.
      if (!block) continue;
      const QRect r = BlockRect(W, H, g, j, i);
      painter.fillRect(r, ToQ(block->colour));
      // Growing the block by 2 gives back the full cell, whose edge the frame occupies.
      Sunken(painter, r.adjusted(-2, -2, 2, 2));
    }
}

void TfrmSelColor::PaintBar(QPainter& painter) {
  const int W = pboxVBar->width(), H = pboxVBar->height(), channel = picker_.Selected();
  const int max = ChannelInfo(channel).internalMax;
  painter.fillRect(pboxVBar->rect(), palette().button());
  if (cboxBlock->isChecked()) {
    const int n = ChannelInfo(channel).barBlocks;
    for (int k = 0; k < n; ++k) {
      // The same insets as BlockRect, with 8 more pixels left free at each side. With 7 blocks in
      // 260 pixels, block 0 runs from y 2 to 34 and block 1 from 39 to 71.
      const QRect r(QPoint(10, k * H / n + 2), QPoint(W - 11, (k + 1) * H / n - 3));
      painter.fillRect(r, ToQ(BarBlock(picker_, k).colour));
      Sunken(painter, r.adjusted(-2, -2, 2, 2));
    }
    return;
  }
  QImage bar(W - 20, H - 4, QImage::Format_RGB32);
  for (int y = 0; y < bar.height(); ++y) {
    const int k = bar.height() - 1 - y;  // counted from the bottom
    // The top row has k = 255 and so shows the maximum, the bottom row 0. The 64-bit product rules
    // out overflow for large channel ranges.
    const QRgb c = ToRgb(picker_.ColourWith(channel, int(int64_t(max) * k / (H - 5))));
    std::fill_n(reinterpret_cast<QRgb*>(bar.scanLine(y)), bar.width(), c);
  }
  painter.drawImage(QPoint(10, 2), bar);
  Sunken(painter, QRect(QPoint(8, 0), QPoint(W - 9, H - 1)));
  // The pointer height falls as the value rises: in a bar 260 high, 0 gives y = 258 and the
  // maximum gives y = 2.
  const int y = H - 2 - int(int64_t(picker_.Value(channel)) * (H - 4) / max);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(QPolygon({QPoint(7, y), QPoint(0, y + 3), QPoint(0, y - 3)}));
  painter.drawPolygon(QPolygon({QPoint(W - 8, y), QPoint(W - 1, y + 3), QPoint(W - 1, y - 3)}));
}

void TfrmSelColor::PaintSwatch(QPainter& painter) {
  const int W = pboxColor->width(), H = pboxColor->height();
  Sunken(painter, pboxColor->rect());
  painter.fillRect(QRect(QPoint(2, 2), QPoint(W - 3, H / 2 - 1)), ToQ(picker_.Colour()));
  painter.fillRect(QRect(QPoint(2, H / 2), QPoint(W - 3, H - 3)), ToQ(picker_.OldColour()));
}

void TfrmSelColor::PaintSpoit(QPainter& painter) {
  TQPainterDC dc(painter);
  const QRect r = pboxSpoit->rect();
  painter.fillRect(r, palette().button());
  // The third argument is the opposite of the dropper state: the button looks raised at rest and,
  // as in Sunken, pressed in while sampling.
  DrawFrame3D(dc, {0, 0, r.width(), r.height()}, !dropperActive_, -1);
  painter.drawPixmap(QRect(2, 2, r.width() - 4, r.height() - 4), DropperCursor().pixmap());
}

void TfrmSelColor::FieldMouse(TPaintBoxVex* box, QMouseEvent* event, bool press) {
  const QPoint at = event->position().toPoint();
  // The hint is rebuilt only when the pointer enters another box or leaves the area of the block
  // last shown, not on every move inside it.
  if (hintBox_ != box || !hintArea_.contains(at)) ShowBlockHint(box, at);
  const bool continuous = box == pboxPalette && !cboxBlock->isChecked();
  if (!continuous) {
    // Blocks react to the press alone; dragging across them changes only the hint.
    if (press && event->button() == Qt::LeftButton) BlockClick(box, at, event->type() == QEvent::MouseButtonDblClick);
    return;
  }
  if (press && event->button() == Qt::LeftButton) fieldDrag_ = true;
  if (!fieldDrag_) return;
  const int W = box->width(), H = box->height();
  const TChannelInfo& info = ChannelInfo(picker_.Selected());
  // A drag goes on outside the box, so the position is clamped to the image: x = 300 in a
  // 260-pixel box becomes 255 and picks the maximum, x = 1 becomes 0.
  const int x = std::clamp(at.x() - 2, 0, W - 5), y = std::clamp(at.y() - 2, 0, H - 5);
  picker_.SetChannels(info.horizontal, x * ChannelInfo(info.horizontal).internalMax / (W - 5), info.vertical,
                      y * ChannelInfo(info.vertical).internalMax / (H - 5));
  ShowColour();
}

void TfrmSelColor::BarMouse(QMouseEvent* event, bool press) {
  const QPoint at = event->position().toPoint();
  if (hintBox_ != pboxVBar || !hintArea_.contains(at)) ShowBlockHint(pboxVBar, at);
  const int H = pboxVBar->height(), channel = picker_.Selected();
  if (cboxBlock->isChecked()) {
    if (!press || event->button() != Qt::LeftButton) return;
    // Inverts the block edges of PaintBar: y = 130 of 260 with 7 blocks gives k = 3.
    const int n = ChannelInfo(channel).barBlocks, k = at.y() * n / H;
    if (k < 0 || k >= n) return;
    const TBlock block = BarBlock(picker_, k);
    if (block.hsv) {
      // The block's own component goes straight to the selected channel instead of passing through
      // RGB, where rounding could shift it. The last arm takes V for any channel other than hue
      // and saturation, so hsv may be present only for bars of those two and brightness.
      picker_.SetChannel(channel, channel == chHue ? block.hsv->H : channel == chSat ? block.hsv->S : block.hsv->V);
      ShowColour();
    } else {
      SetColour(block.colour, false);
    }
    // The block is chosen before the dialog closes, so Colour() already returns it. Going through
    // the button runs the same path as a click on OK.
    if (event->type() == QEvent::MouseButtonDblClick) btnOK->click();
    return;
  }
  if (press && event->button() == Qt::LeftButton) barDrag_ = true;
  if (!barDrag_) return;
  // Mirrors the bar's drawing: y = 2 gives 255 and so the maximum, y = 257 gives 0, and positions
  // beyond either end are held at it.
  const int value = std::min(H - 5, std::max(0, H - 5 - at.y() + 2)) * ChannelInfo(channel).internalMax / (H - 5);
  picker_.SetChannel(channel, value);
  ShowColour();
}

void TfrmSelColor::BlockClick(TPaintBoxVex* box, QPoint at, bool twice) {
  const int kind = BoxKind(box);
  const TGridSize g = BlockGridSize(kind);
  // The same cell formula as in HintAt, so a click picks the block whose hint is showing: x = 130
  // of 260 with 10 columns is column 5.
  const std::optional<TBlock> block = GridBlock(picker_, kind, at.x() * g.columns / box->width(), at.y() * g.rows / box->height());
  // An empty cell does nothing, and a double click on it does not close the dialog either.
  if (!block) return;
  if (block->hsv) {
    // HSV blocks set all three components directly, which keeps a hue or saturation that could not
    // be recovered from RGB, such as the hue of a grey.
    picker_.SetChannels(chHue, block->hsv->H, chSat, block->hsv->S);
    picker_.SetChannel(chBri, block->hsv->V);
    ShowColour();
  } else {
    SetColour(block->colour, false);
  }
  if (twice) btnOK->click();
}

// Phase 0 is press, 1 is move and 2 is release. Qt keeps sending moves to the pressed widget even
// outside the window, which is what lets the dropper sample anywhere on the screen.
void TfrmSelColor::SpoitMouse(QMouseEvent* event, int phase) {
  if (!dropperAvailable_) return;
  if (phase == 0 && event->button() == Qt::LeftButton) {
    dropperActive_ = true;
    pboxSpoit->setCursor(DropperCursor());
    pboxSpoit->update();
    return;
  }
  if (!dropperActive_) return;
  if (phase == 1) {
    // Sampling happens on moves only, so a press and release without movement changes nothing.
    // Where no pixel can be read, the last colour stays.
    if (std::optional<TColorRef> colour = ScreenPixel(event->globalPosition().toPoint())) SetColour(*colour, false);
    return;
  }
  // Reached on release, and also when another button is pressed during sampling; either one ends
  // it.
  dropperActive_ = false;
  pboxSpoit->unsetCursor();
  pboxSpoit->update();
  RepaintPictures();
}

// Works out the hint without showing it. An empty text means none: the continuous field and bar
// have no blocks, and some grid cells are empty.
TfrmSelColor::THint TfrmSelColor::HintAt(TPaintBoxVex* box, QPoint at) const {
  THint hint;
  const int W = box->width(), H = box->height();
  if (box == pboxVBar) {
    if (!cboxBlock->isChecked()) return hint;
    const int n = ChannelInfo(picker_.Selected()).barBlocks, k = at.y() * n / H;
    if (k < 0 || k >= n) return hint;
    hint.text = QString::fromStdString(BarHint(picker_, k));
    hint.background = BarBlock(picker_, k).colour;
    hint.area = QRect(QPoint(9, k * H / n + 1), QPoint(W - 10, (k + 1) * H / n - 2));
    return hint;
  }
  if (box == pboxPalette && !cboxBlock->isChecked()) return hint;
  const int kind = BoxKind(box);
  const TGridSize g = BlockGridSize(kind);
  const int j = at.x() * g.columns / W, i = at.y() * g.rows / H;
  const std::optional<TBlock> block = GridBlock(picker_, kind, j, i);
  if (!block) return hint;
  hint.text = QString::fromStdString(GridHint(picker_, kind, j, i));
  hint.background = block->colour;
  // With 10 columns over 260 pixels the first area spans x 1 to 24, so the outermost pixel of each
  // cell lies outside and a move there looks the hint up again.
  hint.area = BlockRect(W, H, g, j, i).adjusted(-1, -1, 1, 1);
  return hint;
}

void TfrmSelColor::ShowBlockHint(TPaintBoxVex* box, const QPoint& at) {
  const THint hint = HintAt(box, at);
  if (hint.text.isEmpty()) {
    HideHint();
    return;
  }
  QPalette pal = hint_->palette();
  // Both pairs of roles are set because a tool tip window may be drawn with either one, depending
  // on the style.
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::ToolTipBase})
    pal.setColor(role, ToQ(hint.background));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ToolTipText})
    pal.setColor(role, ToQ(HintTextColour(hint.background)));
  hint_->setPalette(pal);
  hint_->setText(hint.text);
  hint_->adjustSize();
  // Placed 20 pixels below the pointer so that the hint does not cover the block or take the mouse
  // from it.
  hint_->move(box->mapToGlobal(at + QPoint(0, 20)));
  hint_->show();
  hintBox_ = box;
  hintArea_ = hint.area;
}

void TfrmSelColor::HideHint() {
  hint_->hide();
  // Forgetting the box makes the next move look the hint up again, even inside the old hintArea_.
  hintBox_ = nullptr;
}
