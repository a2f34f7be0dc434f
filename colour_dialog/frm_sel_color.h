// The colour picker window: a full-colour field with a bar for the selected channel (continuous or
// in blocks), the 125-colour palette and the web colours, six channel fields (R, G, B, hue,
// saturation, brightness), a dropper that samples the screen, an old/new swatch and copy and paste
// of a colour through the clipboard. Blocks show their values in hints coloured like the block.
#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <memory>

#include "colour_dialog/colour_picker_model.h"
#include "controls/edit_track_bar_vex.h"
#include "controls/owned_form_vex.h"
#include "controls/paint_box_vex.h"

class TQxClipDetector;

class TfrmSelColor : public TfrmOwnedFormVex {
  Q_OBJECT
 public:
  explicit TfrmSelColor(QWidget* owner);
  ~TfrmSelColor() override;

  // The colour the picker starts with (and the old colour of the swatch).
  void SetStartColour(TColorRef colour);
  // The help page F1 and the help button ask for; none (0) leaves the button disabled.
  void SetHelpContextOf(int context);
  TColorRef Colour() const { return picker_.Colour(); }
  const TColourPicker& Picker() const { return picker_; }
  // What the field and the bar show: the selected channel on the full-colour page, else the page.
  int DisplayKind() const;
  // Any way of choosing a colour ends here: fields refreshed, swatch, field and bar repainted.
  void SetColour(TColorRef colour, bool keepHsv);
  // The dropper is off where the platform cannot read the screen.
  bool DropperAvailable() const { return dropperAvailable_; }

  QTabWidget* PageControl = nullptr;
  TPaintBoxVex* pboxPalette = nullptr;
  TPaintBoxVex* pboxVBar = nullptr;
  QCheckBox* cboxBlock = nullptr;
  TPaintBoxVex* pboxPal = nullptr;
  TPaintBoxVex* pboxWeb = nullptr;
  std::array<QRadioButton*, 6> rbtnChannel{};
  std::array<TEditTrackBarVex*, 6> edtChannel{};
  std::array<QLabel*, 3> lblRgb{};
  QCheckBox* cboxHex = nullptr;
  QCheckBox* cboxPreview = nullptr;  // hidden: kept for the stored layout only
  TPaintBoxVex* pboxColor = nullptr;
  TPaintBoxVex* pboxSpoit = nullptr;
  QToolButton* sbtnColorCopy = nullptr;
  QToolButton* sbtnColorPaste = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

  // The hint a block shows (the hint window's text and background), or an empty text for none.
  struct THint {
    QString text;
    TColorRef background = 0;
    QRect area;  // the block, one pixel larger, in the paint box's coordinates
  };
  THint HintAt(TPaintBoxVex* box, QPoint at) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateFullPage();
  void RefreshFields();
  void FieldChanged(int channel);
  void ChannelClick(int channel);
  void HexClick();
  void PaintField(TPaintBoxVex* box, QPainter& painter);
  void PaintBar(QPainter& painter);
  void PaintGrid(TPaintBoxVex* box, QPainter& painter, int kind);
  void PaintSwatch(QPainter& painter);
  void PaintSpoit(QPainter& painter);
  void FieldMouse(TPaintBoxVex* box, QMouseEvent* event, bool press);
  void BarMouse(QMouseEvent* event, bool press);
  void BlockClick(TPaintBoxVex* box, QPoint at, bool twice);
  void SpoitMouse(QMouseEvent* event, int phase);
  void RepaintPictures();
  // The fields and the pictures after the picker's colour changed.
  void ShowColour();
  // What a paint box shows: its page's grid, or the selected channel on the full-colour page.
  int BoxKind(const TPaintBoxVex* box) const;
  // The hint of the block under the pointer, shown as soon as the pointer enters the block.
  void ShowBlockHint(TPaintBoxVex* box, const QPoint& at);
  void HideHint();

  TColourPicker picker_;
  int updating_ = 0;
  bool fieldDrag_ = false, barDrag_ = false, dropperActive_ = false;
  bool dropperAvailable_ = false;
  std::unique_ptr<TQxClipDetector> clip_;
  QLabel* hint_ = nullptr;
  QRect hintArea_;
  TPaintBoxVex* hintBox_ = nullptr;
};
