// Resampling of a 12-megapixel photograph-like picture: reduction to a quarter of the area at high
// quality (the block mean StretchDIB picks for the whole ratio, and the area average for the same
// sizes) and 2× enlargement at high (cubic) and middle (linear) quality.
#include <benchmark/benchmark.h>

#include "bench/bench_pictures.h"
#include "picture/stretch.h"

namespace {

void StretchPhoto(benchmark::State& state, int wDst, int hDst, int iExpand) {
  TrecPicture src = bench::MakePhotoPicture(), dst;
  TPictureGuard gs(src), gd(dst);
  // The destination is made once before the loop, so the timing covers the resampling and not the
  // allocation.
  RecPictureCreate(dst, {}, wDst, hDst, 24, false);
  for (auto _ : state) {
    RecPictureStretch(dst, 0, 0, wDst, hDst, src, 0, 0, bench::kPhotoWidth, bench::kPhotoHeight, iExpand, 1);
    benchmark::DoNotOptimize(dst.pBits);
    benchmark::ClobberMemory();
  }
  // Items are source pixels, also when enlarging: 12 million per pass stand for 48 million written
  // at twice the width and height.
  state.SetItemsProcessed(int64_t(state.iterations()) * bench::kPhotoWidth * bench::kPhotoHeight);
}

void BM_Reduce12MPQuarterHigh(benchmark::State& state) {
  // Halving both sides, 4000 × 3000 to 2000 × 1500, gives the whole ratio 2:1.
  StretchPhoto(state, bench::kPhotoWidth / 2, bench::kPhotoHeight / 2, 2);
}
BENCHMARK(BM_Reduce12MPQuarterHigh)->Unit(benchmark::kMillisecond);

void BM_Reduce12MPQuarterAreaAverage(benchmark::State& state) {
  TrecPicture src = bench::MakePhotoPicture(), dst;
  TPictureGuard gs(src), gd(dst);
  const int w = bench::kPhotoWidth / 2, h = bench::kPhotoHeight / 2;
  RecPictureCreate(dst, {}, w, h, 24, false);
  // Rows are stored bottom-up, so both areas start at the top row and step backwards in memory: a
  // 4000-pixel row of 24 bits gives -12000. The cast precedes the minus because negating an
  // unsigned stride would wrap.
  const ptrdiff_t srcStep = -ptrdiff_t(RecPictureStride(src)), dstStep = -ptrdiff_t(RecPictureStride(dst));
  const TStretchArea from{BmpPixelAddress(src.pBIHeader, src.pBits, 0, 0), srcStep, bench::kPhotoWidth,
                          bench::kPhotoHeight};
  const TStretchArea to{BmpPixelAddress(dst.pBIHeader, dst.pBits, 0, 0), dstStep, w, h};
  for (auto _ : state) {
    // Called directly, because going through RecPictureStretch would pick the block mean for this
    // whole ratio.
    SubStretchDIBReduceArea(from, to, 3);
    benchmark::DoNotOptimize(dst.pBits);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * bench::kPhotoWidth * bench::kPhotoHeight);
}
BENCHMARK(BM_Reduce12MPQuarterAreaAverage)->Unit(benchmark::kMillisecond);

void BM_Enlarge12MPTwiceCubic(benchmark::State& state) {
  StretchPhoto(state, bench::kPhotoWidth * 2, bench::kPhotoHeight * 2, 2);
}
BENCHMARK(BM_Enlarge12MPTwiceCubic)->Unit(benchmark::kMillisecond);

void BM_Enlarge12MPTwiceLinear(benchmark::State& state) {
  // Same sizes as the cubic run; only the last argument differs, 1 for linear instead of 2.
  StretchPhoto(state, bench::kPhotoWidth * 2, bench::kPhotoHeight * 2, 1);
}
BENCHMARK(BM_Enlarge12MPTwiceLinear)->Unit(benchmark::kMillisecond);

}  // namespace
