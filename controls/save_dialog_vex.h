// The save dialog: Qt's own (non-native) file dialog for saving, without the side bar of places,
// asking before it replaces a file, remembering its rectangle in the settings store under
// RegistryKey / RegistryName ("l,t,r,b", see file_dialog_state.h). A name typed without an
// extension gets that of the selected file type (DefaultExt until a type with a plain extension
// is selected).
#pragma once
#include <QFileDialog>
#include <string>

class TSaveDialogVex : public QFileDialog {
  Q_OBJECT
 public:
  explicit TSaveDialogVex(QWidget* parent = nullptr);

  std::string RegistryKey, RegistryName;
  // "description|patterns|..." pairs.
  std::string Filter;
  QString DefaultExt;

  // Shows the dialog through RunModal (modal_run.h; title, folder and proposed name are set on it
  // beforehand) and waits; true with FileName() set when a name was chosen.
  bool Execute();
  QString FileName() const { return fileName_; }

 private:
  void FollowFilter(const QString& nameFilter);
  QString fileName_;
  bool firstRun_ = true;
};
