/*
 * Runs Qt's widget save dialog: Execute sets the filters and default suffix, restores the stored
 * rectangle, waits, stores the rectangle again and takes the chosen name. FollowFilter keeps the
 * suffix in step with the file type, also while the dialog is open.
 */
#include "controls/save_dialog_vex.h"

#include "controls/file_dialog_state.h"
#include "controls/file_filter.h"
#include "controls/modal_run.h"
#include "platform/settings_store.h"
#include "platform/user_error.h"

TSaveDialogVex::TSaveDialogVex(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  if (QWidget* places = findChild<QWidget*>(QStringLiteral("sidebar"))) places->hide();
  FitDetailColumns(*this);
  connect(this, &QFileDialog::filterSelected, this, &TSaveDialogVex::FollowFilter);
}

void TSaveDialogVex::FollowFilter(const QString& nameFilter) {
  QString suffix = FilterSuffix(nameFilter);
  setDefaultSuffix(suffix.isEmpty() ? DefaultExt : suffix);
}

bool TSaveDialogVex::Execute() {
  QStringList filters = QtNameFilters(DisplayFilter(Filter));
  setNameFilters(filters);
  if (!filters.isEmpty()) selectNameFilter(filters.first());
  // filterSelected reports the user's own choices, so the first type's suffix is set by hand.
  FollowFilter(filters.value(0));
  fileName_.clear();
  if (firstRun_) {
    SizeForFirstRun(*this);
    firstRun_ = false;
  }
  bool stored = !RegistryKey.empty() && !RegistryName.empty();
  if (stored) {
    std::string value;
    GetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName, value);
    // Comes after the first-run sizing, so a stored rectangle replaces it.
    if (!value.empty()) ApplyStoredBounds(*this, ParseSaveDialogState(value, BoundsOf(*this)));
  }
  bool accepted = RunModal(*this) == QDialog::Accepted;
  HideCompleterPopups(*this);
  if (isVisible()) hide();
  // The rectangle is stored after a cancelled run too.
  if (stored) {
    try {
      SetRegistryVal(HKEY_CURRENT_USER, RegistryKey, RegistryName, FormatSaveDialogState(BoundsOf(*this)));
    } catch (const ERegistryError&) {
      // The chosen name counts more than a rectangle the settings store refuses to keep.
    }
  }
  // Stays empty after a cancel, as it was cleared above.
  if (accepted) fileName_ = selectedFiles().value(0);
  return accepted && !fileName_.isEmpty();
}
