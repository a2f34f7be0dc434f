// The yardstick every picture benchmark is compared with: a plain memcpy of a 12-megapixel
// 24-bit picture's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_Memcpy12MP(benchmark::State& state) {
  const size_t bytes = size_t(4000) * 3000 * 3;
  std::vector<unsigned char> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy12MP)->Unit(benchmark::kMillisecond);

}  // namespace
