/*
 * Puts a preview pane, a splitter and extra buttons into Qt's widget file dialog by moving its
 * list from the grid into a pane laid out by hand. A selection sets currentPath_, UpdatePreview
 * passes it to the worker, and the worker's callbacks return as queued calls, so preview_ and the
 * progress fields change on the dialog's thread. Execute runs BeginRun, the modal loop and EndRun;
 * CheckPreview and previewWidth_ carry over from one run to the next.
 */
#include "controls/open_preview_dialog_v.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>

#include "controls/app_property.h"
#include "controls/file_dialog_state.h"
#include "controls/file_filter.h"
#include "controls/modal_run.h"
#include "controls/paint_box_vex.h"
#include "controls/preview_pane.h"
#include "controls/qpainter_dc.h"
#include "controls/window_services.h"
#include "formats/picture_loader.h"
#include "formats/preview_worker.h"
#include "platform/settings_store.h"
#include "platform/user_error.h"

namespace {

constexpr int kSplitterWidth = 3;
constexpr int kSplitterLimit = 20;  // the splitter keeps this far from either side of the pane
constexpr const char* kSoundFilter = "サウンドファイル(*.wav)|*.wav";
constexpr const char* kAllFilesFilter = "全てのファイル(*.*)|*.*";
// Extensions whose files are never previewed as pictures.
constexpr const char* kNoPreview[] = {"ico", "ani"};

bool IsNoPreviewExtension(const QString& path) {
  QString extension = QFileInfo(path).suffix().toLower();
  return std::any_of(std::begin(kNoPreview), std::end(kNoPreview),
                     [&](const char* e) { return extension == QLatin1String(e); });
}

}  // namespace

// The area of the dialog's file list: the preview pane, the splitter and the list side by side.
class TOpenPreviewDialogV::TPane : public QWidget {
 public:
  TPane(TOpenPreviewDialogV& dialog) : QWidget(&dialog), dialog_(dialog) {}
  QSize minimumSizeHint() const override {
    // The preview may be squeezed down to the splitter's limit (LayoutList keeps it there).
    QSize list = dialog_.fileList_ ? dialog_.fileList_->minimumSizeHint() : QSize();
    return {list.width() + (dialog_.PaneShown() ? kSplitterLimit + kSplitterWidth : 0), list.height()};
  }

 protected:
  void resizeEvent(QResizeEvent*) override { dialog_.LayoutList(); }

 private:
  TOpenPreviewDialogV& dialog_;
};

TOpenPreviewDialogV::TOpenPreviewDialogV(QWidget* parent)
    : QFileDialog(parent), worker_(std::make_unique<TPreviewWorker>(LoadPreviewPicture)) {
  // Must come before BuildControls: a native dialog has no Qt list, grid or button box to find and
  // rebuild.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  FitDetailColumns(*this);
  // The queued call runs CollectPreview on the dialog's thread, and Qt drops it if the dialog is
  // destroyed first.
  worker_->Ready = [this] { QMetaObject::invokeMethod(this, [this] { CollectPreview(); }, Qt::QueuedConnection); };
  worker_->Progress = [this](int done, int total) {
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
          progressDone_ = done;
          progressTotal_ = total;
          if (previewBox_) previewBox_->update();
        },
        Qt::QueuedConnection);
  };
  BuildControls();
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
    currentPath_ = path;
    UpdatePreview();
  });
  // Entering a folder previews the folder itself: nothing.
  connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
    currentPath_ = folder;
    UpdatePreview();
  });
}

TOpenPreviewDialogV::~TOpenPreviewDialogV() {
  worker_.reset();
  RecPictureFree(preview_);
}

const TrecPicture* TOpenPreviewDialogV::PreviewPicture() const {
  return RecPictureIsEmpty(preview_) ? nullptr : &preview_;
}

// Finds Qt's widgets by their object names. The buttons are added before the early return, so a
// dialog without the expected grid or list keeps them while pane_, previewBox_ and previewCheck_
// stay null.
void TOpenPreviewDialogV::BuildControls() {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* list = findChild<QSplitter*>(QStringLiteral("splitter"));
  auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (buttons) {
    folderButton_ = buttons->addButton(QStringLiteral("フォルダを開く"), QDialogButtonBox::ActionRole);
    connect(folderButton_, &QPushButton::clicked, this, &TOpenPreviewDialogV::FolderButtonClick);
    helpButton_ = buttons->addButton(QDialogButtonBox::Help);
    connect(helpButton_, &QPushButton::clicked, this, [this] {
      if (TAppProperty* properties = TAppProperty::Current()) properties->RequestHelp(HelpContext);
    });
  }
  // A dialog built differently from Qt's own layout gets no preview.
  if (!grid || !list) return;
  int row = 0, column = 0, rows = 1, columns = 1;
  grid->getItemPosition(grid->indexOf(list), &row, &column, &rows, &columns);
  // takeAt hands over the layout item, which has to be deleted here; the list widget itself lives
  // on and moves into the pane.
  delete grid->takeAt(grid->indexOf(list));
  fileList_ = list;
  pane_ = new TPane(*this);
  fileList_->setParent(pane_);
  // setParent hides a widget, so the list must be shown again.
  fileList_->show();
  grid->addWidget(pane_, row, column, rows, columns);

  previewBox_ = new TPaintBoxVex(pane_);
  previewBox_->SetOpaque(true);
  previewBox_->OnPaint = [this](TPaintBoxVex*, QPainter& painter) { PaintPreview(painter); };
  splitterBar_ = new TPaintBoxVex(pane_);
  splitterBar_->setCursor(Qt::SizeHorCursor);
  connect(splitterBar_, &TPaintBoxVex::MouseDown, this, [this] { dragging_ = true; });
  connect(splitterBar_, &TPaintBoxVex::MouseMove, this, [this](TPaintBoxVex*, QMouseEvent* e) {
    // The event's position is relative to the bar, which itself moves during the drag, so it is
    // mapped to the pane.
    if (dragging_) DragSplitter(splitterBar_->mapToParent(e->position().toPoint()).x());
  });
  connect(splitterBar_, &TPaintBoxVex::MouseUp, this, [this] { dragging_ = false; });

  previewCheck_ = new QCheckBox(QStringLiteral("プレビュー"), this);
  previewCheck_->setChecked(CheckPreview);
  grid->addWidget(previewCheck_, grid->rowCount(), 0, 1, grid->columnCount());
  connect(previewCheck_, &QCheckBox::clicked, this, &TOpenPreviewDialogV::CheckPreviewClick);
}

bool TOpenPreviewDialogV::PaneShown() const {
  return pane_ && (OptionsEx & opdoPreview) && (PreviewTypes & opdftGraphic) && CheckPreview;
}

// With both types set the result is the sound pair, the picture types and the all-files pair
// joined by "|"; with neither it is the all-files pair alone.
std::string TOpenPreviewDialogV::BuildFilter() const {
  std::string filter;
  if (PreviewTypes & opdftWave) filter = kSoundFilter;
  if (PreviewTypes & opdftGraphic) filter += (filter.empty() ? "" : "|") + GetSpiFilter();
  return filter + (filter.empty() ? "" : "|") + kAllFilesFilter;
}

bool TOpenPreviewDialogV::Execute() {
  BeginRun();
  bool accepted = RunModal(*this) == QDialog::Accepted;
  EndRun(accepted);
  return accepted && !fileName_.isEmpty();
}

void TOpenPreviewDialogV::BeginRun() {
  if (Filter.empty() && (OptionsEx & opdoPreview)) Filter = BuildFilter();
  if (!Filter.empty()) setNameFilters(QtNameFilters(DisplayFilter(Filter)));
  fileName_.clear();
  folderResult_.clear();
  currentPath_.clear();
  if (folderButton_) folderButton_->setVisible(OptionsEx & opdoAllowOpenFolder);
  if (helpButton_) helpButton_->setVisible(HelpContext != 0);
  SetHelpContext(this, HelpContext);
  if (previewCheck_) previewCheck_->setVisible(OptionsEx & opdoPreview);
  if (firstRun_) {
    // The first run opens the dialog at its roomy size, widened by a square preview as high as the
    // list.
    SizeForFirstRun(*this);
    // Forces the pending layout now, as the pane's height is read next.
    layout()->activate();
    if (pane_ && previewWidth_ == 0) {
      // A pane 300 pixels high gives 303: a preview box of 300 by 300 plus the bar. The dialog is
      // widened by the same amount to make room beside the list.
      previewWidth_ = pane_->height() + kSplitterWidth;
      if (PaneShown()) resize(width() + previewWidth_, height());
    }
    firstRun_ = false;
  }
  ApplyStoredState();
  if (!previewCheck_) return;
  previewCheck_->setChecked(CheckPreview);
  // setChecked does not emit clicked, so the handler is called directly to lay out the pane and
  // bring the preview up to date.
  CheckPreviewClick(CheckPreview);
}

void TOpenPreviewDialogV::ApplyStoredState() {
  if (RegistryKey.empty() || RegistryName.empty()) return;
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName, value);
  if (value.empty()) return;
  TOpenPreviewState state = ParseOpenPreviewState(value, {CheckPreview, BoundsOf(*this), previewWidth_});
  CheckPreview = state.CheckPreview;
  // Must precede the limit on previewWidth_, which uses the dialog's new width: a stored 5000 in a
  // dialog then 800 pixels wide becomes 800.
  ApplyStoredBounds(*this, state.Bounds);
  // A preview wider than the dialog is a damaged value: at most the dialog's width.
  previewWidth_ = std::min(state.PreviewWidth, std::max(kSplitterWidth, width()));
}

void TOpenPreviewDialogV::EndRun(bool accepted) {
  HideCompleterPopups(*this);
  if (isVisible()) hide();
  if (previewCheck_ && (OptionsEx & opdoPreview)) CheckPreview = previewCheck_->isChecked();
  StoreState();
  // A plug-in still reading a preview must be done before the program uses it for the chosen file.
  worker_->Cancel();
  worker_->WaitIdle();
  if (loading_) previewPath_.clear();  // not finished: loaded again when selected again
  loading_ = false;
  // The folder button's choice goes before the selection. With nothing selected value(0) is an
  // empty string, and Execute then returns false.
  if (accepted) fileName_ = !folderResult_.isEmpty() ? folderResult_ : selectedFiles().value(0);
}

void TOpenPreviewDialogV::StoreState() {
  if (RegistryKey.empty() || RegistryName.empty()) return;
  try {
    SetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName,
                   FormatOpenPreviewState({CheckPreview, BoundsOf(*this), previewWidth_}));
  } catch (const ERegistryError&) {
    // The chosen file counts more than a layout the settings store refuses to keep.
  }
}

// In a pane 400 wide a previewWidth_ of 303 puts the box at 0 to 300, the bar at 300 to 303 and
// the list in the last 97 pixels. In a pane 200 wide p drops to 180, but previewWidth_ is kept for
// when the dialog grows.
void TOpenPreviewDialogV::LayoutList() {
  if (!pane_) return;
  int width = pane_->width(), height = pane_->height();
  bool shown = PaneShown();
  // A stored width beyond the pane leaves the list its last 20 pixels until the dialog grows.
  int p = std::max(kSplitterWidth, std::min(previewWidth_, width - kSplitterLimit));
  int left = shown ? p : 0;
  fileList_->setGeometry(left, 0, std::max(0, width - left), height);
  previewBox_->setGeometry(0, 0, p - kSplitterWidth, height);
  splitterBar_->setGeometry(p - kSplitterWidth, 0, kSplitterWidth, height);
  previewBox_->setVisible(shown);
  splitterBar_->setVisible(shown);
}

void TOpenPreviewDialogV::UpdatePreview() {
  if (!(OptionsEx & opdoPreview) || !previewCheck_) return;
  // While the box is off currentPath_ still follows the selection; checking it calls this again
  // and loads the file selected by then.
  if (!previewCheck_->isChecked()) {
    previewBox_->update();
    return;
  }
  if (currentPath_ == previewPath_) return;
  // Recorded before the load ends, and for skipped files too, so a repeated signal for the same
  // path starts nothing.
  previewPath_ = currentPath_;
  ReleasePreview();
  if ((PreviewTypes & opdftGraphic) && !IsNoPreviewExtension(currentPath_)) LoadPreview(currentPath_);
  previewBox_->update();
}

void TOpenPreviewDialogV::ReleasePreview() {
  worker_->Cancel();
  // Without this PaintPreview could go on drawing the bar of the cancelled load.
  loading_ = false;
  RecPictureFree(preview_);
}

void TOpenPreviewDialogV::LoadPreview(const QString& path) {
  loading_ = true;
  progressDone_ = progressTotal_ = 0;
  worker_->Request({QFile::encodeName(path).toStdString(), bool(OptionsEx & opdoQuick), IsPaletteDisplay()});
}

void TOpenPreviewDialogV::CollectPreview() {
  std::optional<TPreviewResult> result = worker_->Take();
  // No result is normal here: a queued call can arrive after WaitForPreview has already taken it.
  if (!result) return;
  loading_ = false;
  if (!result->Loaded) previewPath_.clear();  // tried again when selected again
  RecPictureFree(preview_);
  // preview_ takes over the picture; ReleasePreview, the next result or the destructor frees it.
  preview_ = result->Picture;
  if (previewBox_) previewBox_->update();
}

void TOpenPreviewDialogV::WaitForPreview() {
  worker_->WaitIdle();
  CollectPreview();
}

void TOpenPreviewDialogV::PaintPreview(QPainter& painter) {
  TQPainterDC dc(painter);
  int width = previewBox_->width(), height = previewBox_->height();
  if (loading_ && progressTotal_ > 0)
    PaintPreviewProgress(dc, width, height, progressDone_, progressTotal_);
  else
    PaintPreviewPane(dc, width, height, PreviewPicture());
}

void TOpenPreviewDialogV::DragSplitter(int x) {
  // The 1 keeps the pointer on the bar's last column: x 100 gives 101, and the bar covers 98 to
  // 100. In a pane 400 wide, x 5 gives 21 and x 390 gives 381, which LayoutList places at 380.
  previewWidth_ = std::max(kSplitterLimit, std::min(x, pane_->width() - kSplitterLimit)) + 1;
  LayoutList();
  previewBox_->update();
}

void TOpenPreviewDialogV::CheckPreviewClick(bool checked) {
  CheckPreview = checked;
  if (!pane_) return;
  LayoutList();
  // The pane's minimum width depends on PaneShown, so the grid has to ask for it again.
  pane_->updateGeometry();
  UpdatePreview();
}

void TOpenPreviewDialogV::FolderButtonClick() {
  QFileInfo current(currentPath_);
  folderResult_ = !currentPath_.isEmpty() && current.isDir() ? current.absoluteFilePath() : directory().absolutePath();
  // done is used because accept would first check the selection as an existing file and could keep
  // the dialog open.
  done(QDialog::Accepted);
}
