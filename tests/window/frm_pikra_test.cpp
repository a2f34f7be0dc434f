#include "window/frm_pikra.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "picture/rec_picture.h"

namespace {

// A model holding one picture that stands for the trimmed picture and every variant.
class TFakeModel : public TPreviewModel {
 public:
  TFakeModel(int w, int h) {
    RecPictureCreate(picture_, {}, w, h, 24, false);
    for (size_t i = 0; i < RecPictureImageSize(picture_); ++i) picture_.pBits[i] = uint8_t(i * 7);
  }
  ~TFakeModel() override { RecPictureFree(picture_); }
  const TrecPicture* Trimmed() const override { return &picture_; }
  const TrecPicture* Variant(int) const override { return &picture_; }

 private:
  TrecPicture picture_;
};

struct TWindow {
  explicit TWindow(int shown, const TPreviewModel* model = nullptr) {
    frm.SetModel(model);
    for (int i = 0; i < 8; ++i) frm.AssignSlot(i, i < shown ? i + 1 : 0, QStringLiteral("x"));
    frm.resize(1000, 700);
    frm.show();
    QApplication::processEvents();
    frm.FormResize();
  }
  TfrmPikra frm;
};

TEST(TfrmPikraGrid, CellsForOneTwoFiveAndEightPanels) {
  struct Case { int shown; int columns; int rows; };
  for (Case c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{5, 3, 2}, Case{8, 4, 2}}) {
    TWindow w(c.shown);
    QSet<int> lefts, tops;
    for (int i = 0; i < 8; ++i) {
      TPanelSlot& s = w.frm.Slot(i);
      EXPECT_EQ(s.sboxImg->isVisible(), i < c.shown) << c.shown;
      if (i < c.shown) {
        lefts.insert(s.sboxImg->x());
        tops.insert(s.sboxImg->y());
      }
    }
    EXPECT_EQ(lefts.size(), c.columns) << c.shown;
    EXPECT_EQ(tops.size(), c.rows) << c.shown;
  }
}

TEST(TfrmPikraZoom, LimitsSizesAndCombo) {
  TFakeModel model(10, 10);
  TWindow w(2, &model);
  QAction* zoomIn = w.frm.Action("actZoomIn");
  QAction* zoomOut = w.frm.Action("actZoomOut");
  for (int i = 0; i < 5; ++i) zoomIn->trigger();
  EXPECT_EQ(w.frm.Zoom(), 400);
  EXPECT_EQ(w.frm.Slot(0).pboxkImg->size(), QSize(40, 40));
  EXPECT_EQ(w.frm.TBXCmbZoom()->currentText(), QStringLiteral("400%"));
  for (int i = 0; i < 6; ++i) zoomOut->trigger();
  EXPECT_EQ(w.frm.Zoom(), 25);
  EXPECT_EQ(w.frm.Slot(1).pboxkImg->size(), QSize(2, 2));
  // Ctrl + wheel at the end of the list does nothing but is still taken.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.frm.Slot(0).sboxImg->viewport(), &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(w.frm.Zoom(), 25);
  QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.frm.Slot(0).sboxImg->viewport(), &up);
  EXPECT_EQ(w.frm.Zoom(), 50);
}

TEST(TfrmPikraScroll, OnePanelScrolledMovesAll) {
  TFakeModel model(3000, 2000);
  TWindow w(4, &model);
  w.frm.Slot(2).sboxImg->horizontalScrollBar()->setValue(321);
  w.frm.Slot(2).sboxImg->verticalScrollBar()->setValue(123);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.frm.Slot(i).sboxImg->horizontalScrollBar()->value(), 321) << i;
    EXPECT_EQ(w.frm.Slot(i).sboxImg->verticalScrollBar()->value(), 123) << i;
  }
}

TEST(TfrmPikraPaint, PanelShowsTheVariantPixels) {
  TFakeModel model(4, 3);
  TWindow w(1, &model);
  QImage shot = w.frm.Slot(0).pboxkImg->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(4, 3));
  const TrecPicture* p = model.Variant(1);
  const uint8_t* px = RecPicturePixelAddress(*p, 2, 1);
  QRgb c = shot.pixel(2, 1);
  EXPECT_EQ(qBlue(c), px[0]);
  EXPECT_EQ(qGreen(c), px[1]);
  EXPECT_EQ(qRed(c), px[2]);
}

}  // namespace
