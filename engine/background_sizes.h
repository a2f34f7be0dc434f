// PNG byte sizes measured on worker threads while the interface thread goes on. The measured
// pictures stay owned by the caller, who must not change or free one before Cancel of its tag (or
// CancelAll) has returned: from then on no worker reads it. Results are collected by the caller with
// TakeFinished; a cancelled job leaves no result. Each result carries the PNG file's bytes, so the
// size is that of the file the save command writes, and the save can write those very bytes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/variant_maker.h"
#include "picture/rec_picture.h"

struct TBackgroundSizeJob {
  int tag = 0;
  const TrecPicture* picture = nullptr;
  int transCol = -1;
  bool interlace = false;
  bool optimize = false;
};

class TBackgroundSizes {
 public:
  TBackgroundSizes() = default;
  ~TBackgroundSizes();
  TBackgroundSizes(const TBackgroundSizes&) = delete;
  TBackgroundSizes& operator=(const TBackgroundSizes&) = delete;

  // Called on a worker thread each time a size is ready (it may only wake the collecting thread).
  // Set it while nothing runs.
  std::function<void()> Ready;

  // Queues the jobs (a tag already queued, running or measured and not taken is left out) and starts workers
  // up to `threads` (0: one per core).
  void Start(const std::vector<TBackgroundSizeJob>& jobs, unsigned threads);
  // The job of a tag stops (one not yet started never starts) and its result, if any, is dropped;
  // returns once no worker reads its picture.
  void Cancel(int tag);
  // Every job stops and every worker has ended when this returns.
  void CancelAll();
  // Blocks until every queued job has ended (tests and shut-down use it).
  void Wait();
  // The files measured since the last call, in the order they finished.
  struct TMeasured {
    int tag = 0;
    TFileBytes bytes;
    int32_t Size() const { return static_cast<int32_t>(bytes->size()); }
  };
  std::vector<TMeasured> TakeFinished();
  // Whether a job is queued or running.
  bool Busy() const;

 private:
  struct TJob {
    TBackgroundSizeJob job;
    bool running = false;
    std::atomic<bool> cancel{false};  // read by the worker through its progress callback
  };
  struct TWorker {
    std::thread thread;
    bool ended = false;
  };
  void Work(TWorker* self);
  // Joins the workers that have ended; called with the lock held, which it lets go while joining.
  void JoinEnded(std::unique_lock<std::mutex>& guard);
  // Whether a tag is queued, running or has a result not yet taken.
  bool Known(int tag) const;

  mutable std::mutex lock_;  // guards everything below
  std::condition_variable changed_;
  std::vector<std::shared_ptr<TJob>> jobs_;  // queued and running, in order of starting
  std::vector<TMeasured> finished_;
  std::vector<std::unique_ptr<TWorker>> workers_;
  unsigned live_ = 0;  // workers that have not ended
};
