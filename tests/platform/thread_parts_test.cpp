#include "platform/thread_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Every part runs once, part 0 on the calling thread and the others elsewhere; none or one part
// runs on the caller alone.
TEST(RunParts, EveryPartRunsOnceAndPartZeroOnTheCaller) {
  for (size_t parts : {0u, 1u, 5u}) {
    std::vector<std::atomic<int>> runs(parts);
    std::vector<std::thread::id> where(parts);
    RunParts(parts, [&](size_t part) {
      ++runs[part];
      where[part] = std::this_thread::get_id();
    });
    for (size_t part = 0; part < parts; ++part) {
      EXPECT_EQ(runs[part], 1) << parts << " parts, part " << part;
      EXPECT_EQ(where[part] == std::this_thread::get_id(), part == 0) << parts << " parts, part " << part;
    }
  }
}

// A part's exception waits until every part has finished and is raised then, the lowest part's
// when several raise one.
TEST(RunParts, TheLowestPartsExceptionIsRaisedAfterAllFinished) {
  std::atomic<int> finished{0};
  try {
    RunParts(6, [&](size_t part) {
      ++finished;
      if (part == 3 || part == 5) throw std::runtime_error("part " + std::to_string(part));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "part 3");
  }
  EXPECT_EQ(finished, 6);
}
