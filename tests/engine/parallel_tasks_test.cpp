#include "engine/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/message_box.h"

namespace {

// Reports of the run's callback, all of which must come on the calling thread.
struct TReports {
  std::thread::id caller = std::this_thread::get_id();
  std::vector<int> sums;
  bool wrongThread = false;
  int cancelAt = -1;  // cancel at the first report whose sum reaches this
  void Report(int index, int percent, const std::string&, bool& cancel) {
    if (std::this_thread::get_id() != caller) wrongThread = true;
    sums.push_back(index * 100 + percent);
    if (cancelAt >= 0 && sums.back() >= cancelAt) cancel = true;
  }
  TProgressCallback Callback() { return TProgressCallback::Of<TReports, &TReports::Report>(*this); }
};

// A task that reports 0 … 100 % in steps and stops when its operation is told to cancel.
bool Steps(TProgressCallback progress, int steps) {
  for (int s = 0; s <= steps; ++s) {
    bool cancel = false;
    progress(0, s * 100 / steps, "step", cancel);
    if (cancel) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

TEST(RunParallelTasks, EveryTaskRunsOnceAndEndsOnTheCallingThread) {
  for (unsigned threads : {1u, 3u, 0u}) {
    TReports reports;
    std::vector<std::atomic<int>> runs(13);
    std::vector<int> doneOrder;
    bool doneOnWorker = false;
    TParallelTasks tasks;
    tasks.count = 13;
    tasks.threads = threads;
    tasks.work = [&](int i, TProgressCallback progress) {
      ++runs[size_t(i)];
      Steps(progress, 5);
    };
    tasks.done = [&](int i) {
      doneOrder.push_back(i);
      if (std::this_thread::get_id() != reports.caller) doneOnWorker = true;
    };
    EXPECT_TRUE(RunParallelTasks(tasks, reports.Callback()));
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(doneOrder.size(), 13u);
    EXPECT_FALSE(doneOnWorker);
    EXPECT_FALSE(reports.wrongThread);
    for (int sum : reports.sums) EXPECT_LE(sum, 1300);
  }
}

// A cancel given at a report stops the running tasks through their own callbacks; tasks not yet
// started never run; every task that ran is handed back.
TEST(RunParallelTasks, CancelStopsRunningTasksAndStartsNoOther) {
  TReports reports;
  reports.cancelAt = 1;
  std::atomic<int> started{0}, completed{0};
  std::vector<int> done;
  TParallelTasks tasks;
  tasks.count = 40;
  tasks.threads = 2;
  tasks.work = [&](int, TProgressCallback progress) {
    ++started;
    if (Steps(progress, 400)) ++completed;
  };
  tasks.done = [&](int i) { done.push_back(i); };
  EXPECT_FALSE(RunParallelTasks(tasks, reports.Callback()));
  EXPECT_LT(started.load(), 40);
  EXPECT_EQ(completed.load(), 0);
  EXPECT_EQ(int(done.size()), started.load());
}

TEST(RunParallelTasks, AFailedTaskEndsAloneAndItsErrorIsRaisedAfterTheRun) {
  std::atomic<int> ran{0};
  int done = 0;
  TParallelTasks tasks;
  tasks.count = 6;
  tasks.threads = 3;
  tasks.work = [&](int i, TProgressCallback) {
    ++ran;
    if (i == 2) throw std::runtime_error("task 2");
  };
  tasks.done = [&](int) { ++done; };
  EXPECT_THROW(RunParallelTasks(tasks, {}), std::runtime_error);
  EXPECT_EQ(ran.load(), 6);
  EXPECT_EQ(done, 6);
}

// One thread: the tasks in order on the calling thread, each report straight to the callback with
// the tasks before it as index and its position as percent; the run makes no report of its own and
// ends at the first task that raises or is cancelled, handing back every task that ran.
TEST(RunParallelTasks, OneThreadRunsInOrderAndEndsAtTheFirstFailureOrCancel) {
  struct TCase {
    int failAt, cancelAtIndex;
    std::vector<int> ran;
    bool completed;
  };
  const TCase cases[] = {
      {-1, -1, {0, 1, 2, 3}, true},
      {1, -1, {0, 1}, false},
      {-1, 12, {0, 1, 2}, false},
  };
  for (const TCase& c : cases) {
    struct TStraight {
      std::thread::id caller = std::this_thread::get_id();
      std::vector<std::pair<int, int>> reports;
      bool wrongThread = false;
      int cancelAtIndex = -1;
      void Report(int index, int percent, const std::string& phase, bool& cancel) {
        if (std::this_thread::get_id() != caller || phase != "step") wrongThread = true;
        reports.push_back({index, percent});
        if (index == cancelAtIndex) cancel = true;
      }
    } straight;
    straight.cancelAtIndex = c.cancelAtIndex;
    std::vector<int> ran, done;
    std::vector<bool> heardCancel;
    TParallelTasks tasks;
    tasks.count = 4;
    tasks.threads = 1;
    tasks.position = [](int percent, const std::string&) { return percent / 2; };
    tasks.work = [&](int i, TProgressCallback progress) {
      if (std::this_thread::get_id() != straight.caller) straight.wrongThread = true;
      ran.push_back(i);
      bool cancel = false;
      progress(7, 40, "step", cancel);  // the operation's own index is not the run's
      heardCancel.push_back(cancel);
      if (i == c.failAt) throw std::runtime_error("task");
    };
    tasks.done = [&](int i) { done.push_back(i); };
    bool completed = false;
    if (c.failAt >= 0)
      EXPECT_THROW(RunParallelTasks(tasks, TProgressCallback::Of<TStraight, &TStraight::Report>(straight), 10),
                   std::runtime_error);
    else
      completed = RunParallelTasks(tasks, TProgressCallback::Of<TStraight, &TStraight::Report>(straight), 10);
    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(done, c.ran);
    EXPECT_FALSE(straight.wrongThread);
    std::vector<std::pair<int, int>> reports;
    for (int i : c.ran) reports.push_back({10 + i, 20});
    EXPECT_EQ(straight.reports, reports);
    ASSERT_EQ(heardCancel.size(), c.ran.size());
    for (size_t i = 0; i < c.ran.size(); ++i) EXPECT_EQ(heardCancel[i], c.ran[i] + 10 == c.cancelAtIndex) << i;
  }
}

std::vector<std::thread::id> g_boxThreads;
void RecordBox(const std::string&, const std::string&, TMessageIcon) { g_boxThreads.push_back(std::this_thread::get_id()); }

TEST(RunParallelTasks, BoxesAskedForByATaskAreShownOnTheCallingThread) {
  g_boxThreads.clear();
  SetMessageBoxHook(RecordBox);
  TParallelTasks tasks;
  tasks.count = 4;
  tasks.threads = 4;
  tasks.work = [](int, TProgressCallback) { ShowMessageBoxV("libpng warning", "エラー", TMessageIcon::Error); };
  EXPECT_TRUE(RunParallelTasks(tasks, {}));
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(g_boxThreads.size(), 4u);
  for (std::thread::id id : g_boxThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
