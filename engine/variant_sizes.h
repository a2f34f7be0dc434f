// The byte sizes of the 40 variant slots and the encoded files behind them: a size is known from a
// JPEG variant's round trip, a PNG measurement of the panels (side by side, with a progress run) or
// one made in the background on worker threads. The file of a known size is kept for the save
// command to write as it is while all kept files stay within their memory budget (256 MB); beyond
// it the save encodes the file again. Forgetting a size stops its background measurement first,
// so no worker reads the slot's picture after it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/background_sizes.h"
#include "engine/progress_host.h"
#include "engine/variant_catalog.h"
#include "engine/variant_maker.h"
#include "engine/variant_save.h"
#include "picture/rec_picture.h"

// A made variant whose PNG size a panel shows: its slot's picture and the PNG's transparent entry.
struct TPngSizeJob {
  int panel = 0, tag = 0;
  const TrecPicture* picture = nullptr;
  int transCol = -1;
};

class TVariantSizes {
 public:
  TVariantSizes();
  ~TVariantSizes();
  TVariantSizes(const TVariantSizes&) = delete;
  TVariantSizes& operator=(const TVariantSizes&) = delete;

  // Called on a worker thread when a background size is ready (it may only wake the interface
  // thread, which then calls CollectBackground). Set it before the first measurement.
  std::function<void()> BackgroundReady;

  // Byte size of a tag's file, −1 when not known (also for a tag outside the slots).
  int32_t Size(int tag) const;
  // The kept file of a known size (no bytes when none is kept).
  const TPreparedFile& KeptFile(int tag) const { return files_[static_cast<size_t>(tag)]; }
  // The size of a tag's file and its bytes, kept while within the budget.
  void Know(int tag, int32_t size, TFileFormat format, const TFileBytes& bytes);
  // The size and its file go; a background measurement of the tag stops first.
  void Forget(int tag);

  // The PNG sizes of the jobs measured side by side (threads: 0 one per core, 1 one after the other
  // on this thread), in a progress run shown at once; known(panel) as each size is known. A cancel stops every job: the sizes already measured
  // stay, the others remain −1.
  void MeasurePng(const std::vector<TPngSizeJob>& jobs, bool interlace, bool optimize, unsigned threads,
                  TProgressHost* host, const std::function<void(int panel)>& known);

  // The jobs measured on worker threads without a progress run (threads as above, 0 one per core).
  void StartBackground(const std::vector<TPngSizeJob>& jobs, bool interlace, bool optimize, unsigned threads);
  // Takes the background sizes measured since the last call, known(tag) after each; a size already
  // known, or whose slot has no picture any more (made(tag) false), is left as it is.
  void CollectBackground(const std::function<bool(int tag)>& made, const std::function<void(int tag)>& known);
  bool BackgroundBusy() const { return background_.Busy(); }
  void WaitForBackground() { background_.Wait(); }
  void CancelBackground() { background_.CancelAll(); }

 private:
  void DropFile(int tag);

  std::array<int32_t, kVariantSlots> sizes_;
  std::array<TPreparedFile, kVariantSlots> files_;  // the encoded files behind the known sizes
  size_t keptBytes_ = 0;
  TBackgroundSizes background_;  // reads the slots' pictures; stopped before any of them goes
};
