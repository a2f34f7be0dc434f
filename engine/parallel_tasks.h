// Independent tasks of one run on the machine's cores, while the calling thread keeps the progress
// display alive; or, with one thread, one after the other on the calling thread. Workers never call the run's callback (the window's pumps the event loop, which
// only the interface thread may do): each task reports into a slot of its own and reads a shared
// cancel request; the calling thread sums the slots, reports the sum through the callback and
// passes the user's cancel on to every task. Finished tasks are handed to `done` on the calling
// thread as they finish, so their results can be shown before the others end. The tasks must not
// share mutable state; their results are then those of one core.
#pragma once
#include <functional>
#include <string>

#include "picture/progress.h"

// The position of a report within its task, 0 … 100, from the operation's percent and phase.
using TTaskPosition = int (*)(int percent, const std::string& phase);

struct TParallelTasks {
  int count = 0;
  // Threads at most (0: one per core); never more than the tasks. Threads the system refuses to
  // create mean fewer; with none the tasks run on the calling thread between its reports.
  // 1: the tasks in order on the calling thread, each report of task i passed straight to the run's
  // callback (index: i, percent: its position); the run makes no reports of its own and ends at the
  // first task that raises or is cancelled.
  unsigned threads = 0;
  // Runs task i on a worker. progress is the task's own callback for the picture operations: it
  // records their reports and sets their cancel flag once the run is cancelled. An exception
  // leaving it ends that task; the first one is raised again when the run is over.
  std::function<void(int task, TProgressCallback progress)> work;
  // On the calling thread, for every task that ran, as soon as it ended (also when cancelled).
  std::function<void(int task)> done;
  // Maps a task's reports to its position; nil takes the percent as it is.
  TTaskPosition position = nullptr;
};

// Runs the tasks; the callback gets index = the finished share in whole tasks and percent = the
// rest (index · 100 + percent is the sum of the tasks' positions) with the phase of the latest
// report, once before the first task starts, then at most every 50 ms and after each finished
// task. Tasks not yet started when the run is cancelled do not run. Returns false when the run was
// cancelled.
bool RunParallelTasks(const TParallelTasks& tasks, TProgressCallback report, int reportIndexBase = 0);
