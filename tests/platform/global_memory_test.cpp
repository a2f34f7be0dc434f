#include "platform/global_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// The allocator's own bookkeeping is not there under AddressSanitizer, which brings its own.
bool OwnAllocator() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

}  // namespace

// After a large block was freed, the allocator would serve the next large blocks from its heaps;
// with MapLargeBlocks each is a mapping of its own, given back when freed.
TEST(GlobalMemory, LargeBlocksStayMappingsAfterALargerOneWasFreed) {
  if (!OwnAllocator()) GTEST_SKIP() << "another allocator";
  MapLargeBlocks();
  void* first = std::malloc(size_t{16} << 20);
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, 4096);
  std::free(first);
  const size_t before = mallinfo2().hblks;
  void* second = std::malloc(size_t{4} << 20);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(mallinfo2().hblks, before + 1);
  std::free(second);
  EXPECT_EQ(mallinfo2().hblks, before);
}
