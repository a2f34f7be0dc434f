// Base of every secondary dialog: an owned window of its creator that stays above it and is
// minimised with it, using the dialog font of DialogFontFamily().
#pragma once
#include <QDialog>

class TfrmOwnedFormVex : public QDialog {
  Q_OBJECT
 public:
  // The owner must be a widget; a null owner is a programming error (std::invalid_argument).
  explicit TfrmOwnedFormVex(QWidget* owner);
  QWidget* Owner() const { return owner_; }
  // Moves the form so that it stands centred over its owner (never left of or above 0).
  void CentreOverOwner();

 private:
  QWidget* owner_;
};
