/*
 * Keeps a table of file sizes per slot and, within a memory budget, the encoded bytes behind them.
 * Sizes enter through Know: directly, from the tasks of MeasurePng, or from CollectBackground,
 * which fetches what the worker threads have finished. No lock guards the table, so calls that
 * change it must not overlap.
 */
#include "engine/variant_sizes.h"

#include "engine/parallel_tasks.h"

namespace {

// The encoded files kept for saving take at most this much memory; a file beyond it is encoded
// again when it is saved.
constexpr size_t kKeptFileBudget = size_t{256} << 20;

bool ValidTag(int tag) { return tag >= 0 && tag < kVariantSlots; }

}  // namespace

TVariantSizes::TVariantSizes() {
  sizes_.fill(-1);
  // Looks up BackgroundReady at the time of the call, so it may be set after construction.
  background_.Ready = [this] {
    if (BackgroundReady) BackgroundReady();
  };
}

TVariantSizes::~TVariantSizes() { background_.CancelAll(); }

// Only this lookup accepts a tag outside the slots; the other methods index the arrays directly
// and need a valid one.
int32_t TVariantSizes::Size(int tag) const { return ValidTag(tag) ? sizes_[static_cast<size_t>(tag)] : -1; }

void TVariantSizes::Know(int tag, int32_t size, TFileFormat format, const TFileBytes& bytes) {
  sizes_[static_cast<size_t>(tag)] = size;
  // Dropped before the budget test, so a file that replaces its predecessor is not counted twice.
  DropFile(tag);
  // The size stays known even when the bytes are not kept. With 250 MB kept, a 6 MB file still
  // fits and a 7 MB one does not.
  if (!bytes || keptBytes_ + bytes->size() > kKeptFileBudget) return;
  files_[static_cast<size_t>(tag)] = TPreparedFile{format, bytes};
  keptBytes_ += bytes->size();
}

void TVariantSizes::Forget(int tag) {
  background_.Cancel(tag);
  sizes_[static_cast<size_t>(tag)] = -1;
  DropFile(tag);
}

void TVariantSizes::DropFile(int tag) {
  TPreparedFile& file = files_[static_cast<size_t>(tag)];
  // keptBytes_ is the sum of the sizes of the files held in files_.
  if (file.bytes) keptBytes_ -= file.bytes->size();
  file = TPreparedFile{};
}

void TVariantSizes::MeasurePng(const std::vector<TPngSizeJob>& jobs, bool interlace, bool optimize, unsigned threads,
                               TProgressHost* host, const std::function<void(int panel)>& known) {
  if (jobs.empty()) return;
  std::vector<TFileBytes> bytes(jobs.size());
  TProgressRun run(host);
  run.Begin(TProgressRunMode::PngSizes, static_cast<int>(jobs.size()), true);
  TParallelTasks tasks;
  tasks.count = static_cast<int>(jobs.size());
  tasks.threads = threads;
  tasks.work = [&](int i, TProgressCallback progress) {
    const TPngSizeJob& job = jobs[static_cast<size_t>(i)];
    bool cancel = false;
    // Each task writes only its own element, so the tasks need no lock; an element left empty
    // counts as not measured.
    bytes[static_cast<size_t>(i)] = PngBytes(*job.picture, job.transCol, interlace, 0, progress, cancel, optimize);
  };
  tasks.done = [&](int i) {
    const TPngSizeJob& job = jobs[static_cast<size_t>(i)];
    const TFileBytes& file = bytes[static_cast<size_t>(i)];
    if (!file) return;
    Know(job.tag, static_cast<int32_t>(file->size()), TFileFormat::Png, file);
    known(job.panel);
  };
  RunParallelTasks(tasks, run.Callback());
}

void TVariantSizes::StartBackground(const std::vector<TPngSizeJob>& jobs, bool interlace, bool optimize,
                                    unsigned threads) {
  std::vector<TBackgroundSizeJob> queued;
  for (const TPngSizeJob& job : jobs) queued.push_back({job.tag, job.picture, job.transCol, interlace, optimize});
  background_.Start(queued, threads);
}

void TVariantSizes::CollectBackground(const std::function<bool(int tag)>& made,
                                      const std::function<void(int tag)>& known) {
  for (const TBackgroundSizes::TMeasured& measured : background_.TakeFinished()) {
    const int tag = measured.tag;
    if (sizes_[static_cast<size_t>(tag)] >= 0 || !made(tag)) continue;
    Know(tag, measured.Size(), TFileFormat::Png, measured.bytes);
    known(tag);
  }
}
