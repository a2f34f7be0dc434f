/*
 * Builds an owned dialog in the shared font and centres it by frame rectangles.
 */
#include "controls/owned_form_vex.h"

#include <stdexcept>

#include "controls/window_services.h"
#include "support/placement.h"

namespace {

// Runs inside the base initialiser, so a null owner throws before any QDialog exists.
QWidget* RequireOwner(QWidget* owner) {
  if (!owner) throw std::invalid_argument("TfrmOwnedFormVex: the owner must be a window");
  return owner;
}

}  // namespace

TfrmOwnedFormVex::TfrmOwnedFormVex(QWidget* owner) : QDialog(RequireOwner(owner)), owner_(owner) {
  QFont f = font();
  f.setFamily(DialogFontFamily());
  setFont(f);
}

void TfrmOwnedFormVex::CentreOverOwner() {
  const TPoint at = CentreOwnedForm(ToTRect(owner_->frameGeometry()), ToTRect(frameGeometry()));
  move(at.X, at.Y);
}
