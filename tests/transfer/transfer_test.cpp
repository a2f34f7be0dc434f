#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include "transfer/clip_detector.h"
#include "transfer/drop_target.h"

namespace {

TEST(TQxClipDetector, IgnoreFirstDecidesTheInitialReport) {
  for (bool ignoreFirst : {true, false}) {
    TQxClipDetector detector;
    detector.IgnoreFirst = ignoreFirst;
    int reports = 0;
    detector.SetOnClipChange([&](TQxClipDetector*) { ++reports; });
    EXPECT_EQ(reports, ignoreFirst ? 0 : 1);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QApplication::processEvents();
    EXPECT_EQ(reports, ignoreFirst ? 1 : 2);
    detector.SetOnClipChange(nullptr);
    QApplication::clipboard()->setText(QStringLiteral("y"));
    QApplication::processEvents();
    EXPECT_EQ(reports, ignoreFirst ? 1 : 2);  // cleared handler: no longer watching
  }
}

TEST(TFileDropTarget, EffectsByKeysAndFileOrder) {
  struct Case { unsigned keys; TDropEffect effect; };
  for (Case c : {Case{0, DROPEFFECT_MOVE}, Case{MK_SHIFT, DROPEFFECT_MOVE}, Case{MK_CONTROL, DROPEFFECT_COPY},
                 Case{MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK}})
    EXPECT_EQ(DropEffectForKeys(c.keys), c.effect);

  QStringList dropped;
  TDropEffect seenInDragOver = DROPEFFECT_NONE;
  TFileDropTarget target([&](unsigned, QPoint&, TDropEffect& e) { seenInDragOver = e; }, nullptr, nullptr,
                         [&](const QStringList& files, unsigned, TDropEffect&, QPoint&) { dropped = files; });
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/c.bmp"),
                 QUrl::fromLocalFile("/tmp/d.jpg")});
  EXPECT_EQ(target.DragEnter(&files, 0, {}), DROPEFFECT_MOVE);
  target.DragOver(0, {});
  EXPECT_EQ(seenInDragOver, DROPEFFECT_MOVE);  // set before the owner's handler runs
  target.Drop(0, {});
  EXPECT_EQ(dropped, (QStringList{"/tmp/a b.png", "/tmp/c.bmp", "/tmp/d.jpg"}));

  dropped.clear();
  QMimeData text;
  text.setText("not a file");
  EXPECT_EQ(target.DragEnter(&text, 0, {}), DROPEFFECT_NONE);
  EXPECT_EQ(target.Drop(0, {}), DROPEFFECT_NONE);
  EXPECT_TRUE(dropped.isEmpty());
}

}  // namespace
