/*
 * Decides how much memory pictures may take and admits them against that amount. The budget is the
 * one set by SetMemoryBudget or else a default from the machine and its control group. TMemoryNeed
 * checks one picture against it, while the files of a TMemoryPool share a fixed budget and wait
 * for each other under the pool's mutex.
 */
#include "engine/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>

#include "engine/memory_admission.h"

namespace {

// 0 means that no budget is set; MemoryBudget then works out the default on each call.
std::atomic<uint64_t> gBudget{0};

// The memory limit of this process's control group (version 2, else version 1); 0 when none is set.
uint64_t ControlGroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line, path;
  // The line "0::/a/b" gives the path "/a/b". Without such a line the path stays empty and the
  // first two files below are the same.
  while (std::getline(groups, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  const std::string files[] = {"/sys/fs/cgroup" + path + "/memory.max", "/sys/fs/cgroup/memory.max",
                               "/sys/fs/cgroup/memory/memory.limit_in_bytes"};
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text)) continue;
    uint64_t limit = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // "max", or version 1's page-rounded largest number, mean no limit.
    if (error == std::errc() && end == text.data() + text.size() && limit < (uint64_t(1) << 60)) return limit;
  }
  return 0;
}

constexpr uint64_t kPanelBytesPerPixel = 3;

// pixels × bytesPerPixel, at most the largest number.
uint64_t Need(uint64_t pixels, uint64_t bytesPerPixel) {
  // A product too large for 64 bits becomes the largest number instead of wrapping to a small one
  // that would be admitted.
  return bytesPerPixel && pixels > UINT64_MAX / bytesPerPixel ? UINT64_MAX : pixels * bytesPerPixel;
}

}  // namespace

uint64_t DefaultMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  // Half the physical memory, or 2 GiB when the system does not tell. The group's limit is not
  // halved: 16 GiB of memory with a 4 GiB limit gives 4 GiB.
  uint64_t half = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) / 2 : uint64_t(1) << 31;
  const uint64_t group = ControlGroupLimit();
  return group ? std::min(half, group) : half;
}

uint64_t MemoryBudget() {
  const uint64_t set = gBudget.load();
  return set ? set : DefaultMemoryBudget();
}

void SetMemoryBudget(uint64_t bytes) { gBudget.store(bytes); }

// "512M" gives 536870912. Zero, a sign, a fraction, a lone suffix or a value that overflows when
// shifted is refused, and bytes is then left unchanged.
bool ParseMemorySize(const std::string& text, uint64_t& bytes) {
  constexpr struct {
    char suffix;
    unsigned shift;
  } kUnits[] = {{'K', 10}, {'M', 20}, {'G', 30}};
  std::string digits = text;
  unsigned shift = 0;
  for (const auto& unit : kUnits) {
    if (!digits.empty() && (digits.back() == unit.suffix || digits.back() == unit.suffix + ('a' - 'A'))) {
      shift = unit.shift;
      digits.pop_back();
      break;
    }
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value == 0 ||
      value > (UINT64_MAX >> shift))
    return false;
  bytes = value << shift;
  return true;
}

// Two panels with PNG sizes, one of them AVIF, add 2 × 4 bytes and one AVIF encoder share to the
// base amount.
uint64_t PanelsBytesPerPixel(size_t panels, bool pngSizes, size_t avifPanels) {
  return kOneVariantBytesPerPixel + panels * (kPanelBytesPerPixel + (pngSizes ? 1 : 0)) +
         avifPanels * kAvifEncoderBytesPerPixel;
}

bool TMemoryNeed::Admit(uint64_t pixels, uint64_t& need, uint64_t& budget) {
  // Both figures are filled in before the decision, so the caller has them for a refusal too.
  need = Need(pixels, bytesPerPixel_);
  budget = MemoryBudget();
  return need <= budget;
}

TMemoryPool::TFile::~TFile() {
  std::lock_guard<std::mutex> lock(pool_.mutex_);
  pool_.inFlight_ -= held_;
  pool_.freed_.notify_all();
}

bool TMemoryPool::TFile::Admit(uint64_t pixels, uint64_t& need, uint64_t& budget) {
  need = Need(pixels, bytesPerPixel_);
  budget = pool_.budget_;
  if (need <= held_) return true;
  // This refusal comes before anything is given back, so the file keeps its share. It also ensures
  // that the wait below can end, as the need fits once no other file holds memory.
  if (need > budget) return false;
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  // A file that needs more than it holds gives its share back before it waits, so that no two
  // files wait for each other.
  pool_.inFlight_ -= held_;
  held_ = 0;
  pool_.freed_.notify_all();
  // With a budget of 100 and a need of 40, the file waits until the others hold 60 or less.
  pool_.freed_.wait(lock, [&] { return pool_.inFlight_ + need <= budget; });
  pool_.inFlight_ += need;
  held_ = need;
  return true;
}

uint64_t TMemoryPool::InFlight() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}
