#include "window/frm_pikra.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstring>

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
  const TrecPicture* PaintSource(int, const TRect&) const override { return &picture_; }

 protected:
  TrecPicture picture_;
};

// The same picture (at outer coordinates of its own), handing out only the part asked for, as the
// engine does for a lossy variant: a copy of those pixels whose origin is the part's corner.
class TPartModel : public TFakeModel {
 public:
  TPartModel(int w, int h) : TFakeModel(w, h) { picture_.ptOrigin = {7, 5}; }
  ~TPartModel() override { RecPictureFree(part_); }
  const TrecPicture* PaintSource(int, const TRect& part) const override {
    RecPictureFree(part_);
    const TPoint corner{picture_.ptOrigin.X + part.Left, picture_.ptOrigin.Y + part.Top};
    RecPictureCreate(part_, corner, part.Right - part.Left, part.Bottom - part.Top, 24, false);
    for (int y = 0; y < part.Bottom - part.Top; ++y)
      std::memcpy(RecPicturePixelAddress(part_, corner.X, corner.Y + y),
                  RecPicturePixelAddress(picture_, corner.X, corner.Y + y), size_t(3) * size_t(part.Right - part.Left));
    return &part_;
  }

 private:
  mutable TrecPicture part_{};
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

// Every kind of panel paints its variant: palette, JPEG, WebP (lossless too) and AVIF tags.
TEST(TfrmPikraPaint, PanelShowsTheVariantPixels) {
  TFakeModel model(4, 3);
  TWindow w(1, &model);
  const TrecPicture* p = model.Trimmed();
  const uint8_t* px = RecPicturePixelAddress(*p, 2, 1);
  for (int tag : {1, 38, 40, 59, 78}) {
    w.frm.AssignSlot(0, tag, QStringLiteral("x"));
    w.frm.FormResize();
    QImage shot = w.frm.Slot(0).pboxkImg->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(4, 3)) << tag;
    QRgb c = shot.pixel(2, 1);
    EXPECT_EQ(qBlue(c), px[0]) << tag;
    EXPECT_EQ(qGreen(c), px[1]) << tag;
    EXPECT_EQ(qRed(c), px[2]) << tag;
  }
}

// A panel painted from the part the model hands out shows what it shows painted from the whole
// variant, at every zoom and scrolled away from the corner.
TEST(TfrmPikraPaint, APartOfTheVariantPaintsLikeTheWhole) {
  TFakeModel whole(300, 200);
  TPartModel part(300, 200);
  for (int zoom : {25, 50, 100, 200, 400}) {
    SCOPED_TRACE(zoom);
    QImage shots[2];
    for (int i = 0; i < 2; ++i) {
      TWindow w(2, i == 0 ? static_cast<const TPreviewModel*>(&whole) : &part);
      w.frm.SetZoom(zoom);
      w.frm.Slot(0).sboxImg->horizontalScrollBar()->setValue(37);
      w.frm.Slot(0).sboxImg->verticalScrollBar()->setValue(23);
      QApplication::processEvents();
      shots[i] = w.frm.Slot(0).sboxImg->viewport()->grab().toImage();
    }
    EXPECT_EQ(shots[0], shots[1]);
  }
}

}  // namespace
