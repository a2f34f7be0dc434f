// The admissions of the memory budget (engine/memory_budget.h) that the readers ask through the
// picture-size check (picture/picture_limit.h): one operation's, which refuses a picture whose
// estimate exceeds the budget, and a batch's pool, shared by the files converted at once.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/memory_budget.h"
#include "picture/picture_limit.h"

// One operation's admission: a picture whose estimate exceeds the budget is refused.
class TMemoryNeed : public TPictureAdmission {
 public:
  explicit TMemoryNeed(uint64_t bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {}
  bool Admit(uint64_t pixels, uint64_t& need, uint64_t& budget) override;

 private:
  uint64_t bytesPerPixel_;
};

// The budget shared by the files converted at once.
class TMemoryPool {
 public:
  explicit TMemoryPool(uint64_t budget) : budget_(budget) {}

  // The admission of one file on its thread; what it holds is given back when the file is done.
  // A picture beyond the whole budget is refused; one that does not fit beside the others waits
  // for them.
  class TFile : public TPictureAdmission {
   public:
    TFile(TMemoryPool& pool, uint64_t bytesPerPixel) : pool_(pool), bytesPerPixel_(bytesPerPixel) {}
    ~TFile() override;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    bool Admit(uint64_t pixels, uint64_t& need, uint64_t& budget) override;

   private:
    TMemoryPool& pool_;
    uint64_t bytesPerPixel_;
    uint64_t held_ = 0;
  };

  uint64_t Budget() const { return budget_; }
  // The bytes the files in progress hold.
  uint64_t InFlight();

 private:
  const uint64_t budget_;
  uint64_t inFlight_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
};
