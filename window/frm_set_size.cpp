/*
 * Edits one width and height, held as whole numbers in the current unit: hundredths of a percent
 * for unit 0, pixels for unit 1. The edits, combos and labels are views of those fields, and the
 * setting handed out is built from the fields alone. A change in an edit is scaled, rounded and
 * clamped into its field, may pull the other extent along through the aspect lock, and then
 * refreshes the labels that show the size in the other unit. A shared counter, raised for a scope,
 * keeps positions set by code from being handled as typing. Setup has to run before each showing,
 * since it supplies the base size that pixels, percentages and ratios refer to.
 */
#include "window/frm_set_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "window/help_contexts.h"
#include "engine/settings_layout.h"
#include "controls/app_property.h"
#include "controls/edit_track_bar_vex.h"
#include "controls/restore_pos.h"
#include "controls/window_services.h"
#include "support/numeric_text.h"
#include "platform/user_error.h"

namespace {

constexpr int kFontPixels = 12;
constexpr int kEditMaxLength = 4;

// What the edits allow in each unit (the pixel track bar's end follows the picture).
struct TUnitEdit {
  double trackBarMax, max, precision, scale;  // scale: setting units per edit unit
  const char* unitText;
};
// The rows are indexed by SizeUnit, which is also the index in cmbTanni, so the order here and in
// that combo must agree. With the percent scale of 100, an edit value of 12.5 is stored as 1250.
constexpr TUnitEdit kUnitEdits[] = {
    {200, 1600, 0.01, 100, "%"},
    {0, 4096, 1, 1, "ピクセル"},
};

QLabel* Label(QWidget* parent, const char* text, QRect place, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(place);
  label->setAlignment(align);
  return label;
}

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items, QRect place) {
  auto* combo = new QComboBox(parent);
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  combo->setGeometry(place);
  return combo;
}

// The limits, precision and position are only starting values, as ApplyUnitToEdits replaces them
// for the unit in use; the minimum and the line and page steps stay the same in both units.
TEditTrackBarVex* SizeEdit(QWidget* parent, QRect place) {
  auto* edit = new TEditTrackBarVex(parent);
  edit->setGeometry(place);
  edit->SetMaxLength(kEditMaxLength);
  edit->SetMax(800);
  edit->SetMin(1);
  edit->SetTrackBarMax(200);
  edit->SetPrecision(1);
  edit->SetLineSize(1);
  edit->SetPageSize(5);
  edit->SetPosition(100);
  return edit;
}

// Takes 64 bits so that a large value is limited before it is narrowed to 32 bits.
int32_t ClampExtent(int64_t v, uint8_t unit) {
  const int64_t lo = unit == 1 ? kMinSizePixels : kMinSizePercent100;
  const int64_t hi = unit == 1 ? kMaxSizePixels : kMaxSizePercent100;
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

}  // namespace

TfrmSetSize::TfrmSetSize(QWidget* owner) : TfrmOwnedFormVex(owner) {
  setWindowTitle(QStringLiteral("サイズ指定"));
  SetHelpContext(this, kHelpSizeDialog);
  QFont f = font();
  f.setPixelSize(kFontPixels);
  setFont(f);
  setFixedSize(279, 170);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(4, 4, 269, 129);
  lbl1 = Label(this, "幅：", QRect(12, 12, 37, 20), Qt::AlignRight | Qt::AlignVCenter);
  lbl2 = Label(this, "高さ：", QRect(12, 40, 37, 20), Qt::AlignRight | Qt::AlignVCenter);
  edtWidth = SizeEdit(this, QRect(52, 12, 60, 20));
  edtHeight = SizeEdit(this, QRect(52, 40, 60, 20));
  cmbTanni = Combo(this, {"%", "ピクセル"}, QRect(112, 12, 72, 20));
  lblTanni = Label(this, "%", QRect(116, 40, 68, 20));
  lblWidth = Label(this, "", QRect(188, 12, 82, 20));
  lblHeight = Label(this, "", QRect(188, 40, 82, 20));
  cboxSameShape = new QCheckBox(QStringLiteral("縦横比を同じにする"), this);
  cboxSameShape->setGeometry(24, 70, 200, 20);
  cboxSameShape->setChecked(true);
  Label1 = Label(this, "拡大の品質：", QRect(12, 100, 72, 20), Qt::AlignRight | Qt::AlignVCenter);
  cmbExpand = Combo(this, {"低", "中", "高"}, QRect(84, 100, 48, 20));
  Label2 = Label(this, "縮小の品質：", QRect(138, 100, 72, 20), Qt::AlignRight | Qt::AlignVCenter);
  cmbReduce = Combo(this, {"低", "高"}, QRect(212, 100, 48, 20));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(32, 140, 64, 24);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setGeometry(104, 140, 64, 24);
  btnDefault = new QPushButton(QStringLiteral("デフォルトに設定"), this);
  btnDefault->setGeometry(176, 140, 97, 24);
  // These indexes match the initial ExpandQuality and ReduceQuality fields; the handlers are
  // connected only further down, so nothing here reaches them.
  cmbExpand->setCurrentIndex(2);
  cmbReduce->setCurrentIndex(1);

  edtWidth->OnChange = [this](TCustomEditVex&) { edtWidthChange(); };
  edtHeight->OnChange = [this](TCustomEditVex&) { edtHeightChange(); };
  connect(cmbTanni, &QComboBox::currentIndexChanged, this, &TfrmSetSize::cmbTanniChange);
  connect(cboxSameShape, &QCheckBox::toggled, this, &TfrmSetSize::cboxSameShapeClick);
  connect(cmbExpand, &QComboBox::currentIndexChanged, this, &TfrmSetSize::cmbExpandChange);
  connect(cmbReduce, &QComboBox::currentIndexChanged, this, &TfrmSetSize::cmbReduceChange);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmSetSize::btnDefaultClick);

  RestorePos = new TRestorePos(this);
  RestorePos->SetRegistryKey(kPikraKey);
  RestorePos->SetRegistryName("SetSize");
}

TfrmSetSize::~TfrmSetSize() {
  try {
    // An exception leaving a destructor would end the program, so a registry error has to be
    // caught here.
    RestorePos->Save();
  } catch (const ERegistryError&) {
    // The place of the previous run stays.
  }
}

// The initialisation is positional, with the reduce quality before the enlarge quality; both
// fields have the same type, so a swap would compile unnoticed.
TSizeSetting TfrmSetSize::Setting() const { return {SizeWidth, SizeHeight, SizeUnit, ReduceQuality, ExpandQuality}; }

// Busy is held throughout, so selecting the unit shows the new setting without converting it. Base
// extents below 1 become 1, which keeps zero out of the later ratios.
void TfrmSetSize::Setup(int32_t baseWidth, int32_t baseHeight, const TSizeSetting& size) {
  TBusy busy(Busy);
  const TSizeSetting s = ClampSizeSetting(size);
  BaseWidth = std::max(1, baseWidth);
  BaseHeight = std::max(1, baseHeight);
  SizeWidth = s.Width;
  SizeHeight = s.Height;
  SizeUnit = s.Unit;
  ReduceQuality = s.ReduceQuality;
  ExpandQuality = s.ExpandQuality;
  cmbTanni->setCurrentIndex(SizeUnit);
  ApplyUnitToEdits();
  UpdateOtherUnitLabels();
  cmbExpand->setCurrentIndex(ExpandQuality);
  cmbReduce->setCurrentIndex(ReduceQuality);
  // A setting the lock could not have made unlocks it; the lock is never switched on here.
  bool unlocked = SizeUnit == 0 ? SizeWidth != SizeHeight : SizeWidth != BaseWidth || SizeHeight != BaseHeight;
  // In percent, 5000 by 5000 leaves the check box as it was, while 5000 by 6000 clears it.
  if (unlocked) cboxSameShape->setChecked(false);
}

// Holds Busy itself because cmbTanniChange calls it without doing so; as Busy is a count, nesting
// inside Setup works too.
void TfrmSetSize::ApplyUnitToEdits() {
  TBusy busy(Busy);
  const TUnitEdit& u = kUnitEdits[SizeUnit];
  for (auto [edit, size, base] : {std::tuple{edtWidth, SizeWidth, BaseWidth}, {edtHeight, SizeHeight, BaseHeight}}) {
    // In pixels the track bar reaches twice the picture's extent, as it reaches 200 % in percent.
    edit->SetTrackBarMax(SizeUnit == 1 ? std::min<double>(kMaxSizePixels, 2.0 * base) : u.trackBarMax);
    edit->SetMax(u.max);
    edit->SetPrecision(u.precision);
    // Set after the limits, so that the value meets the new unit's maximum: 3000 pixels would
    // exceed the 1600 allowed in percent.
    edit->SetPosition(size / u.scale);
  }
  lblTanni->setText(QString::fromUtf8(u.unitText));
}

void TfrmSetSize::UpdateOtherUnitLabels() {
  for (auto [label, size, base] : {std::tuple{lblWidth, SizeWidth, BaseWidth}, {lblHeight, SizeHeight, BaseHeight}}) {
    if (SizeUnit == 1) {
      // Rounded for display only: 3333 hundredths become 33.33 and show as 33, while the stored
      // pixels stay as they are.
      int64_t percent = RoundHalfAway(PixelsToPercent100(size, base) / 100.0);
      label->setText(QStringLiteral("%1 %").arg(percent));
    } else {
      label->setText(QStringLiteral("%1 ピクセル").arg(Percent100ToPixels(size, base)));
    }
  }
}

void TfrmSetSize::cmbTanniChange() {
  const int unit = cmbTanni->currentIndex();
  if (Busy > 0 || unit < 0 || unit == SizeUnit) return;
  // Converts from the fields while they still hold the old unit; SizeUnit must then change before
  // ApplyUnitToEdits, which picks its row by it.
  TSizeSetting s =
      ConvertSizeUnit(Setting(), static_cast<uint8_t>(unit), BaseWidth, BaseHeight, cboxSameShape->isChecked());
  SizeUnit = s.Unit;
  SizeWidth = s.Width;
  SizeHeight = s.Height;
  ApplyUnitToEdits();
  UpdateOtherUnitLabels();
}

// The caller must hold Busy, because the SetPosition calls below would otherwise come back through
// ExtentChanged.
void TfrmSetSize::FollowFrom(bool width) {
  int32_t& from = width ? SizeWidth : SizeHeight;
  int32_t& follow = width ? SizeHeight : SizeWidth;
  // A copy is needed because "from" refers to the field itself, which the pixel branch may
  // overwrite.
  const int32_t typed = from;
  if (SizeUnit == 0) {
    follow = from;
  } else {
    // The follower by the base's ratio; where it would pass the limit, both shrink by one factor.
    const int32_t aspect = width ? FollowAspect(from, BaseHeight, BaseWidth) : FollowAspect(from, BaseWidth, BaseHeight);
    // The arguments are width, then height, so the typed extent changes place with the direction.
    // For a base of 100 by 200 and a limit of 4096, a typed width of 3000 asks for a height of
    // 6000, and the pair shrinks to 2048 by 4096.
    const TSize fitted = width ? FitPixelLimit(from, aspect) : FitPixelLimit(aspect, from);
    SizeWidth = fitted.Width;
    SizeHeight = fitted.Height;
  }
  const double scale = kUnitEdits[SizeUnit].scale;
  (width ? edtHeight : edtWidth)->SetPosition(follow / scale);
  // The typed extent is rewritten only when the limit made it smaller.
  if (from != typed) (width ? edtWidth : edtHeight)->SetPosition(from / scale);
}

void TfrmSetSize::ExtentChanged(bool width) {
  if (Busy >= 1) return;
  TBusy busy(Busy);
  TEditTrackBarVex* edit = width ? edtWidth : edtHeight;
  // The product can fall just short of a whole number: 1.15 * 100 gives 114.99999999999999, which
  // rounding turns into 115 where a plain cast would give 114.
  const double scaled = edit->Position() * kUnitEdits[SizeUnit].scale;
  (width ? SizeWidth : SizeHeight) = ClampExtent(RoundHalfAway(scaled), SizeUnit);
  if (cboxSameShape->isChecked()) FollowFrom(width);
  UpdateOtherUnitLabels();
}

void TfrmSetSize::edtWidthChange() { ExtentChanged(true); }

void TfrmSetSize::edtHeightChange() { ExtentChanged(false); }

// Ticking the box takes the width as the leading extent: 5000 by 8000 in percent becomes 5000 by
// 5000. Clearing it leaves both extents alone.
void TfrmSetSize::cboxSameShapeClick() {
  if (Busy > 0 || !cboxSameShape->isChecked()) return;
  TBusy busy(Busy);
  FollowFrom(true);
  UpdateOtherUnitLabels();
}

void TfrmSetSize::cmbExpandChange() {
  // The index is -1 when nothing is selected, and the cast would turn that into 255.
  if (cmbExpand->currentIndex() >= 0) ExpandQuality = static_cast<uint8_t>(cmbExpand->currentIndex());
}

void TfrmSetSize::cmbReduceChange() {
  if (cmbReduce->currentIndex() >= 0) ReduceQuality = static_cast<uint8_t>(cmbReduce->currentIndex());
}

void TfrmSetSize::btnDefaultClick() {
  const TSizeSetting s = Setting();
  // The owner is told before the write, so its default follows even if storing fails and the error
  // box appears.
  if (OnDefaultSize) OnDefaultSize(s);
  try {
    WriteDefaultSizeSetting(s);
  } catch (const ERegistryError& e) {
    ShowErrorBox(this, QString::fromUtf8(e.what()));
  }
}
