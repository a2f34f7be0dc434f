#include "engine/variant_set.h"

#include <exception>

#include "engine/parallel_tasks.h"
#include "picture/palette_construction.h"

namespace {

bool ValidTag(int tag) { return tag >= 0 && tag < kVariantSlots; }

// One missing variant made on a worker: its settings, taken on the calling thread, and the result.
struct TVariantJob {
  int panel = 0, tag = 0;
  std::exception_ptr invalid;  // the tag names no variant
  TVariantSettings settings;
  TVariantResult made;
  TPsnr quality;
  bool codecFailed = false;  // a JPEG, WebP or AVIF variant's encoder or decoder raised
};

}  // namespace

std::string CodecFailedText(int tag) { return CodecName(tag) + " 画像の生成に失敗しました"; }

bool ReductionQualityDiscards(int tag) {
  const TVariantKind kind = VariantKind(tag);
  return kind == TVariantKind::Palette || kind == TVariantKind::Pattern;
}

TVariantSet::~TVariantSet() {
  for (TrecPicture& p : pictures_) RecPictureFree(p);
}

const TrecPicture* TVariantSet::Variant(int tag) const {
  return ValidTag(tag) && pictures_[static_cast<size_t>(tag)].pBits ? &pictures_[static_cast<size_t>(tag)] : nullptr;
}

const TPsnr* TVariantSet::Quality(int tag) const {
  return ValidTag(tag) && quality_[static_cast<size_t>(tag)] ? &*quality_[static_cast<size_t>(tag)] : nullptr;
}

void TVariantSet::Discard(int tag) {
  RecPictureFree(pictures_[static_cast<size_t>(tag)]);
  quality_[static_cast<size_t>(tag)].reset();
}

void TVariantSet::Put(int tag, TrecPicture& picture) {
  TrecPicture& slot = pictures_[static_cast<size_t>(tag)];
  RecPictureFree(slot);
  slot = picture;
  picture = TrecPicture{};
}

// The missing variants are made one task each; every panel is filled in as its variant is ready. A
// task that fails raises, so that a one-thread run ends there.
void TVariantSet::MakeMissing(const TMakeRun& run, bool& stop) {
  std::vector<TVariantJob> jobs;
  for (size_t panel = 0; panel < run.tags->size(); ++panel) {
    const int tag = (*run.tags)[panel];
    if (Made(tag)) {
      run.panelDone(static_cast<int>(panel), true);
      continue;
    }
    TVariantJob job;
    job.panel = static_cast<int>(panel);
    job.tag = tag;
    try {
      job.settings = run.settingsOf(tag);
    } catch (...) {
      job.invalid = std::current_exception();
    }
    jobs.push_back(job);
  }
  if (jobs.empty()) return;
  const TPictureDocument& document = *run.document;
  const TrecPicture& source = document.Trimmed();
  // The palette variants of the run share the splits of the trimmed picture.
  TPaletteSplitCache splits;
  for (TVariantJob& job : jobs) job.settings.reduce.splits = &splits;
  TParallelTasks tasks;
  tasks.count = static_cast<int>(jobs.size());
  tasks.threads = run.threads;
  tasks.position = VariantTaskPosition;
  tasks.work = [&](int i, TProgressCallback progress) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (job.invalid) std::rethrow_exception(job.invalid);
    bool cancel = false;
    const bool full = job.settings.form == TVariantForm::FullColour;
    try {
      job.made = MakeVariant(source, job.settings, 0, full ? TProgressCallback{} : progress, cancel);
    } catch (...) {
      RecPictureFree(job.made.picture);
      job.codecFailed = VariantFileFormat(job.tag).has_value();
      throw;
    }
    if (job.made.picture.pBits) job.quality = document.QualityOf(job.made.picture);
  };
  tasks.done = [&](int i) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (job.codecFailed) run.show(CodecFailedText(job.tag));
    const bool made = job.made.picture.pBits != nullptr;
    if (made && VariantFileFormat(job.tag)) run.codedMade(job.tag, job.made);
    if (made) quality_[static_cast<size_t>(job.tag)] = job.quality;
    Put(job.tag, job.made.picture);
    if (!made) stop = true;
    run.panelDone(job.panel, made);
  };
  TProgressRun progress(run.progress);
  progress.Begin(TProgressRunMode::ParallelVariants, tasks.count, false);
  try {
    if (!RunParallelTasks(tasks, progress.Callback())) stop = true;
  } catch (...) {
    stop = true;
  }
  // Tasks that never ran (the run was cancelled first) leave their panels empty.
  for (TVariantJob& job : jobs) {
    if (Made(job.tag)) continue;
    RecPictureFree(job.made.picture);
    stop = true;
    run.panelDone(job.panel, false);
  }
}
