/*
 * Encodes pictures as PNG on worker threads and keeps the bytes until the caller takes them. Start
 * queues jobs and tops up the workers; a worker takes the first job not yet running, encodes it
 * without the lock, then under the lock removes it from jobs_ and, unless it was cancelled, adds
 * its bytes to finished_. Cancel, CancelAll and Wait sleep on changed_, which a worker signals
 * when it removes a job and when it ends.
 */
#include "engine/background_sizes.h"

#include <algorithm>

#include "engine/variant_maker.h"

namespace {

// Sets cancel but never clears it, so a request made elsewhere stands. Relaxed order is enough
// because the flag publishes no other data.
void CancelWhenAsked(void* object, int, int, const std::string&, bool& cancel) {
  if (static_cast<const std::atomic<bool>*>(object)->load(std::memory_order_relaxed)) cancel = true;
}

}  // namespace

TBackgroundSizes::~TBackgroundSizes() { CancelAll(); }

bool TBackgroundSizes::Known(int tag) const {
  const auto sameTag = [tag](const auto& job) { return job->job.tag == tag; };
  return std::any_of(jobs_.begin(), jobs_.end(), sameTag) ||
         std::any_of(finished_.begin(), finished_.end(), [tag](const auto& f) { return f.tag == tag; });
}

void TBackgroundSizes::Start(const std::vector<TBackgroundSizeJob>& jobs, unsigned threads) {
  std::unique_lock<std::mutex> guard(lock_);
  JoinEnded(guard);
  for (const TBackgroundSizeJob& job : jobs) {
    // Known also sees the jobs pushed earlier in this loop, so of two entries with one tag the
    // first is queued.
    if (!job.picture || !job.picture->pBits || Known(job.tag)) continue;
    auto queued = std::make_shared<TJob>();
    queued->job = job;
    jobs_.push_back(std::move(queued));
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // jobs_ includes the running ones: with 2 workers live, 5 jobs and threads 4, wanted is 4 and
  // two more start.
  const size_t wanted = std::min<size_t>(threads ? threads : cores, jobs_.size());
  while (live_ < wanted) {
    auto worker = std::make_unique<TWorker>();
    TWorker* self = worker.get();
    try {
      worker->thread = std::thread([this, self] { Work(self); });
    } catch (const std::system_error&) {
      break;  // fewer workers; the queue still drains
    }
    workers_.push_back(std::move(worker));
    ++live_;
  }
}

void TBackgroundSizes::Work(TWorker* self) {
  for (;;) {
    std::shared_ptr<TJob> job;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (const auto& queued : jobs_)
        if (!queued->running) {
          job = queued;
          break;
        }
      if (!job) {
        // Set under the same lock as the search that found nothing, so a later Start counts this
        // worker as gone and no new job relies on it.
        self->ended = true;
        --live_;
        changed_.notify_all();
        return;
      }
      job->running = true;
    }
    bool cancel = false;
    TFileBytes bytes;
    try {
      bytes = PngBytes(*job->job.picture, job->job.transCol, job->job.interlace, 0,
                       TProgressCallback{&job->cancel, CancelWhenAsked}, cancel, job->job.optimize);
    } catch (...) {
      bytes = nullptr;  // the label stays "not computed"
    }
    bool delivered = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      jobs_.erase(std::find(jobs_.begin(), jobs_.end(), job));
      delivered = !job->cancel && bytes;
      if (delivered) finished_.push_back({job->job.tag, std::move(bytes)});
      changed_.notify_all();
    }
    // Called without the lock, so Ready may itself call TakeFinished or Busy.
    if (delivered && Ready) Ready();
  }
}

void TBackgroundSizes::JoinEnded(std::unique_lock<std::mutex>& guard) {
  std::vector<std::unique_ptr<TWorker>> ended;
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->ended) {
      // Moved out of workers_ before the lock is released, so no other caller can join the same
      // thread.
      ended.push_back(std::move(*it));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  // An ended worker only has to leave its function; it takes the lock no more.
  guard.unlock();
  for (auto& worker : ended) worker->thread.join();
  guard.lock();
}

void TBackgroundSizes::Cancel(int tag) {
  std::unique_lock<std::mutex> guard(lock_);
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if ((*it)->job.tag != tag) {
      ++it;
    } else if (!(*it)->running) {
      it = jobs_.erase(it);
    } else {
      (*it)->cancel = true;
      // This copy keeps the job alive after the worker erases it, so the pointer compared below
      // cannot be reused by a new job.
      const std::shared_ptr<TJob> running = *it;
      changed_.wait(guard, [&] { return std::find(jobs_.begin(), jobs_.end(), running) == jobs_.end(); });
      // jobs_ may have changed during the wait, which leaves the old iterator invalid.
      it = jobs_.begin();
    }
  }
  std::erase_if(finished_, [tag](const auto& f) { return f.tag == tag; });
}

void TBackgroundSizes::CancelAll() {
  std::unique_lock<std::mutex> guard(lock_);
  std::erase_if(jobs_, [](const auto& job) { return !job->running; });
  for (const auto& job : jobs_) job->cancel = true;
  changed_.wait(guard, [&] { return live_ == 0; });
  JoinEnded(guard);
  finished_.clear();
}

void TBackgroundSizes::Wait() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return live_ == 0; });
  JoinEnded(guard);
}

std::vector<TBackgroundSizes::TMeasured> TBackgroundSizes::TakeFinished() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(finished_, {});
}

bool TBackgroundSizes::Busy() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !jobs_.empty();
}
