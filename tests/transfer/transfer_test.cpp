/*
 * Exercises clipboard watching, file drops and pictures on the clipboard. The detector watches as
 * long as it has a handler; the drop target decides at DragEnter what Drop will deliver; a picture
 * becomes a packed DIB block, goes to the clipboard and comes back as a new block. The clipboard
 * parts need a QApplication, and the detector's reports are counted after pending events have run.
 */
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
    // Must be set before the handler, because installing the handler is what makes the initial
    // report.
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
  // Drop is given no data of its own, so DragEnter has to come first with the files.
  EXPECT_EQ(target.DragEnter(&files, 0, {}), DROPEFFECT_MOVE);
  target.DragOver(0, {});
  EXPECT_EQ(seenInDragOver, DROPEFFECT_MOVE);  // set before the owner's handler runs
  target.Drop(0, {});
  EXPECT_EQ(dropped, (QStringList{"/tmp/a b.png", "/tmp/c.bmp", "/tmp/d.jpg"}));

  // Emptied so that a list kept from the first drag would show if Drop delivered it again.
  dropped.clear();
  QMimeData text;
  text.setText("not a file");
  EXPECT_EQ(target.DragEnter(&text, 0, {}), DROPEFFECT_NONE);
  EXPECT_EQ(target.Drop(0, {}), DROPEFFECT_NONE);
  EXPECT_TRUE(dropped.isEmpty());
}

}  // namespace

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "transfer/picture_clipboard.h"

namespace {

// A 3 × 2 picture with distinct pixels survives the trip to the clipboard and back, both through
// "image/bmp" and through the plain image other programs offer.
TEST(PictureClipboard, PackedDibRoundTrip) {
  QImage image(3, 2, QImage::Format_RGB32);
  const QRgb pixels[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                             {qRgb(1, 2, 3), qRgb(250, 251, 252), qRgb(128, 64, 32)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, pixels[y][x]);
  void* block = PackedDibFromImage(image);
  ASSERT_NE(block, nullptr);
  auto* header = static_cast<BITMAPINFOHEADER*>(block);
  EXPECT_EQ(header->biHeight, 2);
  // Rows follow the 40-byte header, bottom row first as the height is positive. Three pixels of
  // three bytes make 9, padded to 12, so the top row starts at 12 and its red, third in
  // blue-green-red order, is at 14.
  const uint8_t* rows = static_cast<const uint8_t*>(block) + 40;
  EXPECT_EQ(rows[12 + 2], 255);  // top row stored second: pixel (0, 0) red
  EXPECT_EQ(rows[9], 0);         // row padding is zero

  PutPackedDibOnClipboard(block);
  EXPECT_TRUE(ClipboardHasPicture());
  void* pasted = ClipboardPackedDib();
  ASSERT_NE(pasted, nullptr);
  // Ends the test on a size mismatch, since memcmp would then read beyond the shorter block.
  ASSERT_EQ(GlobalSizeV(pasted), GlobalSizeV(block));
  EXPECT_EQ(0, memcmp(pasted, block, GlobalSizeV(block)));

  // Without "image/bmp" the block is built from the image, and must still match byte for byte.
  QMimeData imageOnly;
  imageOnly.setImageData(image);
  void* fromImage = PackedDibFromMimeData(&imageOnly);
  ASSERT_NE(fromImage, nullptr);
  EXPECT_EQ(0, memcmp(fromImage, block, GlobalSizeV(block)));
  // The clipboard did not take over block; it and the two returned blocks are freed separately.
  GlobalFreeV(block);
  GlobalFreeV(pasted);
  GlobalFreeV(fromImage);
}

}  // namespace
