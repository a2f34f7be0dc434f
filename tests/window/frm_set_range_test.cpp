/*
 * Exercises the range dialog with synthetic clicks, keys and wheel turns, and checks the pixels it
 * paints, its range, mask and scroll offsets, and the settings it keeps. DialogFixture owns the
 * picture model and a private settings folder, and opens dialogs on them; a second opening within
 * one test sees what the first one stored. Events are sent directly to a widget, so their effect
 * can be checked on the next line. In paint box coordinates the picture begins 10 pixels in from
 * the left and top at each zoom tested, hence the 10 added to many points.
 */
#include "window/frm_set_range.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include "common/temp_folder.h"
#include "platform/settings_store.h"
#include "range/range_fixture.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\QUILLO\\Pikra";

// Member order matters: `env` needs the folder's path. A dialog from Open is a child of `owner`
// yet held by a unique_ptr, so it has to be destroyed before the fixture, or `owner` would delete
// it first; the tests declare it after the fixture for that.
struct DialogFixture {
  TTempFolder folder;
  TScopedEnv env{"XDG_CONFIG_HOME", folder.Path()};
  QWidget owner;
  TRangeModel main;

  // A w × h picture: grey with a red block at (10..19, 10..19).
  void Load(int w, int h) {
    LoadRows(main, Rows(h, std::string(w, '@')));
    // Colours are given as 0xBBGGRR, so 0x0000FF is red. The extra bounds cut the block off in a
    // picture smaller than 20 pixels a side.
    for (int y = 10; y < 20 && y < h; ++y)
      for (int x = 10; x < 20 && x < w; ++x) SetColour(main.WorkPicture, x, y, 0x0000FF);
  }
  std::unique_ptr<TfrmSetRange> Open(int zoom = 100, int h = 0, int v = 0) {
    auto dialog = std::make_unique<TfrmSetRange>(&owner);
    dialog->SetupRange(main.WorkPicture, main.Mask, TrimRange(main), 0x00FF00, false, zoom, h, v);
    dialog->show();
    // Lets the pending show and layout events run before a test reads sizes or scroll offsets.
    QApplication::processEvents();
    return dialog;
  }
};

// The colour the paint box shows at a point.
QRgb Shown(TfrmSetRange& d, QPoint p) { return d.pboxView->grab().toImage().pixel(p); }

// The release names the left button as its cause but lists no button as still held, as Qt reports
// a real one.
void Click(QWidget* on, QPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
  const QPointF local(at), global(on->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, m);
  QApplication::sendEvent(on, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, m);
  QApplication::sendEvent(on, &release);
}

void SendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, m);
  QApplication::sendEvent(to, &press);
}

TEST(TfrmSetRange, ShowsThePictureWithMarginAndTransparentPartsInTheirColour) {
  DialogFixture f;
  f.Load(40, 30);
  auto d = f.Open(200);
  // 40 × 30 at 200 % is 80 × 60, plus 10 pixels of margin on every side, which does not grow with
  // the zoom.
  EXPECT_EQ(d->pboxView->size(), QSize(100, 80));
  EXPECT_EQ(Shown(*d, {5, 40}), qRgb(128, 128, 128));
  EXPECT_EQ(Shown(*d, {10 + 2 * 15, 10 + 2 * 15}), qRgb(255, 0, 0));
  EXPECT_EQ(d->lblSize->text(), QString::fromUtf8("サイズ=(40, 30)"));
  // A click with the add-transparent tool marks the red block, shown in the transparent colour.
  Click(d->pboxView, QPoint(10 + 2 * 12, 10 + 2 * 12));
  EXPECT_TRUE(d->Editor().Model().HasTrans);
  EXPECT_EQ(Shown(*d, {10 + 2 * 15, 10 + 2 * 15}), qRgb(0, 255, 0));
  d->btnClearMask->click();
  EXPECT_FALSE(d->Editor().Model().HasTrans);
  EXPECT_EQ(Shown(*d, {10 + 2 * 15, 10 + 2 * 15}), qRgb(255, 0, 0));
}

TEST(TfrmSetRange, ArrowKeysMoveTheRangeWhicheverControlHasTheFocus) {
  DialogFixture f;
  f.Load(40, 30);
  auto d = f.Open();
  // Both ends of a range are inclusive: 5 to 14 is 10 pixels. Shift+Right below moves the whole
  // range by 5, while Ctrl+Down moves just the bottom edge by 1, giving the height 15 - 5 + 1 =
  // 11.
  d->Editor().ApplyRange({5, 5, 14, 14});
  d->btnOK->setFocus();
  SendKey(d->btnOK, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(d->Editor().Range(), (TRect{10, 5, 19, 14}));
  SendKey(d->rgrpZoom->button(2), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(d->Editor().Range(), (TRect{10, 5, 19, 15}));
  EXPECT_TRUE(d->rgrpZoom->button(2)->isChecked());  // the zoom choice did not move
  EXPECT_EQ(d->lblSize->text(), QString::fromUtf8("サイズ=(10, 11)"));
  // Space switches the tools.
  EXPECT_TRUE(d->sbtnAddTrans->isChecked());
  // A button normally takes Space as a click, so sending it to Cancel shows that the dialog gets
  // the key first.
  SendKey(d->btnCancel, Qt::Key_Space);
  EXPECT_TRUE(d->sbtnHand->isChecked());
  EXPECT_EQ(d->Drag().State(), dsHand);
}

TEST(TfrmSetRange, ZoomKeepsTheCentreAndCtrlWheelSteps) {
  DialogFixture f;
  f.Load(400, 600);
  auto d = f.Open(100, 37, 21);
  EXPECT_EQ(d->HScroll(), 37);
  EXPECT_EQ(d->VScroll(), 21);
  const QSize visible = d->sboxView->viewport()->size();
  // The point in the middle of the view, margin included. With a viewport 600 wide it is 300 + 37
  // = 337; at 200 % it lies at 674, so the offset expected below is 674 - 300 = 374.
  const int centreX = (visible.width() / 2 + 37) * 100 / 100;
  d->rgrpZoom->button(3)->click();
  EXPECT_EQ(d->Zoom(), 200);
  EXPECT_EQ(d->pboxView->width(), 820);
  EXPECT_EQ(d->HScroll(), centreX * 2 - visible.width() / 2);
  // The notches go from 200 to 400 to 800, and the third finds the end of the list.
  for (int i = 0; i < 3; ++i) {
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(d->sboxView->viewport(), &wheel);
  }
  EXPECT_EQ(d->Zoom(), 800);  // forward at 800 % changes nothing
  EXPECT_TRUE(d->rgrpZoom->button(5)->isChecked());
}

TEST(TfrmSetRange, RemembersTheToolBetweenOpenings) {
  DialogFixture f;
  f.Load(40, 30);
  {
    auto d = f.Open();
    EXPECT_TRUE(d->sbtnAddTrans->isChecked());
    d->sbtnHand->click();
  }
  // Read after the first dialog is gone, so the value must come from the store.
  std::string flag;
  GetRegistryVal(HKEY_CURRENT_USER, kKey, "SetRFlg", flag);
  EXPECT_EQ(flag, "1");
  auto d = f.Open();
  EXPECT_TRUE(d->sbtnHand->isChecked());
  EXPECT_EQ(d->Drag().State(), dsHand);
}

// The tolerance reaches both fills, starts at 0 (exact) and is kept between openings; a stored
// value that is not a tolerance reads as 0.
TEST(TfrmSetRange, FillToleranceMarksNearColoursAndIsKept) {
  DialogFixture f;
  f.Load(40, 30);
  SetColour(f.main.WorkPicture, 15, 15, 0x0000F0);  // a slightly darker red inside the block
  SetColour(f.main.WorkPicture, 30, 5, 0x0000F4);   // and one apart from it
  // At 100 % this hits picture pixel (12, 12), plain red inside the block.
  const QPoint block(10 + 12, 10 + 12);
  const struct {
    int tolerance;
    Qt::KeyboardModifiers modifiers;
    bool inside, apart;
  } cases[] = {
      {0, Qt::NoModifier, false, false},
      {0, Qt::AltModifier, false, false},
      {15, Qt::NoModifier, true, false},   // contiguous: the pixel apart is not reached
      {15, Qt::AltModifier, true, true},   // the same colour everywhere
      {14, Qt::AltModifier, false, true},  // 255 − 240 = 15 is beyond 14, 255 − 244 is not
  };
  for (const auto& c : cases) {
    auto d = f.Open();
    EXPECT_EQ(d->edtTolerance->value(), 0) << "starts exact";
    d->edtTolerance->setValue(c.tolerance);
    Click(d->pboxView, block, c.modifiers);
    const TRangeModel& m = d->Editor().Model();
    EXPECT_EQ(*RecPicturePixelAddress(m.Mask, 12, 12), 255);
    EXPECT_EQ(*RecPicturePixelAddress(m.Mask, 15, 15) == 255, c.inside) << c.tolerance << " " << int(c.modifiers);
    EXPECT_EQ(*RecPicturePixelAddress(m.Mask, 30, 5) == 255, c.apart) << c.tolerance << " " << int(c.modifiers);
    // The tolerance outlives the dialog, so without this the next pass would not start at 0.
    d->edtTolerance->setValue(0);
  }
  {
    auto d = f.Open();
    d->edtTolerance->setValue(40);
  }
  std::string stored;
  GetRegistryVal(HKEY_CURRENT_USER, kKey, "SetRTol", stored);
  EXPECT_EQ(stored, "40");
  EXPECT_EQ(f.Open()->edtTolerance->value(), 40);
  for (const char* damaged : {"-7", "999", "x"}) {
    SetRegistryVal(HKEY_CURRENT_USER, kKey, "SetRTol", damaged);
    // A number that is too large comes back as 255, the widest difference a colour channel can
    // have; a negative one or plain text comes back as 0.
    const int expected = std::string(damaged) == "999" ? 255 : 0;
    EXPECT_EQ(f.Open()->edtTolerance->value(), expected) << damaged;
  }
}

TEST(TfrmSetRange, AScrolledLargePictureShowsItsVisiblePart) {
  DialogFixture f;
  f.Load(4000, 3000);
  SetColour(f.main.WorkPicture, 1600, 1300, 0x0000FF);
  auto d = f.Open(100, 1500, 1200);
  ASSERT_EQ(d->HScroll(), 1500);
  // The viewport's rectangle in paint box coordinates. Grabbing just this makes positions in
  // `part` relative to the visible corner.
  const QRect shown(d->pboxView->mapFrom(d->sboxView->viewport(), QPoint(0, 0)), d->sboxView->viewport()->size());
  QImage part = d->pboxView->grab(shown).toImage();
  // 1500 + 110 - 10 = 1600 and 1200 + 110 - 10 = 1300, the one red pixel; its right neighbour is
  // plain grey, so a shift by a single pixel would show.
  EXPECT_EQ(part.pixel(110, 110), qRgb(255, 0, 0));
  EXPECT_EQ(part.pixel(111, 110), qRgb(64, 64, 64));
}

}  // namespace
