#include "engine/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/message_box.h"

namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(50);

struct TRunState;

// What one task reports: its position and, for the calling thread, the phase.
struct TTaskSlot {
  TRunState* run = nullptr;
  std::atomic<int> position{0};
};

struct TRunState {
  std::atomic<bool> cancel{false};
  std::mutex lock;  // guards everything below
  std::condition_variable changed;
  std::deque<int> finished;
  std::string phase;
  std::exception_ptr failure;
  TTaskPosition map = nullptr;
};

void TaskReport(void* object, int, int percent, const std::string& phase, bool& cancel) {
  TTaskSlot& slot = *static_cast<TTaskSlot*>(object);
  TRunState& run = *slot.run;
  slot.position.store(std::clamp(run.map ? run.map(percent, phase) : percent, 0, 100), std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(run.lock);
    if (run.phase != phase) run.phase = phase;
  }
  if (run.cancel.load(std::memory_order_relaxed)) cancel = true;
}

// A task of a one-thread run: its reports go straight to the run's callback.
struct TStraightReport {
  TProgressCallback report;
  TTaskPosition map = nullptr;
  int index = 0;
  bool* cancelled = nullptr;
};

void StraightReport(void* object, int, int percent, const std::string& phase, bool& cancel) {
  TStraightReport& task = *static_cast<TStraightReport*>(object);
  if (task.report) {
    bool stop = false;
    task.report(task.index, std::clamp(task.map ? task.map(percent, phase) : percent, 0, 100), phase, stop);
    if (stop) *task.cancelled = true;
  }
  if (*task.cancelled) cancel = true;
}

// The tasks in order on the calling thread, up to the first that raises or is cancelled.
bool RunOneByOne(const TParallelTasks& tasks, TProgressCallback report, int reportIndexBase) {
  bool cancelled = false;
  for (int i = 0; i < tasks.count && !cancelled; ++i) {
    TStraightReport straight{report, tasks.position, reportIndexBase + i, &cancelled};
    std::exception_ptr failure;
    try {
      tasks.work(i, TProgressCallback{&straight, StraightReport});
    } catch (...) {
      failure = std::current_exception();
    }
    if (tasks.done) tasks.done(i);
    if (failure) std::rethrow_exception(failure);
  }
  return !cancelled;
}

}  // namespace

bool RunParallelTasks(const TParallelTasks& tasks, TProgressCallback report, int reportIndexBase) {
  if (tasks.count <= 0) return true;
  if (tasks.threads == 1) return RunOneByOne(tasks, report, reportIndexBase);
  TRunState run;
  run.map = tasks.position;
  std::vector<TTaskSlot> slots(static_cast<size_t>(tasks.count));
  for (TTaskSlot& slot : slots) slot.run = &run;
  std::atomic<int> next{0};
  auto Report = [&](const std::string& phase) {
    if (!report) return;
    int sum = 0;
    for (const TTaskSlot& slot : slots) sum += slot.position.load(std::memory_order_relaxed);
    bool cancel = false;
    report(reportIndexBase + sum / 100, sum % 100, phase, cancel);
    if (cancel) run.cancel = true;
  };
  // A first report before any task starts: a cancel given at once runs no task.
  Report(std::string());
  if (run.cancel.load()) return false;

  TDeferredMessageBoxes messages;  // boxes asked for by workers are shown here
  // Runs the next task; false when none is left or the run is cancelled.
  auto runNext = [&] {
    if (run.cancel.load()) return false;
    const int i = next.fetch_add(1);
    if (i >= tasks.count) return false;
    try {
      tasks.work(i, TProgressCallback{&slots[static_cast<size_t>(i)], TaskReport});
    } catch (...) {
      std::lock_guard<std::mutex> guard(run.lock);
      if (!run.failure) run.failure = std::current_exception();
    }
    slots[static_cast<size_t>(i)].position.store(100);
    std::lock_guard<std::mutex> guard(run.lock);
    run.finished.push_back(i);
    run.changed.notify_one();
    return true;
  };
  auto worker = [&] {
    while (runNext()) {
    }
  };
  unsigned threads = tasks.threads ? tasks.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, static_cast<unsigned>(tasks.count));
  std::vector<std::thread> workers;
  workers.reserve(threads);
  // A thread the system refuses (a process limit, no memory) only means fewer workers; with none
  // at all the tasks run on this thread, one per turn of the loop below.
  try {
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker);
  } catch (const std::system_error&) {
  }

  int ended = 0;
  auto started = [&] { return std::min(next.load(), tasks.count); };
  for (;;) {
    if (workers.empty()) runNext();
    std::deque<int> finished;
    std::string phase;
    {
      std::unique_lock<std::mutex> guard(run.lock);
      run.changed.wait_for(guard, kReportInterval, [&] { return !run.finished.empty(); });
      finished.swap(run.finished);
      phase = run.phase;
    }
    for (int i : finished) {
      ++ended;
      if (tasks.done) tasks.done(i);
    }
    messages.Flush();
    // A task a worker takes after this look is delivered after the join.
    if (ended == tasks.count || (run.cancel.load() && ended >= started())) break;
    Report(phase);
  }
  for (std::thread& t : workers) t.join();
  // Tasks that ended between the last look and the join.
  for (int i : run.finished)
    if (tasks.done) tasks.done(i);
  messages.Flush();
  if (run.failure) std::rethrow_exception(run.failure);
  return !run.cancel.load();
}
