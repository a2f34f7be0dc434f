// The contiguous fill over a 12-megapixel one-colour picture (every pixel joins the area).
#include <benchmark/benchmark.h>

#include <cstring>

#include "range/range_model.h"

namespace {

void BM_FillContiguous12MPOneColour(benchmark::State& state) {
  const int w = 4000, h = 3000;
  TRangeModel model;
  RecPictureCreate(model.WorkPicture, {}, w, h, 24, false);
  std::memset(model.WorkPicture.pBits, 0x5A, RecPictureImageSize(model.WorkPicture));
  RecPictureCreate(model.Mask, {}, w, h, 8, false);
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(model.Mask.pBits, 0, RecPictureImageSize(model.Mask));
    state.ResumeTiming();
    FillContiguous(model, w / 2, h / 2);
    benchmark::DoNotOptimize(model.Mask.pBits);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_FillContiguous12MPOneColour)->Unit(benchmark::kMillisecond);

}  // namespace
