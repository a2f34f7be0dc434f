#include "platform/global_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/user_error.h"

namespace {

// Each block is preceded by a 16-byte prefix holding its size and a tag, keeping the data
// 16-byte aligned. Zeroed blocks of a megabyte or more are mapped from the system (their own tag):
// their pages take memory only once written, and go back to the system when the block is freed.
constexpr uint64_t kTag = 0x50494B5241424C4BULL;
constexpr uint64_t kMappedTag = 0x50494B52414D4150ULL;
constexpr size_t kMappedBlock = size_t{1} << 20;
// Under AddressSanitizer every block comes from the allocator, so that reads and writes past the
// end of the large picture blocks are still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapZeroedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapZeroedBlocks = false;
#else
constexpr bool kMapZeroedBlocks = true;
#endif
#else
constexpr bool kMapZeroedBlocks = true;
#endif
struct alignas(16) Prefix {
  uint64_t size;
  uint64_t tag;
};

Prefix* PrefixOf(const void* block) {
  return reinterpret_cast<Prefix*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Prefix));
}

}  // namespace

void RaiseOutOfMemory() { throw EUserError(kOutOfMemoryText); }

void MapLargeBlocks() { mallopt(M_MMAP_THRESHOLD, int(kMappedBlock)); }

void* GlobalAllocV(unsigned flags, size_t size) {
  if (size > kGlobalMaxBlock) RaiseOutOfMemory();
  const bool mapped = kMapZeroedBlocks && (flags & GMEM_ZEROINIT) && size >= kMappedBlock;
  void* raw = nullptr;
  if (mapped) {
    raw = mmap(nullptr, sizeof(Prefix) + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) raw = nullptr;
  } else {
    raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(Prefix) + size) : std::malloc(sizeof(Prefix) + size);
  }
  if (!raw) RaiseOutOfMemory();
  auto* prefix = static_cast<Prefix*>(raw);
  prefix->size = size;
  prefix->tag = mapped ? kMappedTag : kTag;
  return prefix + 1;
}

size_t GlobalSizeV(const void* block) {
  if (!block) return 0;
  const Prefix* prefix = PrefixOf(block);
  return prefix->tag == kTag || prefix->tag == kMappedTag ? prefix->size : 0;
}

void GlobalFreeRaw(void* block) {
  if (!block) return;
  Prefix* prefix = PrefixOf(block);
  if (prefix->tag == kMappedTag) {
    prefix->tag = 0;
    munmap(prefix, sizeof(Prefix) + prefix->size);
    return;
  }
  if (prefix->tag != kTag) throw EUserError("GlobalFreeV: GlobalFreeFailed(6)");
  prefix->tag = 0;
  std::free(prefix);
}

void* GlobalReAllocRaw(void* block, size_t size) {
  if (!block) return GlobalAllocV(GMEM_FIXED, size);
  // A block that is large enough is kept and goes on reporting its old, larger size.
  if (GlobalSizeV(block) >= size) return block;
  // Allocated before the old block is freed, so a throw leaves the caller's block intact.
  void* replacement = GlobalAllocV(GMEM_FIXED, size);
  GlobalFreeRaw(block);
  return replacement;
}

void* SubCopyHandleRaw(const void* block) {
  size_t size = GlobalSizeV(block);
  // Null, a wrong tag and an empty block all report 0 and are refused alike.
  if (size == 0) throw EUserError("SubCopyHandle: GlobalSize Failed");
  void* copy = GlobalAllocV(GMEM_FIXED, size);
  std::memcpy(copy, block, size);
  return copy;
}
