// Pikra's clipboard against another X program (xclip): a copied picture pastes elsewhere as PNG,
// and a PNG copied elsewhere pastes into Pikra with its pixels; a copied colour pastes elsewhere as
// text "#RRGGBB", and such a text copied elsewhere is a colour to Pikra while other texts are not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QWidget>

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "transfer/color_data.h"
#include "transfer/picture_clipboard.h"
#include "x11/x11_env.h"

namespace {

QImage Letter() {
  // A small asymmetric picture: flipped rows, mirrored columns or swapped red and blue all show.
  QImage image(6, 5, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  for (int y = 0; y < 5; ++y) image.setPixel(1, y, qRgb(255, 0, 0));
  for (int x = 1; x < 5; ++x) image.setPixel(x, 0, qRgb(255, 0, 0));
  for (int x = 1; x < 4; ++x) image.setPixel(x, 2, qRgb(255, 0, 0));
  return image;
}

// Runs a program while the event loop serves the clipboard.
QByteArray RunServing(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.start(program, args);
  if (!input.isEmpty()) {
    process.write(input);
    process.closeWriteChannel();
  }
  QElapsedTimer timer;
  timer.start();
  while (process.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    process.waitForFinished(20);
  }
  return process.readAllStandardOutput();
}

bool Ready() {
  if (!gHaveDisplay) {
    std::puts("skipped: no X display (Xvfb missing, or Qt's xcb platform does not start on it)");
    return false;
  }
  if (!HaveTool("xclip")) {
    std::puts("skipped: xclip missing");
    return false;
  }
  return true;
}

TEST(ClipboardWithXclip, CopiedPicturePastesElsewhereAsPng) {
  if (!Ready()) GTEST_SKIP() << "no X display or xclip";
  void* block = PackedDibFromImage(Letter());
  PutPackedDibOnClipboard(block);
  GlobalFreeV(block);
  QByteArray png = RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  QImage pasted;
  ASSERT_TRUE(pasted.loadFromData(png, "PNG")) << png.size();
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), Letter());
}

TEST(ClipboardWithXclip, PngCopiedElsewherePastesIntoPikra) {
  if (!Ready()) GTEST_SKIP() << "no X display or xclip";
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  Letter().save(&buffer, "PNG");
  RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-i"}, png);
  void* dib = nullptr;
  QElapsedTimer timer;
  timer.start();
  while (!dib && timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    dib = ClipboardPackedDib();
  }
  ASSERT_NE(dib, nullptr);
  void* expected = PackedDibFromImage(Letter());
  ASSERT_EQ(GlobalSizeV(dib), GlobalSizeV(expected));
  EXPECT_EQ(0, memcmp(dib, expected, GlobalSizeV(expected)));
  GlobalFreeV(dib);
  GlobalFreeV(expected);
}

// Lets Qt learn the server's current time, as a user's click on the copy button would: Qt claims
// the clipboard with the last time it saw, which X refuses when another program claimed it later.
void RefreshServerTime() {
  QWidget window;
  window.show();
  window.setWindowTitle(QStringLiteral("clipboard test"));
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits until the clipboard shows the text another program copied.
bool TextArrives(const QString& text) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000 && QApplication::clipboard()->text() != text)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  return QApplication::clipboard()->text() == text;
}

TEST(ClipboardWithXclip, CopiedColourPastesElsewhereAsText) {
  if (!Ready()) GTEST_SKIP() << "no X display or xclip";
  RefreshServerTime();
  PutColorOnClipboard(0x3399FF);
  ASSERT_TRUE(QApplication::clipboard()->ownsClipboard());
  EXPECT_EQ(RunServing("xclip", {"-selection", "clipboard", "-o"}), QByteArray("#FF9933"));
  EXPECT_EQ(RunServing("xclip", {"-selection", "clipboard", "-t", "application/x-vex-color", "-o"}),
            QByteArray("#FF9933"));
  QByteArray targets = RunServing("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("application/x-vex-color")) << targets.constData();
}

TEST(ClipboardWithXclip, TextCopiedElsewhereIsAColourOnlyWhenItNamesOne) {
  if (!Ready()) GTEST_SKIP() << "no X display or xclip";
  RunServing("xclip", {"-selection", "clipboard", "-i"}, "#00ff00");
  ASSERT_TRUE(TextArrives("#00ff00"));
  EXPECT_TRUE(ClipboardHasColor());
  EXPECT_EQ(ClipboardColor(), 0x00FF00);
  RunServing("xclip", {"-selection", "clipboard", "-i"}, "hello");
  ASSERT_TRUE(TextArrives("hello"));
  EXPECT_FALSE(ClipboardHasColor());
  EXPECT_EQ(ClipboardColor(), -1);
}

}  // namespace
