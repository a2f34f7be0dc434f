// Assembling a scan into a packed DIB: an A4 page at 300 dpi (2480 x 3508) as the scanner sends
// it, in 64 KiB pieces, for colour and grey of 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/global_memory.h"
#include "scanner/scan_dib.h"

namespace {

void BM_ScanDib(benchmark::State& state) {
  const SANE_Frame format = state.range(0) == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
  const int depth = static_cast<int>(state.range(1));
  const int width = 2480, lines = 3508;
  const int bytesPerLine = width * static_cast<int>(state.range(0)) * depth / 8;
  std::vector<uint8_t> data(size_t(bytesPerLine) * lines);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 4096);
  constexpr size_t kPiece = 64 * 1024;
  for (auto _ : state) {
    TScanDibBuilder builder(300);
    builder.BeginFrame(SANE_Parameters{format, SANE_TRUE, bytesPerLine, width, lines, depth});
    for (size_t at = 0; at < data.size(); at += kPiece) builder.Append(data.data() + at, std::min(kPiece, data.size() - at));
    void* dib = builder.Finish();
    benchmark::DoNotOptimize(dib);
    GlobalFreeV(dib);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ScanDib)->ArgNames({"channels", "depth"})->Args({3, 8})->Args({3, 16})->Args({1, 8})->Args({1, 16})
    ->Unit(benchmark::kMillisecond);

}  // namespace
