// The engine on a 12-megapixel photograph-like picture, side by side (threads 0: one per core) and
// on one core (threads 1): making the default eight variants and the two slowest of them alone
// (128 colours and JPEG 95 %), and the PNG sizes of eight variants (2 … 128 colours and 16M)
// next to the slowest single size (16M).
#include <benchmark/benchmark.h>

#include "engine/variant_engine.h"
#include "engine/variant_maker.h"
#include "bench/bench_pictures.h"

namespace {

const TrecPicture& Photo() {
  static TrecPicture photo = bench::MakePhotoPicture();
  return photo;
}

constexpr const char* kDefaultEight = "000111100000000000000011110000";
constexpr const char* kTwoSlowest = "000000100000000000000000010000";  // 128 colours, JPEG 95 %
constexpr const char* kSizesEight = "001111100000000000000000000111";  // 2 … 128 colours, 16M

void Prepare(TVariantEngine& engine, const char* selection, unsigned threads) {
  engine.SetWorkerThreads(threads);
  engine.SetSelection(TVariantSelection::FromString(selection));
  engine.LayoutVariants();
  TrecPicture copy{};
  RecPictureCopy(copy, Photo(), false);
  engine.TakeLoadedPicture(copy);
}

void BM_GenerateVariants(benchmark::State& state) {
  const char* selection = state.range(0) ? kDefaultEight : kTwoSlowest;
  for (auto _ : state) {
    state.PauseTiming();
    TVariantEngine engine;
    engine.SetWorkerThreads(unsigned(state.range(1)));
    engine.SetSelection(TVariantSelection::FromString(selection));
    engine.LayoutVariants();
    TrecPicture copy{};
    RecPictureCopy(copy, Photo(), false);
    state.ResumeTiming();
    engine.TakeLoadedPicture(copy);  // resets, counts the colours, makes the variants
    benchmark::DoNotOptimize(engine.Variant(engine.PanelTag(0)));
  }
}
BENCHMARK(BM_GenerateVariants)
    ->ArgNames({"eight", "threads"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PngSizes(benchmark::State& state) {
  TVariantEngine engine;
  Prepare(engine, kSizesEight, unsigned(state.range(0)));
  for (auto _ : state) {
    engine.ToggleInterlace();  // forgets the palette and full-colour sizes (twice: back as it was)
    engine.ToggleInterlace();
    engine.CalcPNGSizes();
    benchmark::DoNotOptimize(engine.VariantSize(9));
  }
}
BENCHMARK(BM_PngSizes)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The slowest single size: the full-colour picture.
void BM_PngSizeFullColour(benchmark::State& state) {
  for (auto _ : state) {
    bool cancel = false;
    benchmark::DoNotOptimize(PngByteSize(Photo(), -1, false, 0, {}, cancel));
  }
}
BENCHMARK(BM_PngSizeFullColour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
