/*
 * Hands requests through a one-place slot to a thread started by the first of them, and results
 * back through a second slot. latest_ rises with each request or cancel, running_ keeps the serial
 * a load began with, and once the two differ the load is told to stop and its picture is freed.
 * mutex_ guards slots and serials but is released during the load and the callbacks, so Ready may
 * call Take.
 */
#include "formats/preview_worker.h"

TPreviewWorker::TPreviewWorker(TPreviewLoad load) : load_(std::move(load)) {}

TPreviewWorker::~TPreviewWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_all();
  // Joined without the lock, which Run needs in order to finish.
  if (thread_.joinable()) thread_.join();
  Discard(result_);
}

void TPreviewWorker::Request(TPreviewRequest request) {
  {
    std::lock_guard lock(mutex_);
    ++latest_;
    pending_ = std::move(request);
    Discard(result_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void TPreviewWorker::Cancel() {
  {
    std::lock_guard lock(mutex_);
    ++latest_;
    pending_.reset();
    Discard(result_);
  }
  // The dropped request may have been all that WaitIdle was waiting for.
  idle_.notify_all();
}

std::optional<TPreviewResult> TPreviewWorker::Take() {
  std::lock_guard lock(mutex_);
  std::optional<TPreviewResult> taken;
  taken.swap(result_);
  return taken;
}

void TPreviewWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0 && !pending_; });
}

void TPreviewWorker::Discard(std::optional<TPreviewResult>& result) {
  if (result) RecPictureFree(result->Picture);
  result.reset();
}

int TPreviewWorker::OnProgress(int done, int total, intptr_t self) {
  auto* worker = reinterpret_cast<TPreviewWorker*>(self);
  {
    std::lock_guard lock(worker->mutex_);
    if (worker->stopping_ || worker->running_ != worker->latest_) return 1;
  }
  if (worker->Progress) worker->Progress(done, total);
  return 0;
}

void TPreviewWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || pending_; });
    if (stopping_) break;
    TPreviewRequest request = std::move(*pending_);
    pending_.reset();
    // Request raises latest_ before it fills the slot, so this is at least 1 and 0 can mean idle.
    running_ = latest_;
    lock.unlock();
    TPreviewResult result{request.Path, false, {}};
    result.Loaded = MakePreviewPicture(request, load_, &OnProgress, reinterpret_cast<intptr_t>(this), result.Picture);
    lock.lock();
    bool current = running_ == latest_ && !stopping_;
    if (current) {
      Discard(result_);
      result_ = std::move(result);
    } else {
      RecPictureFree(result.Picture);
    }
    if (current && Ready) {
      lock.unlock();
      Ready();
      lock.lock();
    }
    // Idle only once Ready has been told, so that a waiter sees the notification done.
    running_ = 0;
    if (!pending_) idle_.notify_all();
  }
  running_ = 0;
  idle_.notify_all();
}
