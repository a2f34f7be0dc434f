// Global memory blocks: heap blocks that know their size, so that a block can be handed to the
// clipboard or copied whole. All picture memory comes from here. Allocation failure raises the user
// error kOutOfMemoryText.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* kOutOfMemoryText = "メモリが足りません";
// Raises kOutOfMemoryText, the one answer of every layer to memory it cannot have.
[[noreturn]] void RaiseOutOfMemory();

constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GMEM_DDESHARE = 0x2000;
constexpr unsigned GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Largest block we hand out; larger requests fail like an exhausted heap.
constexpr size_t kGlobalMaxBlock = size_t(1) << 40;

// Makes every allocation of a megabyte or more a mapping of its own that goes back to the system when
// freed. The allocator otherwise raises that bound to the size of each large block freed, and then
// serves the next pictures from its heaps, where what earlier runs freed leaves gaps: the program's
// memory grows a little with every run. Called once at the start of each program.
void MapLargeBlocks();

void* GlobalAllocV(unsigned flags, size_t size);
// Size the block was allocated with; 0 for null or a block not made here.
size_t GlobalSizeV(const void* block);
void GlobalFreeRaw(void* block);
void* GlobalReAllocRaw(void* block, size_t size);
void* SubCopyHandleRaw(const void* block);

// Releases the block (null does nothing) and sets the variable to null.
template <class T>
void GlobalFreeV(T*& block) {
  void* raw = const_cast<void*>(static_cast<const void*>(block));
  block = nullptr;
  GlobalFreeRaw(raw);
}

// null → a new block; a smaller block → released and replaced (old contents lost); else unchanged.
template <class T>
void GlobalReAllocV(T*& block, size_t size) {
  block = static_cast<T*>(GlobalReAllocRaw(const_cast<void*>(static_cast<const void*>(block)), size));
}

// A new block of the same size and contents.
template <class T>
T* SubCopyHandle(const T* block) {
  return static_cast<T*>(SubCopyHandleRaw(block));
}

// Owns a global block for the length of a scope (temporary buffers inside an operation).
class TGlobalBlock {
 public:
  TGlobalBlock() = default;
  explicit TGlobalBlock(size_t size, unsigned flags = GMEM_FIXED) : p_(GlobalAllocV(flags, size)) {}
  ~TGlobalBlock() { GlobalFreeV(p_); }
  TGlobalBlock(const TGlobalBlock&) = delete;
  TGlobalBlock& operator=(const TGlobalBlock&) = delete;
  void* get() const { return p_; }
  template <class T>
  T* as() const { return static_cast<T*>(p_); }
  void* release() {
    void* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  void* p_ = nullptr;
};
