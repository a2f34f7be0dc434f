// Work split into parts that run side by side: part 0 on the calling thread, every other part on a
// thread of its own. A part whose thread cannot be started (the system has none to give) runs on
// the calling thread after part 0, so the work is done either way. Returns once every part has
// finished; an exception of a part is held until then and raised again (that of the lowest part
// when several raised one), so no thread is left running and no exception ends the program.
#pragma once
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

template <class Work>
void RunParts(size_t parts, Work&& work) {
  std::vector<std::exception_ptr> failures(parts);
  auto run = [&](size_t part) {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(parts > 0 ? parts - 1 : 0);
  size_t started = 1;
  try {
    for (; started < parts; ++started) threads.emplace_back(run, started);
  } catch (const std::system_error&) {
    // the parts from `started` on run below, on this thread
  }
  if (parts > 0) run(0);
  for (size_t part = started; part < parts; ++part) run(part);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

// `wanted` parts, but at least one and at most one a core.
inline size_t PartsForCores(size_t wanted) {
  return std::clamp<size_t>(wanted, 1, std::max(1u, std::thread::hardware_concurrency()));
}
