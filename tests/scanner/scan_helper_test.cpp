// The scanning helper's failures as Pikra meets them: backends that hang or crash (the stand-in
// library of fake_backend/, loaded by the real helper), helpers that do not start, send nonsense or
// exit. Each ends in EScanError with its text within the set limits, and nothing of it reaches the
// test program itself.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/sane_test_config.h"
#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "scanner/scan_session.h"

namespace {

const std::string kHelper = PIKRA_BIN_DIR "/pikra-scan";
const std::string kFakeLibrary = PIKRA_BIN_DIR "/libpikra-fake-sane.so";
constexpr int kLimitMs = 2000;
const std::string kTimeout = "スキャナーが 2 秒たっても応答しないため、スキャナーの補助プログラムを終了しました";

enum class TStep { Start, List, Open, Scan };

// Every wait of the helper bounded by kLimitMs, the helper started by the given command line (the
// real helper over the stand-in library by default) with the stand-in told how to fail.
class ScanHelperTest : public ::testing::Test {
 protected:
  void Use(std::vector<std::string> command, const std::string& behaviour = "") {
    if (command.empty()) command = {kHelper, "--library", kFakeLibrary};
    SetScanHelperCommand(std::move(command));
    setenv("PIKRA_FAKE_SANE", behaviour.c_str(), 1);
  }
  void SetUp() override {
    SetScanTimeouts(sane_test::Limits(kLimitMs));
    Use({});
  }
  void TearDown() override {
    SetScanHelperCommand({});
    SetScanTimeouts(sane_test::Limits(sane_test::kWaitMs));
    unsetenv("PIKRA_FAKE_SANE");
  }

  // Runs the steps up to the given one; the text of the EScanError raised ("" when none).
  static std::string FailureUpTo(TStep step) {
    try {
      if (step == TStep::Start) return ScanHelperStarts() ? "" : "did not start";
      if (step == TStep::List) {
        ScanDeviceList();
        return "";
      }
      TScanSession session("fake:0");
      if (step == TStep::Scan) {
        std::atomic<bool> cancel{false};
        void* dib = session.Acquire(cancel);
        GlobalFreeV(dib);
      }
      return "";
    } catch (const EScanError& e) {
      return e.what();
    }
  }

  TWatchdog watchdog_{60, "a scanning helper test"};
};

TEST_F(ScanHelperTest, TheStandInScansWhenNothingFails) {
  EXPECT_TRUE(ScanHelperStarts());
  std::vector<TScanDevice> devices = ScanDeviceList();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "fake:0");
  TScanSession session("fake:0");
  std::atomic<bool> cancel{false};
  void* dib = session.Acquire(cancel);
  ASSERT_NE(dib, nullptr);
  auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  EXPECT_EQ(h->biWidth, 4);
  EXPECT_EQ(h->biHeight, 2);
  const uint8_t* bits = static_cast<const uint8_t*>(dib) + 40 + 1024;  // bottom-up rows
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x40, 0x40, 0x40, 0x40}));
  GlobalFreeV(dib);
}

struct TFailureCase {
  const char* label;
  std::vector<std::string> command;  // empty: the helper over the stand-in library
  const char* behaviour;
  TStep step;
  std::string expected;
};

TEST_F(ScanHelperTest, HangsAndCrashesBecomeScanFailures) {
  const std::string crashed = "スキャナーの補助プログラムが異常終了しました (シグナル 6)";
  const TFailureCase cases[] = {
      {"backend hangs at start", {}, "hang-init", TStep::Start, "did not start"},
      {"backend hangs searching", {}, "hang-list", TStep::List, kTimeout},
      {"backend crashes searching", {}, "abort-list", TStep::List, crashed},
      {"backend hangs opening", {}, "hang-open", TStep::Open, kTimeout},
      {"backend hangs scanning", {}, "hang-read", TStep::Scan, kTimeout},
      {"backend crashes scanning", {}, "abort-read", TStep::Scan, crashed},
      {"library missing", {kHelper, "--library", "/nonexistent/libsane.so.1"}, "", TStep::Open,
       "スキャナーのライブラリ (/nonexistent/libsane.so.1) を読み込めません"},
      {"helper missing", {"/nonexistent/pikra-scan"}, "", TStep::Open,
       "スキャナーの補助プログラム (/nonexistent/pikra-scan) を起動できません"},
      {"helper sends nonsense", {"/bin/sh", "-c", "printf 'nonsense' >&3; exec sleep 30"}, "", TStep::Open,
       kUnreadableAnswer},
      {"helper exits", {"/bin/sh", "-c", "exit 3"}, "", TStep::Open,
       "スキャナーの補助プログラムが終了しました (終了コード 3)"},
      {"helper never answers", {"/bin/sh", "-c", "exec sleep 30"}, "", TStep::Open, kTimeout},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    Use(c.command, c.behaviour);
    EXPECT_EQ(FailureUpTo(c.step), c.expected);
  }
  // The helper works again for the next scan.
  Use({});
  EXPECT_EQ(FailureUpTo(TStep::Scan), "");
}

TEST_F(ScanHelperTest, CancellingAHungScanDeliversNothing) {
  Use({}, "hang-read");
  TScanSession session("fake:0");
  std::atomic<bool> cancel{false};
  int last = -2;
  void* dib = session.Acquire(cancel, [&](int percent) {
    last = percent;
    cancel = true;  // after the first row; the backend then hangs and never sees the request
  });
  EXPECT_EQ(dib, nullptr);
  EXPECT_EQ(last, 50);
}

TEST_F(ScanHelperTest, AStoppedSearchEndsAtOnce) {
  Use({}, "hang-list");
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  TScanTimeouts limits = ScanTimeouts();
  limits.listMs = 600000;  // only the stop can end this search
  SetScanTimeouts(limits);
  EXPECT_TRUE(ScanDeviceList(&stop).empty());
  stopper.join();
}

}  // namespace
