// The refined palette and the clamped diffusion on the 12-megapixel photograph-like picture, beside
// the plain reduction they build on: 256, 64 and 16 colours, plain, with five Lloyd iterations, and
// with the iterations and the clamped diffusion; and the iterations alone (RefinePalette) on one
// thread and on every core.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_pictures.h"
#include "picture/colour_reduction.h"
#include "picture/palette_construction.h"
#include "picture/palette_refine.h"
#include "platform/global_memory.h"

namespace {

const TrecPicture& Photo() {
  static TrecPicture photo = bench::MakePhotoPicture();
  return photo;
}

// colours; quality 0 plain, 1 refined, 2 refined with the clamped diffusion
void BM_RefinedReduce(benchmark::State& state) {
  const int colours = int(state.range(0)), kind = int(state.range(1));
  const TReductionQuality quality{kind ? kDefaultRefineIterations : 0,
                                  kind == 2 ? TDitherMode::Clamped : TDitherMode::Classic};
  const TrecPicture& photo = Photo();
  for (auto _ : state) {
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    BmpConv24toNHigh(header, bits, photo.pBIHeader, photo.pBits, colours, kCutRange, kind == 2, false, false, nullptr,
                     0, 0, nullptr, 0, 0, TProgressCallback{}, quality);
    benchmark::DoNotOptimize(bits);
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
}
BENCHMARK(BM_RefinedReduce)
    ->ArgNames({"colours", "quality"})
    ->ArgsProduct({{256, 64, 16}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Five iterations from the box-split palette of 256 colours; threads 1 or 0 (every core).
void BM_RefinePalette(benchmark::State& state) {
  const TrecPicture& photo = Photo();
  RGBQUAD start[256];
  TPaletteTree tree;
  int n = 0;
  bool cancel = false;
  GetReducedColorsHigh(photo.pBIHeader, photo.pBits, n, start, tree, 8, TProgressCallback{}, kCutRange, false, nullptr,
                       0, 0, 0, cancel);
  for (auto _ : state) {
    RGBQUAD palette[256];
    std::memcpy(palette, start, sizeof palette);
    RefinePalette(photo.pBIHeader, photo.pBits, nullptr, 0, palette, n, kDefaultRefineIterations, 0, {},
                  unsigned(state.range(0)));
    benchmark::DoNotOptimize(palette);
  }
}
BENCHMARK(BM_RefinePalette)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
