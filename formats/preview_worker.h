// Loads preview pictures on a thread of its own, so that a dialog stays responsive while a large
// picture is decoded. Only the latest request counts: a newer one (or Cancel) makes a plug-in still
// reading the older file stop (its progress callback answers "stop"), and the result of a
// superseded load is thrown away. A finished load waits in the worker until Take collects it.
// Ready and Progress are called on the worker thread and must be cheap and thread-safe (posting an
// event to the dialog, say); they are set before the first request.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "formats/preview_picture.h"

struct TPreviewResult {
  std::string Path;
  bool Loaded = false;  // false: the file could not be previewed
  TrecPicture Picture;  // owned by the receiver
};

class TPreviewWorker {
 public:
  explicit TPreviewWorker(TPreviewLoad load);
  ~TPreviewWorker();  // stops the running load, waits for it, frees what was not taken
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;

  std::function<void()> Ready;
  std::function<void(int done, int total)> Progress;

  void Request(TPreviewRequest request);
  // Forgets the pending request and the waiting result; a running load is asked to stop.
  void Cancel();
  // The result of the latest request once it is finished.
  std::optional<TPreviewResult> Take();
  // Blocks until no load runs or waits (closing a dialog before its plug-ins are used elsewhere).
  void WaitIdle();

 private:
  void Run();
  static int OnProgress(int done, int total, intptr_t self);
  void Discard(std::optional<TPreviewResult>& result);

  TPreviewLoad load_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<TPreviewRequest> pending_;
  std::optional<TPreviewResult> result_;
  uint64_t latest_ = 0;   // serial of the newest request
  uint64_t running_ = 0;  // serial of the load in progress, 0 when none
  bool stopping_ = false;
  std::thread thread_;
};
