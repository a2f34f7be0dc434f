#include "engine/variant_set.h"

#include <algorithm>
#include <exception>

#include "engine/parallel_tasks.h"
#include "picture/palette_construction.h"

namespace {

bool ValidTag(int tag) { return tag >= 0 && tag < kVariantSlots; }

// Whether the picture (at outer coordinates) holds the part of the trimmed picture at origin.
bool Holds(const TrecPicture& picture, const TPoint& origin, const TRect& part) {
  const int left = picture.ptOrigin.X - origin.X, top = picture.ptOrigin.Y - origin.Y;
  return picture.pBits && part.Left >= left && part.Top >= top && part.Right <= left + RecPictureWidth(picture) &&
         part.Bottom <= top + RecPictureHeight(picture);
}

// The part widened by half its size on every side (at least 64 pixels), within the picture: a
// drag or a scroll then paints from what is decoded for a while.
TRect Widened(const TRect& part, int width, int height) {
  const int dx = std::max(64, (part.Right - part.Left) / 2), dy = std::max(64, (part.Bottom - part.Top) / 2);
  return ClipPart({part.Left - dx, part.Top - dy, part.Right + dx, part.Bottom + dy}, width, height);
}

}  // namespace

// One missing variant made on a worker: its settings, taken on the calling thread, and the result.
struct TVariantSet::TVariantJob {
  int panel = 0, tag = 0;
  std::exception_ptr invalid;  // the tag names no variant
  TVariantSettings settings;
  TMade made;
  bool codecFailed = false;  // a JPEG, WebP or AVIF variant's encoder or decoder raised
};

std::string CodecFailedText(int tag) { return CodecName(tag) + " 画像の生成に失敗しました"; }

bool ReductionQualityDiscards(int tag) {
  const TVariantKind kind = VariantKind(tag);
  return kind == TVariantKind::Palette || kind == TVariantKind::Pattern;
}

TVariantSet::~TVariantSet() {
  for (int tag = 0; tag < kVariantSlots; ++tag) Discard(tag);
}

bool TVariantSet::Made(int tag) const {
  if (!ValidTag(tag)) return false;
  const TSlot& slot = slots_[static_cast<size_t>(tag)];
  return slot.picture.pBits || slot.trimmed || slot.lossy.bytes;
}

const TrecPicture* TVariantSet::Variant(int tag) const {
  if (!ValidTag(tag)) return nullptr;
  const TSlot& slot = slots_[static_cast<size_t>(tag)];
  if (slot.trimmed) return &document_.Trimmed();
  return slot.picture.pBits ? &slot.picture : nullptr;
}

const TPreparedFile& TVariantSet::LossyFile(int tag) const {
  static const TPreparedFile none;
  return ValidTag(tag) ? slots_[static_cast<size_t>(tag)].lossy : none;
}

const TrecPicture* TVariantSet::WholePicture(int tag, TrecPicture& decoded) const {
  if (const TrecPicture* picture = Variant(tag)) return picture;
  const TPreparedFile& file = LossyFile(tag);
  if (!file.bytes) return nullptr;
  const TrecPicture& trimmed = document_.Trimmed();
  decoded = DecodeLossyPart(file.format, *file.bytes, {0, 0, RecPictureWidth(trimmed), RecPictureHeight(trimmed)},
                            trimmed.ptOrigin);
  return &decoded;
}

const TrecPicture* TVariantSet::PaintSource(int tag, const TRect& part) const {
  if (const TrecPicture* picture = Variant(tag)) return picture;
  const TPreparedFile& file = LossyFile(tag);
  if (!file.bytes) return nullptr;
  const TrecPicture& trimmed = document_.Trimmed();
  const int width = RecPictureWidth(trimmed), height = RecPictureHeight(trimmed);
  const TSlot& slot = slots_[static_cast<size_t>(tag)];
  const TRect wanted = ClipPart(part, width, height);
  if (wanted.Left >= wanted.Right || !Holds(slot.painted, trimmed.ptOrigin, wanted)) {
    RecPictureFree(slot.painted);
    // A format decoded whole for any part is kept whole while its panel is shown.
    const TRect region = OutputFormatOf(file.format).partialDecode ? Widened(wanted, width, height)
                                                                   : TRect{0, 0, width, height};
    if (wanted.Left < wanted.Right) slot.painted = DecodeLossyPart(file.format, *file.bytes, region, trimmed.ptOrigin);
  }
  return slot.painted.pBits ? &slot.painted : nullptr;
}

void TVariantSet::DropPainted(const std::vector<int>& shown) {
  for (int tag = 0; tag < kVariantSlots; ++tag)
    if (std::find(shown.begin(), shown.end(), tag) == shown.end()) RecPictureFree(slots_[static_cast<size_t>(tag)].painted);
}

const TPsnr* TVariantSet::Quality(int tag) const {
  return ValidTag(tag) && slots_[static_cast<size_t>(tag)].quality ? &*slots_[static_cast<size_t>(tag)].quality
                                                                    : nullptr;
}

void TVariantSet::Discard(int tag) {
  TSlot& slot = slots_[static_cast<size_t>(tag)];
  RecPictureFree(slot.picture);
  RecPictureFree(slot.painted);
  slot = TSlot{};
}

void TVariantSet::Put(int tag, TMade& made) {
  Discard(tag);
  slots_[static_cast<size_t>(tag)] = made.slot;
  made.slot.picture = TrecPicture{};
}

TVariantSet::TMade TVariantSet::Make(const TVariantSettings& settings, TProgressCallback progress,
                                     bool& cancel) const {
  TMade made;
  const TrecPicture& source = document_.Trimmed();
  if (settings.form == TVariantForm::FullColour) {
    made.slot.trimmed = true;
    made.slot.quality = document_.QualityOf(source);
  } else if (LossyForm(settings.form)) {
    // The file is the variant; its figure is summed while it is decoded, and nothing else is kept.
    const TFileFormat format = LossyFormatOf(settings.form);
    const TFileBytes bytes = MakeVariant(source, settings, 0, progress, cancel).bytes;
    if (!bytes) return made;
    const TPsnr quality = document_.LossyQuality(format, *bytes, 0, progress, cancel);
    if (cancel) return made;
    made.slot.lossy = {format, bytes};
    made.slot.quality = quality;
  } else {
    made.slot.picture = MakeVariant(source, settings, 0, progress, cancel).picture;
    if (!made.slot.picture.pBits) return made;
    TPictureGuard guard(made.slot.picture);
    made.slot.quality = document_.QualityOf(made.slot.picture);
    guard.Release();
  }
  made.made = true;
  return made;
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
      job.made = Make(job.settings, full ? TProgressCallback{} : progress, cancel);
    } catch (...) {
      job.codecFailed = VariantFileFormat(job.tag).has_value();
      throw;
    }
  };
  tasks.done = [&](int i) {
    TVariantJob& job = jobs[static_cast<size_t>(i)];
    if (job.codecFailed) run.show(CodecFailedText(job.tag));
    const bool made = job.made.made;
    if (made) {
      if (job.made.slot.lossy.bytes) run.lossyMade(job.tag, job.made.slot.lossy);
      Put(job.tag, job.made);
    }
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
  // Tasks that never ran (the run was cancelled first) leave their panels empty; a picture a task
  // made that never reached its slot goes.
  for (TVariantJob& job : jobs) {
    RecPictureFree(job.made.slot.picture);
    if (Made(job.tag)) continue;
    stop = true;
    run.panelDone(job.panel, false);
  }
}
