// Scanner tests: the scanning helper is pointed at the test configuration (tests/data/sane: only the
// library's virtual "test" backend), so that tests never reach a real scanner, and its waits are
// bounded well below the test's own time limit. TVirtualScanner gives one test a configuration
// folder of its own in which the virtual device starts with other options (the configuration file
// names them as the device does, e.g. "mode", "test-picture", "read-limit-size"). TWatchdog fails the
// whole test program with a message when a test outlives its limit. Include this header in every
// test file that scans.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <condition_variable>
#include <mutex>

#include "common/temp_folder.h"
#include "scanner/scan_helper.h"

namespace sane_test {
// Every wait of the helper bounded by the same limit.
inline TScanTimeouts Limits(int ms) {
  TScanTimeouts limits;
  limits.startMs = limits.answerMs = limits.listMs = limits.scanIdleMs = limits.cancelMs = ms;
  return limits;
}
constexpr int kWaitMs = 20000;
inline const bool kConfigured = [] {
  setenv("SANE_CONFIG_DIR", PIKRA_TEST_FIXTURES "/sane", 1);
  SetScanTimeouts(Limits(kWaitMs));
  return true;
}();
}  // namespace sane_test

class TVirtualScanner {
 public:
  explicit TVirtualScanner(const std::vector<std::pair<std::string, std::string>>& options) {
    std::ifstream in(PIKRA_TEST_FIXTURES "/sane/test.conf");
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
      const std::string key = line.substr(0, line.find(' '));
      for (const auto& [name, value] : options)
        if (name == key) line = name + " " + value;
      out << line << "\n";
    }
    folder_.Put("test.conf", out.str());
    folder_.Put("dll.conf", "test\n");
  }

 private:
  TTempFolder folder_;
  TScopedEnv env_{"SANE_CONFIG_DIR", folder_.Path()};
};

class TWatchdog {
 public:
  TWatchdog(int seconds, std::string what)
      : thread_([this, seconds, what = std::move(what)] {
          std::unique_lock lock(mutex_);
          if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
          std::fprintf(stderr, "watchdog: %s did not end within %d s\n", what.c_str(), seconds);
          std::fflush(stderr);
          // exit, not abort: the helpers still running are killed on the way out.
          std::exit(1);
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};
