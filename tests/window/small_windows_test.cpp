/*
 * Tests the progress window, the about window and the program icon. Bar position, text and
 * throttling are first checked as plain functions, then through TfrmProgress, whose TickCount is
 * replaced by a clock the test moves by hand. The window tests expect a report to hand over a
 * pending cancel once the throttle has passed and the bar moves.
 */
#include "window/frm_progress.h"
#include "window/pikra_app.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QWidget>

#include "window/progress_logic.h"

namespace {

TEST(ProgressViewFor, BarAndTextByMode) {
  struct Case { uint8_t mode; int32_t total, index; int percent; const char* phase; int position; const char* text; };
  // The expected positions treat each phase of modes 0 and 1 as half a picture: the palette at 50
  // % with index 1 of 4 gives (100 + 25) / 4 = 31, and the second phase at 50 % gives 50 + 25 =
  // 75.
  const Case cases[] = {
      {0, 4, 1, 50, "パレット作成中", 31, "画像生成中"},
      {0, 0, 0, 50, "画像生成中", 75, "画像生成中"},
      {1, 0, 0, 40, "JPEG 圧縮中", 20, "画像生成中"},
      {1, 2, 1, 100, "JPEG 展開中", 100, "画像生成中"},
      {4, 0, 0, 33, "PNG 圧縮中", 33, "PNG サイズ計算中"},
      {5, 3, 2, 0, "/a/b.png を処理中", 66, "/a/b.png を処理中"},
  };
  for (const Case& c : cases) {
    TProgressView v = ProgressViewFor(c.mode, c.total, c.index, c.percent, c.phase);
    EXPECT_EQ(v.position, c.position) << c.phase;
    EXPECT_EQ(v.text, c.text) << c.phase;
  }
}

// The limit is 200 ms. Across the wrap the 32-bit difference is 100 + 256 = 356, while 1000 - 1100
// must count as -100, not as a huge unsigned number.
TEST(ProgressThrottled, SignedDifference) {
  EXPECT_TRUE(ProgressThrottled(1199, 1000));
  EXPECT_FALSE(ProgressThrottled(1200, 1000));
  EXPECT_FALSE(ProgressThrottled(100, 0xFFFFFF00u));  // the tick count wrapped
  EXPECT_TRUE(ProgressThrottled(1000, 1100));         // a tick before the last one
}

struct FakeClock {
  uint32_t now = 1000;
};

TEST(TfrmProgress, ShowsOnlyAfterThrottleAndDeliversCancel) {
  QWidget owner;
  FakeClock clock;
  TfrmProgress progress(&owner);
  progress.TickCount = [&] { return clock.now; };
  progress.LastTick = clock.now;
  bool cancel = false;
  clock.now += 150;
  progress.ReportProgress(0, 60, "パレット作成中", cancel);
  EXPECT_FALSE(progress.isVisible());  // within 200 ms of creation
  progress.btnCancel->click();
  progress.ReportProgress(0, 70, "パレット作成中", cancel);
  EXPECT_FALSE(cancel);  // throttled: the cancel is not yet delivered
  clock.now += 100;
  progress.ReportProgress(0, 70, "パレット作成中", cancel);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.ProgressBarVex->value(), 35);
  EXPECT_EQ(progress.Label1->text(), QStringLiteral("画像生成中"));
  EXPECT_TRUE(cancel);
  EXPECT_EQ(progress.LastTick, clock.now);
}

TEST(TfrmProgress, UnmovedBarChangesNothing) {
  QWidget owner;
  FakeClock clock;
  TfrmProgress progress(&owner);
  progress.TickCount = [&] { return clock.now; };
  // The fake clock stands at 1000, so the throttle is open and only the unmoved bar holds the
  // cancel back.
  progress.LastTick = 0;
  progress.Cancelled = true;
  bool cancel = false;
  progress.ReportProgress(0, 0, "パレット作成中", cancel);  // bar stays at 0
  EXPECT_FALSE(cancel);
  EXPECT_EQ(progress.LastTick, 0u);
}

}  // namespace

#include "window/frm_about.h"
#include "platform/program_info.h"

namespace {

TEST(TfrmAbout, VersionWithBuildNumberAndLzw) {
  EXPECT_EQ(TfrmAbout::VersionText("Version 1.2.3", 40), QStringLiteral("Version 1.2.3.40(LZW)"));
  EXPECT_EQ(TfrmAbout::VersionText("Version 1.2.3", -1), QStringLiteral("Version 1.2.3(LZW)"));
  QWidget owner;
  TfrmAbout about(&owner);
  // The build embeds a four-part version, so the label carries all four parts.
  EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version %1(LZW)").arg(QString::fromStdString(ProgramVersion())));
}

}  // namespace

TEST(ProgramIcon, BuiltInCopyAtTheUsualSizes) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  // QIcon may return a smaller pixmap than asked for, so equal widths show that the size is really
  // covered.
  for (int size : {16, 32, 48, 256}) EXPECT_EQ(icon.pixmap(size, size).width(), size) << size;
}
