// The colour reductions on a 12-megapixel photograph-like picture, to compare with the memcpy
// yardstick: the full reduction to 256 and 16 colours with and without diffusion (tree mapping),
// 256 colours with nearest-colour mapping, and the fast 256-colour reduction.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_pictures.h"
#include "picture/colour_reduction.h"
#include "picture/fast_reduce.h"
#include "picture/palette_construction.h"
#include "platform/global_memory.h"

namespace {

const TrecPicture& Photo() {
  static TrecPicture photo = bench::MakePhotoPicture();
  return photo;
}

void BM_Reduce(benchmark::State& state) {
  const int colours = int(state.range(0));
  const bool dither = state.range(1) != 0, nearest = state.range(2) != 0;
  const uint8_t cpType = state.range(3) ? kCutRange : kCutVariance;
  const TrecPicture& photo = Photo();
  for (auto _ : state) {
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    BmpConv24toNHigh(header, bits, photo.pBIHeader, photo.pBits, colours, cpType, dither, nearest, false, nullptr, 0,
                     0, nullptr, 0, 0, TProgressCallback{});
    benchmark::DoNotOptimize(bits);
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
}
// colours, diffusion, nearest, criterion (1 range, 0 variance)
BENCHMARK(BM_Reduce)
    ->ArgNames({"colours", "dither", "nearest", "range"})
    ->Args({256, 1, 0, 1})
    ->Args({256, 0, 0, 1})
    ->Args({16, 1, 0, 1})
    ->Args({16, 0, 0, 1})
    ->Args({256, 0, 1, 1})
    ->Args({256, 1, 1, 1})
    ->Args({256, 1, 0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_FastReduce(benchmark::State& state) {
  const TrecPicture& photo = Photo();
  const size_t size = RecPictureImageSize(photo);
  for (auto _ : state) {
    state.PauseTiming();
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalAllocV(GPTR, sizeof(BITMAPINFOHEADER)));
    std::memcpy(header, photo.pBIHeader, sizeof(BITMAPINFOHEADER));
    auto* bits = static_cast<uint8_t*>(GlobalAllocV(GMEM_FIXED, size));
    std::memcpy(bits, photo.pBits, size);
    state.ResumeTiming();
    if (state.range(0) == 8)
      BmpConv24to8C(header, bits);
    else
      BmpConv24to4B(header, bits);
    benchmark::DoNotOptimize(bits);
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
}
BENCHMARK(BM_FastReduce)->ArgName("depth")->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The palette stage alone (256 colours) on the 12-megapixel picture and on a 2-megapixel one with
// more distinct colours than a quarter of its pixels, by either criterion.
void BM_PaletteStage(benchmark::State& state) {
  static TrecPicture small = bench::MakePhotoPicture(1600, 1200, 7, 24);
  const TrecPicture& photo = state.range(0) == 12 ? Photo() : small;
  const uint8_t cpType = state.range(1) ? kCutRange : kCutVariance;
  for (auto _ : state) {
    RGBQUAD palette[256];
    TPaletteTree tree;
    int n = 0;
    bool cancel = false;
    GetReducedColorsHigh(photo.pBIHeader, photo.pBits, n, palette, tree, 8, TProgressCallback{}, cpType, false,
                         nullptr, 0, 0, 0, cancel);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PaletteStage)
    ->ArgNames({"megapixels", "range"})
    ->Args({12, 1})
    ->Args({12, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The palette stage of the default selection's four colour counts (16, 32, 64, 128) of the
// 12-megapixel picture, one after the other: each built alone (shared 0) or through one cache of
// split levels (shared 1), as reductions of one picture made side by side share them.
void BM_PaletteStageOfFourCounts(benchmark::State& state) {
  const TrecPicture& photo = Photo();
  const bool shared = state.range(0) != 0;
  for (auto _ : state) {
    TPaletteSplitCache cache;
    for (int depth = 4; depth <= 7; ++depth) {
      RGBQUAD palette[256];
      TPaletteTree tree;
      int n = 0;
      bool cancel = false;
      if (shared)
        cache.Splits(photo.pBIHeader, photo.pBits, nullptr, 0, kCutRange)
            .Palette(depth, n, palette, tree, TProgressCallback{}, false, 0, 0, cancel);
      else
        GetReducedColorsHigh(photo.pBIHeader, photo.pBits, n, palette, tree, depth, TProgressCallback{}, kCutRange,
                             false, nullptr, 0, 0, 0, cancel);
      benchmark::DoNotOptimize(n);
    }
  }
}
BENCHMARK(BM_PaletteStageOfFourCounts)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
