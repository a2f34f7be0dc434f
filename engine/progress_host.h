// What a long run of the engine needs from its surroundings: a progress display for a number of
// items, whose callback the picture operations report to and which hands the user's cancel back.
// The main window implements it with its progress window (and disables itself while a run lasts);
// the command line with a bar on the terminal; no host means no reports and no cancelling.
#pragma once
#include <cstdint>
#include <string>

#include "picture/progress.h"

// How the display words the phases of a run. Variants made side by side report their summed
// positions (Parallel Variants): index whole variants and percent of one more.
enum class TProgressRunMode : uint8_t {
  ColourGeneration = 0,
  JpegVariants = 1,
  PngSizes = 4,
  Batch = 5,
  ParallelVariants = 6
};

// The position 0 … 100 within one item of a run for a report: making a palette variant or a JPEG
// variant has two halves (the palette or the compression first), other runs one.
int PositionWithinItem(TProgressRunMode mode, int percent, const std::string& phase);
// The position 0 … 100 within the task of one variant made side by side: a palette's and a JPEG
// round trip's two halves as above; a WebP or AVIF encoder's reports span the whole task.
int VariantTaskPosition(int percent, const std::string& phase);

class TProgressHost {
 public:
  virtual ~TProgressHost() = default;
  // A run of `total` items starts; the display appears at once when showNow, else at its first report.
  virtual void BeginRun(TProgressRunMode mode, int total, bool showNow) = 0;
  // The wording of the following reports (variant generation switches between colours and JPEG).
  virtual void SetMode(TProgressRunMode mode) = 0;
  virtual TProgressCallback Callback() = 0;
  // The run ended (also by cancel or error).
  virtual void EndRun() = 0;
};

// Begins a run on first use and ends it when the scope ends; no host does nothing.
class TProgressRun {
 public:
  explicit TProgressRun(TProgressHost* host) : host_(host) {}
  ~TProgressRun() {
    if (begun_) host_->EndRun();
  }
  TProgressRun(const TProgressRun&) = delete;
  TProgressRun& operator=(const TProgressRun&) = delete;

  void Begin(TProgressRunMode mode, int total, bool showNow) {
    if (!host_ || begun_) return;
    host_->BeginRun(mode, total, showNow);
    begun_ = true;
  }
  void SetMode(TProgressRunMode mode) {
    if (begun_) host_->SetMode(mode);
  }
  TProgressCallback Callback() const { return begun_ ? host_->Callback() : TProgressCallback{}; }

 private:
  TProgressHost* host_;
  bool begun_ = false;
};
