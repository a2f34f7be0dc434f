/*
 * Lays out the batch dialog at fixed positions and moves its values in and out. Setup stores the
 * condition in condition_ and fills the controls; Settings and Condition read them back, so the
 * dialog itself writes nothing to the caller's data. In between, small handlers keep dependent
 * controls in step: the destination edit with the folder choice, the folder caption with the two
 * sub-folder boxes, the kind label with the colour count and the sample with prefix and suffix.
 * Setup has to run before Condition gives a meaningful result.
 */
#include "window/frm_convert.h"

#include <QFrame>

#include "engine/batch_condition.h"
#include "window/help_contexts.h"
#include "engine/variant_catalog.h"
#include "controls/app_property.h"
#include "controls/window_services.h"

namespace {

// Texts from the engine may break their lines with CR LF; the labels get a bare LF.
QString Q(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

// A width of 0 sizes the label to its text, and h is then ignored. Labels that are filled later
// need a width, since their text is still empty here.
QLabel* Label(const QString& text, QWidget* parent, int x, int y, int w = 0, int h = 18) {
  auto* label = new QLabel(text, parent);
  if (w > 0)
    label->setGeometry(x, y, w, h);
  else {
    label->move(x, y);
    label->adjustSize();
  }
  return label;
}

TEditVex* Edit(QWidget* parent, int x, int y, int w) {
  auto* edit = new TEditVex(parent);
  edit->setGeometry(x, y, w, 22);
  return edit;
}

QFrame* Line(QWidget* parent, QFrame::Shape shape, int x, int y, int w, int h) {
  auto* line = new QFrame(parent);
  line->setFrameStyle(shape | QFrame::Sunken);
  line->setGeometry(x, y, w, h);
  return line;
}

}  // namespace

// Every control gets the dialog or one of its group boxes as parent, so Qt deletes them with the
// dialog. The order of creation is also the default tab order.
TfrmConvert::TfrmConvert(QWidget* owner) : TfrmOwnedFormVex(owner), dlgBrows(this) {
  setWindowTitle(QStringLiteral("ファイル一括変換"));
  setFixedSize(494, 526);
  SetHelpContext(this, kHelpConvertDialog);

  GroupBox2 = new QGroupBox(QStringLiteral(" 条件(Pikraのメイン画面で一番左上に表示されている画像の設定内容) "), this);
  GroupBox2->setGeometry(12, 4, 472, 113);
  lblGrphType = Label({}, GroupBox2, 12, 22, 140);
  Label(QStringLiteral("サイズ:"), GroupBox2, 12, 42);
  lblConditionSize = Label({}, GroupBox2, 52, 42, 110, 36);
  Line(GroupBox2, QFrame::VLine, 156, 18, 9, 61);
  lblConditionScale = Label({}, GroupBox2, 164, 22, 110, 36);
  Line(GroupBox2, QFrame::VLine, 268, 18, 9, 61);
  lblConditionEtc = Label({}, GroupBox2, 278, 22, 190, 56);
  lblConditionEtc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Line(GroupBox2, QFrame::HLine, 8, 80, 456, 2);
  cboxColours = new QCheckBox(QStringLiteral("色数を指定する(&N):"), GroupBox2);
  cboxColours->setGeometry(12, 85, 150, 22);
  spnColours = new QSpinBox(GroupBox2);
  spnColours->setGeometry(164, 85, 80, 22);
  // The box clamps to this range, so a stored count of 1 would show as 2 and one of 300 as 256.
  spnColours->setRange(2, 256);
  spnColours->setSuffix(QStringLiteral("色"));

  QLabel* srcLabel = Label(QStringLiteral("変換元のフォルダ(&S):"), this, 16, 122);
  edtDirSrc = Edit(this, 16, 140, 404);
  // A label's mnemonic moves the focus to its buddy; without this line Alt+S would lead nowhere.
  srcLabel->setBuddy(edtDirSrc);
  btnRefDirSrc = new QPushButton(QStringLiteral("参照..."), this);
  btnRefDirSrc->setGeometry(424, 140, 56, 22);
  cboxWithSubfolder = new QCheckBox(QStringLiteral("サブフォルダ内の画像も変換する(&R)"), this);
  cboxWithSubfolder->setGeometry(16, 166, 460, 22);

  GroupBox1 = new QGroupBox(QStringLiteral(" 保存先のフォルダ "), this);
  GroupBox1->setGeometry(12, 192, 472, 147);
  rbtnSameFolder = new QRadioButton(QStringLiteral("変換元画像と同じフォルダ(&D)"), GroupBox1);
  rbtnSameFolder->setGeometry(16, 22, 440, 22);
  rbtnSelectFolder = new QRadioButton(QStringLiteral("フォルダを指定する(&I)"), GroupBox1);
  rbtnSelectFolder->setGeometry(16, 46, 440, 22);
  lblFolderDst = Label(QStringLiteral("変換先のフォルダ(&T):"), GroupBox1, 44, 70);
  edtDirDst = Edit(GroupBox1, 44, 88, 362);
  lblFolderDst->setBuddy(edtDirDst);
  btnRefDirDst = new QPushButton(QStringLiteral("参照..."), GroupBox1);
  btnRefDirDst->setGeometry(408, 88, 56, 22);
  cboxCopyFolderTree = new QCheckBox(QStringLiteral("サブフォルダの画像はサブフォルダに保存する(&F)"), GroupBox1);
  cboxCopyFolderTree->setGeometry(20, 116, 440, 22);

  rgrpImageType = new QGroupBox(QStringLiteral("保存する画像の形式(&T)"), this);
  rgrpImageType->setGeometry(12, 346, 201, 76);
  // In the order of the batch kinds, three to a row.
  const char* kinds[6] = {"JPEG", "PNG", "BMP", "GIF", "WebP", "AVIF"};
  for (size_t i = 0; i < rbtnImageType.size(); ++i) {
    rbtnImageType[i] = new QRadioButton(QString::fromLatin1(kinds[i]), rgrpImageType);
    // Column i % 3 and row i / 3: WebP, index 4, is in column 1 and row 1, at x 10 + 62 = 72 and y
    // 22 + 24 = 46.
    rbtnImageType[i]->setGeometry(10 + static_cast<int>(i % 3) * 62, 22 + static_cast<int>(i / 3) * 24, 60, 22);
  }
  QLabel* prefixLabel = Label(QStringLiteral("プレフィックス(&P):"), this, 226, 356, 104);
  edtPrefix = Edit(this, 332, 352, 150);
  prefixLabel->setBuddy(edtPrefix);
  QLabel* suffixLabel = Label(QStringLiteral("サフィックス(&X):"), this, 226, 380, 104);
  edtSuffix = Edit(this, 332, 376, 150);
  suffixLabel->setBuddy(edtSuffix);
  lblSample = Label({}, this, 226, 404, 260);
  cboxSkipIfLarger = new QCheckBox(QStringLiteral("元のファイルより小さくならない画像は保存しない(&L)"), this);
  cboxSkipIfLarger->setGeometry(16, 428, 466, 22);
  cboxOptimize = new QCheckBox(QStringLiteral("ファイルを最適化(&O)"), this);
  cboxOptimize->setGeometry(16, 452, 466, 22);
  cboxOptimize->setToolTip(QStringLiteral("同じ画素のまま PNG と JPEG のファイルを小さくする (時間がかかります)"));
  Line(this, QFrame::HLine, 0, 478, 494, 2);

  btnOK = new QPushButton(QStringLiteral("実行"), this);
  btnOK->setGeometry(276, 492, 64, 24);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setGeometry(348, 492, 64, 24);
  btnHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
  btnHelp->setGeometry(420, 492, 64, 24);

  dlgBrows.SelectFolder = TSelectFolder::sfManual;
  dlgBrows.Options = sboReturnOnlyFSDirs | sboStatusTextAndShowPath | sboNewDialogStyle;
  // Both browse buttons share one handler and differ in the edit and the caption they pass.
  connect(btnRefDirSrc, &QPushButton::clicked, this,
          [this] { btnRefDirSrcClick(edtDirSrc, QStringLiteral("変換元のフォルダ")); });
  connect(btnRefDirDst, &QPushButton::clicked, this,
          [this] { btnRefDirSrcClick(edtDirDst, QStringLiteral("保存先のフォルダ")); });
  connect(rbtnSameFolder, &QRadioButton::toggled, this, [this] { RadioButtonClick(); });
  for (QCheckBox* box : {cboxWithSubfolder, cboxCopyFolderTree})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateSameFolderCaption(); });
  connect(rbtnSelectFolder, &QRadioButton::toggled, this, [this] { RadioButtonClick(); });
  connect(cboxColours, &QCheckBox::toggled, this, [this] { UpdateColours(); });
  connect(spnColours, &QSpinBox::valueChanged, this, [this] { UpdateColours(); });
  // These edits report a change through a callback member instead of a Qt signal.
  edtPrefix->OnChange = [this](TCustomEditVex&) { edtPrefixSuffixChange(); };
  edtSuffix->OnChange = [this](TCustomEditVex&) { edtPrefixSuffixChange(); };
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [] {
    // Without a current application object the help button does nothing.
    if (TAppProperty* app = TAppProperty::Current()) app->RequestHelp(kHelpConvertDialog);
  });
  // Brings the dependent controls into a consistent first state. UpdateColours is left to Setup,
  // because it reads condition_, which is not filled yet.
  rbtnSameFolder->setChecked(true);
  RadioButtonClick();
  UpdateSameFolderCaption();
  edtPrefixSuffixChange();
}

void TfrmConvert::Setup(const TrecConvert& conv, const TBatchCondition& condition, int colours) {
  // Stored before any control is touched: changing the colour box or its count below runs
  // UpdateColours at once, and that reads condition_.
  condition_ = condition;
  lblConditionSize->setText(Q(ConditionSizeText(condition.Size)));
  lblConditionScale->setText(Q(ConditionScaleText(condition.Size)));
  lblConditionEtc->setText(Q(ConditionOptionsText(condition.Dither, condition.Interlace, condition.Progressive)));
  edtDirSrc->setText(QString::fromStdString(conv.SrcDir));
  cboxWithSubfolder->setChecked(conv.Recursive);
  (conv.UseDstDir ? rbtnSelectFolder : rbtnSameFolder)->setChecked(true);
  edtDirDst->setText(QString::fromStdString(conv.DstDir));
  cboxCopyFolderTree->setChecked(conv.SaveSubDir);
  // The formats are enabled first, then one is checked. The stored kind goes through OfferedFormat
  // because it may come from a run with another condition. Radio buttons of one parent exclude
  // each other, so checking one clears the rest.
  const std::array<bool, 6> offered = OfferedFormats(condition.Tag);
  for (size_t i = 0; i < offered.size(); ++i) rbtnImageType[i]->setEnabled(offered[i]);
  rbtnImageType[OfferedFormat(condition.Tag, conv.GrphKind)]->setChecked(true);
  edtPrefix->setText(QString::fromStdString(conv.Prefix));
  edtSuffix->setText(QString::fromStdString(conv.Suffix));
  cboxSkipIfLarger->setChecked(condition.SkipIfLarger);
  cboxOptimize->setChecked(condition.Optimize);
  const bool palette = VariantKind(condition.Tag) == TVariantKind::Palette;
  cboxColours->setChecked(colours > 0);
  // Without a stored count the box shows the palette's own count, or 256 for a condition without a
  // palette. The check box stays clear then, so Colours() still returns 0 and the number is only a
  // proposal.
  spnColours->setValue(colours > 0 ? colours : palette ? PaletteColours(condition.Tag) : 256);
  // Called directly because toggled and valueChanged are sent only on a change: if the controls
  // already hold these values, no handler has run, although the condition may be new.
  RadioButtonClick();
  UpdateColours();
}

// Works on a copy, so condition_ keeps what Setup gave and clearing the colour box brings back the
// panel's own count. With 40 asked for, a palette condition is changed to 40 colours, while any
// other kind keeps its tag and settings.
TBatchCondition TfrmConvert::Condition() const {
  TBatchCondition condition = condition_;
  condition.SkipIfLarger = SkipIfLarger();
  condition.Optimize = Optimize();
  if (Colours() > 0 && VariantKind(condition.Tag) == TVariantKind::Palette) SetConditionColours(condition, Colours());
  return condition;
}

int TfrmConvert::ImageTypeIndex() const {
  for (size_t i = 0; i < rbtnImageType.size(); ++i)
    if (rbtnImageType[i]->isChecked()) return static_cast<int>(i);
  // No format button is checked until Setup has run; index 0, JPEG, stands in.
  return 0;
}

TrecConvert TfrmConvert::Settings() const {
  TrecConvert conv;
  // Slashes at the end are removed, but a lone "/" is kept because it is the root folder:
  // "/pics//" becomes "/pics".
  conv.SrcDir = edtDirSrc->text().toStdString();
  while (conv.SrcDir.size() > 1 && conv.SrcDir.back() == '/') conv.SrcDir.pop_back();
  conv.Recursive = cboxWithSubfolder->isChecked();
  conv.UseDstDir = rbtnSelectFolder->isChecked();
  // Read also when the same-folder choice is active, so that a typed folder is not lost; UseDstDir
  // tells whether it counts.
  conv.DstDir = edtDirDst->text().toStdString();
  conv.SaveSubDir = cboxCopyFolderTree->isChecked();
  // The button's index is the stored kind, 0 to 5, so the order of the buttons must not change on
  // its own.
  conv.GrphKind = static_cast<uint8_t>(ImageTypeIndex());
  conv.Prefix = edtPrefix->text().toStdString();
  conv.Suffix = edtSuffix->text().toStdString();
  return conv;
}

// The folder browser starts at the edit's folder (the home folder when the edit is empty).
void TfrmConvert::btnRefDirSrcClick(TEditVex* edit, const QString& caption) {
  // Caption and start folder are set at every call because one browser object serves both edits.
  // If the user cancels, the edit keeps its text.
  dlgBrows.Caption = caption;
  dlgBrows.SelectFolderName = edit->text();
  if (dlgBrows.Execute()) edit->setText(dlgBrows.FolderPath);
}

// Greys the destination edit with its label and button unless a folder of its own is chosen. Only
// the enabled state changes; the text remains.
void TfrmConvert::RadioButtonClick() {
  const bool own = rbtnSelectFolder->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lblFolderDst), static_cast<QWidget*>(edtDirDst),
                     static_cast<QWidget*>(btnRefDirDst)})
    w->setEnabled(own);
}

// With sub-folders and without their mirror, the images of the sub-folders are written into the
// source folder itself: the caption says so.
void TfrmConvert::UpdateSameFolderCaption() {
  // Both boxes call this when toggled, since the caption depends on the pair: sub-folders on and
  // mirror off. Each caption carries the same mnemonic D.
  const bool flattened = cboxWithSubfolder->isChecked() && !cboxCopyFolderTree->isChecked();
  rbtnSameFolder->setText(flattened ? QStringLiteral("変換元フォルダ（サブフォルダの画像も）(&D)")
                                    : QStringLiteral("変換元画像と同じフォルダ(&D)"));
}

// The count is offered for a palette condition only; the kind label names the count the run makes.
void TfrmConvert::UpdateColours() {
  const bool palette = VariantKind(condition_.Tag) == TVariantKind::Palette;
  // Disabling the check box does not clear it, so a count chosen earlier survives a condition
  // without a palette. The number box needs both the palette and the check.
  cboxColours->setEnabled(palette);
  spnColours->setEnabled(palette && cboxColours->isChecked());
  // Goes through Condition() rather than condition_, so that the label reflects the count just
  // entered.
  lblGrphType->setText(QString::fromStdString(ConditionKindText(Condition())));
}

// Runs at a change of either edit and once from the constructor, so that the sample is not blank
// at the start.
void TfrmConvert::edtPrefixSuffixChange() {
  lblSample->setText(QString::fromStdString(
      ConversionSampleText(edtPrefix->text().toStdString(), edtSuffix->text().toStdString())));
}

// Centres at every showing, not just the first.
void TfrmConvert::showEvent(QShowEvent* event) {
  CentreOverOwner();
  TfrmOwnedFormVex::showEvent(event);
}
