/*
 * Joins the main window to the variant engine: menu commands, panel buttons and dropped files
 * become engine calls, and the engine's callbacks become panel updates. The constructor sets the
 * hooks, after which InitMainForm, FormShow and FormDestroy run in that order around the event
 * loop. Opening, pasting and scanning all end in PictureTaken, which refreshes the panels and
 * enables the picture commands. BeginRun and EndRun bracket a long run; in between commands and
 * drops are off, and a close request is held back until the run has ended. Stored settings are
 * read at the start and written back at the end.
 */
#include "window/pikra_controller.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPalette>
#include <QUrl>
#include <cstdio>

#include "window/help_contexts.h"
#include "engine/picture_file.h"
#include "engine/settings_layout.h"
#include "window/batch_command.h"
#include "window/frm_about.h"
#include "window/frm_min_psnr.h"
#include "window/frm_option.h"
#include "window/frm_pikra.h"
#include "window/frm_progress.h"
#include "window/pikra_help.h"
#include "window/frm_set_size.h"
#include "engine/variant_catalog.h"
#include "engine/variant_save.h"
#include "controls/app_property.h"
#include "controls/file_dialog_state.h"
#include "controls/file_filter.h"
#include "controls/modal_run.h"
#include "controls/open_preview_dialog_v.h"
#include "controls/restore_pos.h"
#include "controls/save_dialog_vex.h"
#include "controls/window_services.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/user_error.h"
#include "window/frm_set_range.h"
#include "transfer/clip_detector.h"
#include "transfer/drop_target.h"
#include "transfer/picture_clipboard.h"
#include "scanner/ui/scan_commands.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The size label of the panel marked as the smallest file reaching the quality floor.
const QColor kFloorMarkColour(192, 48, 0);

// The maker's home page, a setting of the build; none by default.
constexpr const char* kHomePage = PIKRA_MAKER_HOME_PAGE;

// A name without extension gets the one of the filter left selected ("*.png" -> ".png"), ".bmp"
// when the filter names none.
QString WithDefaultExtension(const QString& name, const QString& selectedFilter) {
  // Any suffix counts as an extension: "photo" with "*.png" becomes "photo.png", while "photo.v2"
  // stays as it is.
  if (!QFileInfo(name).suffix().isEmpty()) return name;
  QString extension = FilterSuffix(selectedFilter);
  return name + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("bmp") : extension);
}

}  // namespace

// Connects both directions before any setting is read. The dialogs and message boxes are called
// through function members, so a caller can replace them without touching the commands.
TPikraController::TPikraController(TfrmPikra& window, QStringList arguments)
    : window_(window), arguments_(std::move(arguments)) {
  window_.SetModel(this);
  engine_.Progress = this;
  engine_.PanelChanged = [this](int panel) { UpdatePanel(panel); };
  engine_.LayoutChanged = [this] { SyncPanels(); };
  // The remembered zoom and scroll of the range dialog belong to the former picture, so a new one
  // starts from the defaults.
  engine_.WorkPictureReplaced = [this] { rangeView_ = TRangeViewState{}; };
  // Sizes measured in the background are taken in on this thread, between other events.
  engine_.BackgroundSizeReady = [this] {
    // With this object as the context, Qt drops a call still queued when the controller is
    // destroyed.
    QMetaObject::invokeMethod(this, [this] { engine_.CollectBackgroundSizes(); }, Qt::QueuedConnection);
  };
  AskOpenName = [this](const QString& title, const QString& folder) { return RunOpenDialog(title, folder); };
  AskSaveName = [this](const QString& title, const QString& proposed, const QString& filter, QString& selected) {
    return RunSaveDialog(title, proposed, filter, selected);
  };
  // fromUserInput also accepts a local path or an address written without its scheme.
  OpenInBrowser = [](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
  ShowLoadError = [this](const QString& text) { ShowErrorBox(&window_, text); };
  ShowAppError = [](const QString& text) { ShowAppErrorBox(text); };
  RunSizeDialog = [](TfrmSetSize& dialog) { return dialog.exec(); };
  window_.OnCloseQuery = [this] { return CloseQuery(); };
  ConnectActions();
}

// The window outlives the controller in RunPikra, so both ways back into this object have to be
// cut here.
TPikraController::~TPikraController() {
  window_.OnCloseQuery = nullptr;
  window_.SetModel(nullptr);
}

// Answers whether the window may close now. During a run it refuses, marks the progress window as
// cancelled and remembers the wish; EndRun then closes the window once the run has unwound.
// Closing at once would take the window away from under the running command.
bool TPikraController::CloseQuery() {
  if (!Running()) return true;
  closeAfterRun_ = true;
  progress_->Cancelled = true;
  return false;
}

const TrecPicture* TPikraController::Trimmed() const {
  return engine_.HasPicture() ? &engine_.TrimmedPicture() : nullptr;
}

const TrecPicture* TPikraController::PaintSource(int tag, const TRect& part) const {
  return engine_.VariantPaintSource(tag, part);
}

// Runs a command from a Qt handler and shows its exception as a message, because Qt does not
// support exceptions passing through its event loop. The command ends where it threw; what it had
// changed by then stays changed.
void TPikraController::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowAppError(QString::fromUtf8(e.what()));
  }
}

void TPikraController::ConnectActions() {
  auto on = [this](const char* name, std::function<void()> command) {
    // The triggered signal comes from the user's choice and not from setChecked, so SyncActions
    // can set checks without running the commands again.
    connect(window_.Action(QString::fromUtf8(name)), &QAction::triggered, this, [this, command] { Guarded(command); });
  };
  on("actOpen", [this] { mitemOpenClick(); });
  on("actPaste", [this] { mitemPasteClick(); });
  on("actSelectTwain", [this] { mitemSelectTwainClick(); });
  on("actInputTwain", [this] { mitemInputTwainClick(); });
  on("actSetRange", [this] { mitemSetRangeClick(); });
  on("actDither", [this] { engine_.ToggleDither(); });
  on("actGentleDither", [this] { ToggleGentleDither(); });
  on("actRefinePalette", [this] { ToggleRefinePalette(); });
  on("actProgressive", [this] { engine_.ToggleProgressive(); });
  on("actInterlace", [this] { engine_.ToggleInterlace(); });
  on("actCalcPNGSize", [this] { engine_.ToggleCalcPNGSize(); });
  on("actShowPsnr", [this] { engine_.SetQualityInLabel(!engine_.QualityInLabel()); });
  on("actBackgroundPngSize", [this] { engine_.SetSizesInBackground(!engine_.SizesInBackground()); });
  on("actOptimize", [this] { engine_.SetOptimize(!engine_.Optimize()); });
  on("actMinPsnr", [this] {
    // Choosing the entry has already flipped its check. SyncActions sets it back to whether a
    // floor is in force, whatever the dialog returned.
    engine_.SetMinPsnr(RunMinPsnrDialog(&window_, engine_.MinPsnr()));
    SyncActions();
  });
  on("actAutoOrient", [this] { ToggleLoadOption(&TLoadOptions::AutoOrient); });
  on("actColourManagement", [this] { ToggleLoadOption(&TLoadOptions::ColourManagement); });
  on("actKeepAlpha", [this] { ToggleLoadOption(&TLoadOptions::KeepAlpha); });
  on("actSetSize", [this] { sbtnSetSizeClick(); });
  on("actH1", [this] { mitemHomePageClick(); });
  on("actOption", [this] { mitemOptionClick(); });
  on("actConvertFiles", [this] { RunBatchCommand(&window_, convert_, engine_, this); });
  on("actHelpContents", [] {
    bool callHelp = true;
    AppPropertyHelp(1, kHelpContents, callHelp);
  });
  on("actAbout", [this] {
    TfrmAbout about(&window_);
    RunModal(about);
  });
  // Variant actions are looked up by the tag in their data, since their names are generated. The
  // action itself goes to the handler, which may have to undo its check.
  for (int tag : SelectableTags()) {
    QAction* action = nullptr;
    for (QAction* a : window_.Actions())
      if (a->data().toInt() == tag) action = a;
    connect(action, &QAction::triggered, this, [this, action] { Guarded([this, action] { mitemDispClick(action); }); });
  }
  connect(&window_, &TfrmPikra::ZoomCommand, this, [this] { engine_.Resume(); });
  for (int i = 0; i < 8; ++i) {
    TPanelSlot& slot = window_.Slot(i);
    // The slot number is captured but its tag is read at the click, because a slot can show
    // another variant after the layout changes.
    connect(slot.btnSave, &QPushButton::clicked, this, [this, i] { Guarded([this, i] { btnSaveClick(window_.Slot(i).tag); }); });
    connect(slot.btnCopy, &QPushButton::clicked, this, [this, i] { Guarded([this, i] { btnCopyClick(window_.Slot(i).tag); }); });
  }
}

// Loads the stored settings into the engine before the window is shown. The checks and panels are
// synchronised only after the settings they display are in place. FormShow relies on this having
// run, as it reads the enabled state of the paste command.
void TPikraController::InitMainForm() {
  window_.setWindowTitle(QStringLiteral("Pikra"));
  std::string path = S(QCoreApplication::applicationFilePath());
  // Written only when the program has moved. Guarded turns a refused write into a message, and the
  // start goes on.
  if (ReadPikraValue("path") != path) Guarded([&] { WritePikraValue("path", path); });
  window_.SetZoom(100);
  window_.SyncZoomCombo();
  convert_ = ReadConvertSettings();
  engine_.SetDefaultSize(ReadDefaultSizeSetting());
  flags_ = ReadFlagsSetting();
  engine_.SetCalcPNGSize(flags_.calcPngSize);
  engine_.SetSelection(ReadSelectionSetting());
  engine_.SetReductionQuality(ReadReductionQualitySetting());
  engine_.SetQualityInLabel(ReadShowQualitySetting());
  engine_.SetSizesInBackground(ReadBackgroundSizesSetting());
  engine_.SetOptimize(ReadOptimizeSetting());
  engine_.SetMinPsnr(ReadMinPsnrSetting());
  engine_.SetLoadOptions(ReadLoadOptionsSetting());
  // Copies the engine's settings into the menu checks, so it has to follow the setters above.
  SyncActions();
  engine_.LayoutVariants();
  SyncPanels();
  drop_ = std::make_unique<TFileDropTarget>(
      [](unsigned, QPoint&, TDropEffect& effect) { effect = DROPEFFECT_COPY; }, nullptr, nullptr,
      [this](const QStringList& files, unsigned, TDropEffect& effect, QPoint&) {
        // The source keeps its file: a drop is always a copy.
        effect = DROPEFFECT_COPY;
        DropFiles(files);
      });
  drop_->Install(&window_);
  restorePos_ = new TRestorePos(&window_);
  restorePos_->SetRegistryKey(kPikraKey);
  restorePos_->SetRegistryName("frmPik");
  engine_.ResetSizeToDefault();
  clip_ = std::make_unique<TQxClipDetector>();
  clip_->IgnoreFirst = false;
  // The paste command follows the clipboard: it is enabled only while a picture can be taken from
  // it.
  clip_->SetOnClipChange([this](TQxClipDetector*) { window_.Action("actPaste")->setEnabled(ClipboardHasPicture()); });
  // These two need a picture; PictureTaken enables them when the first one arrives.
  for (const char* name : {"actSetRange", "actSetSize"}) window_.Action(name)->setEnabled(false);
  SetHelpContexts();
  // The scanner commands stay greyed for the whole run where the scanner library does not load.
  bool scanner = ScannerAvailable ? ScannerAvailable() : TwainAvailable();
  for (const char* name : {"actSelectTwain", "actInputTwain"}) window_.Action(name)->setEnabled(scanner);
}

// F1 over the window, a panel's picture, copy or save button opens its page.
void TPikraController::SetHelpContexts() {
  SetHelpContext(&window_, kHelpMainWindow);
  for (int i = 0; i < 8; ++i) {
    TPanelSlot& slot = window_.Slot(i);
    SetHelpContext(slot.sboxImg, kHelpPanel);
    SetHelpContext(slot.btnCopy, kHelpCopyButton);
    SetHelpContext(slot.btnSave, kHelpSaveButton);
  }
}

// The options dialog; a changed preview option is kept for the open dialog and stored at the end.
void TPikraController::mitemOptionClick() {
  engine_.Resume();
  flags_.previewQuality = RunOptionDialog(&window_, flags_.previewQuality);
}

// Runs once the window is visible, so messages about the start argument appear over it. A lone
// "/c", in either case, pastes the clipboard picture; otherwise the first argument is opened as a
// file and further ones are ignored.
void TPikraController::FormShow() {
  recent_.Load();
  RebuildRecentMenu();
  if (arguments_.size() == 1 && arguments_[0].toLower() == QStringLiteral("/c") &&
      window_.Action("actPaste")->isEnabled()) {
    Guarded([this] { mitemPasteClick(); });
    return;
  }
  if (!arguments_.isEmpty()) Guarded([this] { OpenPictureFile(arguments_[0]); });
}

// Called after the event loop while the window and the engine still exist, since the values are
// read from both. The writes share one try block, so their order decides which values are stored
// before a failure.
void TPikraController::FormDestroy() {
  try {
    recent_.Save();
    if (restorePos_) restorePos_->Save();
    WriteConvertSettings(convert_);
    WriteSelectionSetting(engine_.Selection());
    // The engine holds the current state of this flag during the run, so it is copied back before
    // the flags are written. The preview flag is kept in flags_ itself.
    flags_.calcPngSize = engine_.CalcPNGSize();
    WriteFlagsSetting(flags_);
    WriteReductionQualitySetting(engine_.ReductionQuality());
    WriteShowQualitySetting(engine_.QualityInLabel());
    WriteBackgroundSizesSetting(engine_.SizesInBackground());
    WriteOptimizeSetting(engine_.Optimize());
    WriteMinPsnrSetting(engine_.MinPsnr());
    WriteLoadOptionsSetting(engine_.LoadOptions());
  } catch (const ERegistryError& e) {
    // A refused write ends the remaining ones; the previous run's values stay.
    std::fprintf(stderr, "pikra: %s\n", e.what());
  }
}

// Switches between two modes by changing a copy and handing it back whole, which leaves the number
// of refining passes as it was.
void TPikraController::ToggleGentleDither() {
  TReductionQuality quality = engine_.ReductionQuality();
  quality.ditherMode = quality.ditherMode == TDitherMode::Clamped ? TDitherMode::Classic : TDitherMode::Clamped;
  engine_.SetReductionQuality(quality);
}

// One method serves the three load options: the member pointer names the field to flip, and the
// other fields keep their values.
void TPikraController::ToggleLoadOption(bool TLoadOptions::*option) {
  TLoadOptions options = engine_.LoadOptions();
  options.*option = !(options.*option);
  engine_.SetLoadOptions(options);
}

// Zero passes means off. Switching back on uses the default count, so a different stored count
// does not survive being switched off and on.
void TPikraController::ToggleRefinePalette() {
  TReductionQuality quality = engine_.ReductionQuality();
  quality.refineIterations = quality.refineIterations > 0 ? 0 : kDefaultRefineIterations;
  engine_.SetReductionQuality(quality);
}

// Sets the checks from the engine and never the other way round. Variant actions are recognised by
// a tag above 0; the named ones have tag 0 and are set one by one below. A new checkable command
// needs its line here, or its check will not follow the stored setting.
void TPikraController::SyncActions() {
  for (QAction* action : window_.Actions()) {
    int tag = action->data().toInt();
    if (tag > 0) action->setChecked(engine_.Selection().IsChecked(tag));
  }
  window_.Action("actDither")->setChecked(engine_.Selection().dither);
  window_.Action("actGentleDither")->setChecked(engine_.ReductionQuality().ditherMode == TDitherMode::Clamped);
  window_.Action("actRefinePalette")->setChecked(engine_.ReductionQuality().refineIterations > 0);
  window_.Action("actProgressive")->setChecked(engine_.Selection().progressive);
  window_.Action("actCalcPNGSize")->setChecked(engine_.CalcPNGSize());
  window_.Action("actInterlace")->setChecked(engine_.Interlace());
  window_.Action("actShowPsnr")->setChecked(engine_.QualityInLabel());
  window_.Action("actBackgroundPngSize")->setChecked(engine_.SizesInBackground());
  window_.Action("actOptimize")->setChecked(engine_.Optimize());
  window_.Action("actMinPsnr")->setChecked(engine_.MinPsnr() > 0);
  window_.Action("actAutoOrient")->setChecked(engine_.LoadOptions().AutoOrient);
  window_.Action("actColourManagement")->setChecked(engine_.LoadOptions().ColourManagement);
  window_.Action("actKeepAlpha")->setChecked(engine_.LoadOptions().KeepAlpha);
}

// Gives the slots their variants again after a layout change. All tags are assigned before the
// first UpdatePanel, because that method calls back here when it finds a slot with an old tag;
// mixing the two steps would recurse.
void TPikraController::SyncPanels() {
  const TPanelAssignment& panels = engine_.Panels();
  for (int i = 0; i < 8; ++i) {
    window_.AssignSlot(i, engine_.PanelTag(i), Q(engine_.PanelCaption(i)));
  }
  window_.FormResize();
  for (int i = 0; i < static_cast<int>(panels.tags.size()); ++i) UpdatePanel(i);
}

// Refreshes the texts, colour, buttons and picture of one panel. Numbers outside the eight slots
// are ignored.
void TPikraController::UpdatePanel(int panel) {
  if (panel < 0 || panel >= 8) return;
  TPanelSlot& slot = window_.Slot(panel);
  // The slot still shows another variant, so the whole layout is renewed; that pass also updates
  // this panel.
  if (slot.tag != engine_.PanelTag(panel)) {
    SyncPanels();
    return;
  }
  using TForm = TVariantEngine::TSizeLabelForm;
  // The size label in up to three forms, the full one first and the shorter ones after it. A form
  // equal to the one before it is left out, so the list holds one to three entries.
  QStringList forms{Q(engine_.SizeLabel(panel))};
  for (TForm shorter : {TForm::Size, TForm::Number}) {
    const QString form = Q(engine_.SizeLabel(panel, shorter));
    if (forms.last() != form) forms << form;
  }
  // The panel of the smallest file reaching the quality floor has its size in the mark's colour.
  QPalette sizeColours = slot.lblType->palette();
  // The palette starts from the type label's, which is not marked, so a panel that has lost the
  // mark returns to the normal colour.
  if (panel == engine_.SmallestPanelReaching()) sizeColours.setColor(QPalette::WindowText, kFloorMarkColour);
  slot.lblSize->setPalette(sizeColours);
  window_.SetPanelTexts(panel, forms, Q(engine_.PanelToolTip(panel)));
  bool enabled = engine_.PanelButtonsEnabled(panel);
  slot.btnCopy->setEnabled(enabled);
  slot.btnSave->setEnabled(enabled);
  window_.SetPboxRect(panel);
  slot.pboxkImg->update();
  // The condition line is the window's status line: it also says what the load did not keep.
  QString line = Q(engine_.ConditionLine());
  // The line is built anew at each update, so the warnings do not pile up; a full-width space
  // separates them.
  for (TLoadWarning warning : engine_.LoadWarnings()) line += QStringLiteral("　") + Q(LoadWarningNote(warning));
  window_.lblOrgColNum()->setText(line);
  window_.lblOrgColNum()->adjustSize();
}

// Qt has flipped the check before this runs, so the handler only corrects it where the engine did
// not follow. With no panel free the check is taken off again; where the engine left the selection
// as it was, the check is put back.
void TPikraController::mitemDispClick(QAction* action) {
  int tag = action->data().toInt();
  switch (engine_.ToggleVariant(tag)) {
    case TToggleResult::RefusedFull:
      Beep();
      action->setChecked(false);
      break;
    case TToggleResult::Unchanged:
      action->setChecked(true);
      break;
    case TToggleResult::Changed:
      break;
  }
}

// Made at the first use and then kept, so later calls get the same dialog object. Settings that
// can change between calls belong in RunOpenDialog.
TOpenPreviewDialogV& TPikraController::OpenDialog() {
  if (!openDialog_) {
    openDialog_ = std::make_unique<TOpenPreviewDialogV>(&window_);
    openDialog_->PreviewTypes = TOpenPreviewDialogV::opdftGraphic;
    openDialog_->RegistryKey = kPikraKey;
    openDialog_->RegistryName = "OPrevDlg";
    openDialog_->HelpContext = kHelpOpenDialog;
  }
  return *openDialog_;
}

TSaveDialogVex& TPikraController::SaveDialog() {
  if (!saveDialog_) {
    saveDialog_ = std::make_unique<TSaveDialogVex>(&window_);
    saveDialog_->DefaultExt = QStringLiteral("bmp");
    saveDialog_->RegistryKey = kPikraKey;
    saveDialog_->RegistryName = "SaveDlg";
  }
  return *saveDialog_;
}

QString TPikraController::RunOpenDialog(const QString& title, const QString& folder) {
  TOpenPreviewDialogV& d = OpenDialog();
  // Set again for each call, as the preview option may have changed since the last one.
  d.OptionsEx = TOpenPreviewDialogV::opdoPreview;
  if (!flags_.previewQuality) d.OptionsEx |= TOpenPreviewDialogV::opdoQuick;
  d.setWindowTitle(title);
  if (!folder.isEmpty()) d.setDirectory(folder);
  // The dialog object is reused, so the name chosen last time has to be cleared.
  SetDialogFileName(d, QString());
  return d.Execute() ? d.FileName() : QString();
}

// Returns an empty name when the user cancels; selectedFilter is then left as the caller passed
// it.
QString TPikraController::RunSaveDialog(const QString& title, const QString& proposed, const QString& filter,
                                        QString& selectedFilter) {
  TSaveDialogVex& d = SaveDialog();
  d.setWindowTitle(title);
  d.Filter = S(filter);
  // A folder alone opens the dialog there with no name; a path proposes its name in its folder.
  bool folderOnly = QFileInfo(proposed).isDir();
  if (folderOnly) d.setDirectory(proposed);
  SetDialogFileName(d, folderOnly ? QString() : proposed);
  if (!d.Execute()) return QString();
  selectedFilter = d.selectedNameFilter();
  return d.FileName();
}

// The folder and the recent entry are stored before the file is loaded, so they remain even if
// loading fails.
void TPikraController::mitemOpenClick() {
  if (Running()) return;
  engine_.Resume();
  QString folder = Q(ReadPikraValue("InitData"));
  QString name = AskOpenName(QStringLiteral("ファイルを開く"), folder);
  if (name.isEmpty()) return;
  WritePikraValue("InitData", S(QFileInfo(name).absolutePath()));
  recent_.Add(S(name));
  RebuildRecentMenu();
  OpenPictureFile(name);
}

// The common way in for the open command, the recent files, drops and the start argument. On
// failure the title, the file name and the enabled state of the commands stay as they were.
bool TPikraController::OpenPictureFile(const QString& name) {
  if (Running()) return false;
  QElapsedTimer timer;
  timer.start();
  std::string why;
  if (!engine_.OpenFile(S(name), nullptr, &why)) {
    // The reason goes on the line below the message.
    ShowLoadError(QString::fromUtf8(kLoadFailedText) + '\n' + QString::fromStdString(why));
    return false;
  }
  PictureTaken();
  SetFileTitle(name);
  if (qEnvironmentVariableIntValue("PIKRA_TIMING") == 1) {
    // A plain update would paint later; repaint paints at once, so the measured time includes the
    // painting and the count below sees the variants it made.
    window_.repaint();
    int made = 0;
    for (int tag : engine_.Panels().tags) made += engine_.VariantMade(tag);
    std::fprintf(stderr, "pikra: %s opened and %d of %d panels painted in %lld ms\n", name.toLocal8Bit().constData(), made,
                 static_cast<int>(engine_.Panels().tags.size()),
                 static_cast<long long>(timer.elapsed()));
  }
  return true;
}

void TPikraController::PictureTaken() {
  window_.Action("actSetSize")->setEnabled(true);
  SyncPanels();
  window_.Action("actSetRange")->setEnabled(true);
}

void TPikraController::mitemSetRangeClick() {
  if (Running() || !engine_.HasPicture()) return;
  engine_.Resume();
  TfrmSetRange dialog(&window_);
  dialog.SetupRange(engine_.WorkPicture(), engine_.Mask(), engine_.TrimRect(), engine_.TransColor(), engine_.HasTrans(),
                    rangeView_.Zoom, rangeView_.Scroll.X, rangeView_.Scroll.Y);
  const bool ok = RunModal(dialog) == QDialog::Accepted;
  // Zoom and scroll positions are remembered after Cancel too.
  rangeView_ = {dialog.Zoom(), TPoint{dialog.HScroll(), dialog.VScroll()}};
  // Cancel ends here, before the results are taken from the editor, so the engine keeps its former
  // mask, range and transparent colour.
  if (!ok) return;
  TrecPicture mask{}, view{};
  TPictureGuard guardMask(mask), guardView(view);
  const TRect range = dialog.Editor().ReleaseResults(mask, view);
  const TRangeModel& result = dialog.Editor().Model();
  engine_.AcceptRange(mask, view, result.HasTrans, result.TransColor, range);
}

// Takes the clipboard picture like a file without a name. With no picture on the clipboard it ends
// silently; a picture the engine cannot take gives a message and leaves the title alone.
void TPikraController::mitemPasteClick() {
  if (Running()) return;
  engine_.Resume();
  void* dib = ClipboardPackedDib();
  if (!dib) return;
  // The block is owned here and freed at each way out, including an exception from the engine.
  std::unique_ptr<void, void (*)(void*)> release(dib, [](void* p) { GlobalFreeV(p); });
  if (!engine_.PastePackedDib(dib)) {
    ShowLoadError(QString::fromUtf8(kPasteFailedText));
    return;
  }
  PictureTaken();
  // The empty name brings back the plain title and leaves the save dialog only a folder to
  // propose.
  SetFileTitle(QString());
}

void TPikraController::mitemSelectTwainClick() { TWAIN_SelectImageSource(&window_); }

void TPikraController::mitemInputTwainClick() {
  if (Running()) return;
  void* dib = TwainAcquireDib(&window_);
  if (!dib) return;
  // The guard holds the address of the local pointer and its deleter frees the block behind it.
  // The pointer is declared first and so outlives the guard.
  std::unique_ptr<void*, void (*)(void**)> release(&dib, [](void** block) { TwainFreeDib(*block); });
  // The title and the stop state stay as they were; the save dialog no longer proposes the
  // previous file's name, which would lead straight into overwriting an unrelated file.
  if (!engine_.TakeScannedPicture(dib)) return;
  saveBaseName_.clear();
  PictureTaken();
}

// Opens only the first of several files. Guarded keeps a failed load from leaving early, so the
// window still comes to the front.
void TPikraController::DropFiles(const QStringList& files) {
  if (Running()) return;
  if (!files.isEmpty()) Guarded([this, &files] { OpenPictureFile(files.first()); });
  window_.raise();
  window_.activateWindow();
}

// The file name and the name proposed for saving are set together here; only a scan clears the
// second and keeps the first.
void TPikraController::SetFileTitle(const QString& name) {
  currentFileName_ = name;
  saveBaseName_ = name;
  QString title = name.isEmpty() ? QStringLiteral("Pikra") : QFileInfo(name).fileName() + QStringLiteral(" - Pikra");
  window_.setWindowTitle(title);
}

// Replaces the file entries between the action named recentStart and the next separator. With
// recentStart at 4 and the separator at 7, entries 5 and 6 go and the new ones are inserted before
// the separator. Without such a separator nothing is removed and the new entries go to the end of
// the menu.
void TPikraController::RebuildRecentMenu() {
  QMenu* menu = window_.RecentFilesMenu();
  if (!menu) return;
  QList<QAction*> actions = menu->actions();
  int start = -1, end = -1;
  for (int i = 0; i < actions.size(); ++i) {
    if (actions[i]->objectName() == QStringLiteral("recentStart")) start = i;
    else if (start >= 0 && end < 0 && actions[i]->isSeparator()) end = i;
  }
  // The indices refer to the copied list, which does not shift while the menu loses its entries.
  for (int i = start + 1; i < end; ++i) menu->removeAction(actions[i]);
  QAction* before = end >= 0 ? actions[end] : nullptr;
  int number = 1;
  for (const std::string& file : recent_.Items()) {
    // The file name is filled in last, so a percent sign with a digit in it is not taken for a
    // placeholder.
    auto* entry = new QAction(QStringLiteral("&%1 %2").arg(number++).arg(Q(file)), menu);
    // Copied for the handler, because the recent list may change before the entry is chosen.
    QString name = Q(file);
    connect(entry, &QAction::triggered, this, [this, name] { Guarded([this, name] { OpenPictureFile(name); }); });
    menu->insertAction(before, entry);
  }
}

// Saves the variant shown in a panel, and does nothing until that variant has been made. The tag
// decides the title, the filter and the proposed name.
void TPikraController::btnSaveClick(int tag) {
  if (!engine_.VariantMade(tag)) return;
  QString folder = Q(ReadPikraValue("InitData"));
  QString proposed = Q(SaveProposedName(tag, S(saveBaseName_)));
  // With no name to propose the folder is passed instead; RunSaveDialog recognises a folder and
  // opens there with an empty name field.
  if (proposed.isEmpty()) proposed = folder;
  QString selectedFilter;
  QString name =
      AskSaveName(Q(SaveDialogTitle(tag, engine_.PatternBits())), proposed, Q(SaveDialogFilter(tag)), selectedFilter);
  if (name.isEmpty()) return;
  // Completed before saving, so the engine receives the full file name.
  name = WithDefaultExtension(name, selectedFilter);
  WritePikraValue("InitData", S(QFileInfo(name).absolutePath()));
  std::string message = engine_.SaveVariant(tag, S(name));
  // An empty message shows no box; any other text goes to the user as it is.
  if (!message.empty()) ShowMessageBoxV(message, "Pikra", TMessageIcon::None);
}

void TPikraController::btnCopyClick(int tag) {
  void* block = engine_.VariantClipboardBlock(tag);
  if (!block) return;
  PutPackedDibOnClipboard(block);
  // The engine's block belongs to this method and is freed after the clipboard call.
  GlobalFreeV(block);
}

void TPikraController::mitemHomePageClick() {
  if (*kHomePage) {
    OpenInBrowser(QString::fromUtf8(kHomePage));
    return;
  }
  // Without a home page in the build, the command opens the help contents instead.
  ShowHelp(kHelpContents);
}

// Works without a picture too: the dialog then starts from 100 by 100 and the default size, and
// accepting it applies nothing to the engine. A new default can still be set there through the
// dialog's callback.
void TPikraController::sbtnSetSizeClick() {
  if (Running()) return;
  if (!sizeDialog_) {
    sizeDialog_ = new TfrmSetSize(&window_);
    sizeDialog_->OnDefaultSize = [this](const TSizeSetting& size) { engine_.SetDefaultSize(size); };
  }
  const TrecPicture& loaded = engine_.LoadedPicture();
  if (engine_.HasPicture())
    sizeDialog_->Setup(RecPictureWidth(loaded), RecPictureHeight(loaded), engine_.CurrentSize());
  else
    sizeDialog_->Setup(100, 100, engine_.DefaultSize());
  if (RunSizeDialog(*sizeDialog_) != QDialog::Accepted || !engine_.HasPicture()) return;
  engine_.ApplySize(sizeDialog_->Setting());
}

// Opens the progress window and locks the main window for a run. Each call has to be matched by
// EndRun, which undoes the locks; a progress window left from before is deleted first. With
// showNow false the window is created but not shown here.
void TPikraController::BeginRun(TProgressRunMode mode, int total, bool showNow) {
  delete progress_;
  // No drop reaches the window while the run's pictures are in use.
  window_.setAcceptDrops(false);
  progress_ = new TfrmProgress(&window_);
  progress_->Total = total;
  progress_->Mode = static_cast<uint8_t>(mode);
  progress_->CentreOverOwner();
  window_.SetCommandsEnabled(false);
  // Called before the window is shown, so the receiver sees it fully set up.
  if (ProgressCreated) ProgressCreated(*progress_);
  if (showNow) progress_->show();
}

void TPikraController::SetMode(TProgressRunMode mode) {
  if (progress_) progress_->Mode = static_cast<uint8_t>(mode);
}

// The callback refers to this object and must not be used after the controller is gone.
TProgressCallback TPikraController::Callback() {
  return TProgressCallback::Of<TPikraController, &TPikraController::ReportProgress>(*this);
}

void TPikraController::ReportProgress(int index, int percent, const std::string& phase, bool& cancel) {
  // Without a progress window the report is dropped and cancel keeps the caller's value.
  if (progress_) progress_->ReportProgress(index, percent, phase, cancel);
}

// Unlocks the window and then carries out a close that CloseQuery held back.
void TPikraController::EndRun() {
  window_.SetCommandsEnabled(true);
  // Drops come back only if the drop target has been created.
  window_.setAcceptDrops(drop_ != nullptr);
  delete progress_;
  // Cleared because SetMode and ReportProgress test this pointer to know whether a progress window
  // exists.
  progress_ = nullptr;
  if (closeAfterRun_) {
    // The close asked for during the run, once the run's caller is back in the event loop.
    closeAfterRun_ = false;
    QMetaObject::invokeMethod(&window_, [this] { window_.close(); }, Qt::QueuedConnection);
  }
}
