// The quality figure of one variant of a 12-megapixel photograph-like picture, to compare with the
// memcpy yardstick: against a full-colour copy (24 bits) and a 256-colour reduction (8 bits), with
// all pixels compared or some left out by a mask.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_pictures.h"
#include "picture/colour_reduction.h"
#include "picture/psnr.h"
#include "platform/global_memory.h"

namespace {

void BM_Psnr(benchmark::State& state) {
  static TrecPicture photo = bench::MakePhotoPicture();
  static TrecPicture copy = [] {
    TrecPicture c{};
    RecPictureCopy(c, photo, false);
    return c;
  }();
  static TrecPicture reduced = [] {
    TrecPicture r{};
    BmpConv24toNHigh(r.pBIHeader, r.pBits, photo.pBIHeader, photo.pBits, 256, 1, false, false, false, nullptr, 0, 0,
                     nullptr, 0, 0, TProgressCallback{});
    return r;
  }();
  // A mask that leaves out a disc in the middle, a tenth of the pixels.
  static std::vector<uint8_t> mask = [] {
    const int w = photo.pBIHeader->biWidth, h = photo.pBIHeader->biHeight;
    std::vector<uint8_t> m(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int64_t dx = x - w / 2, dy = y - h / 2;
        m[size_t(h - 1 - y) * size_t(w) + size_t(x)] = dx * dx + dy * dy < int64_t(w) * h / 31 ? 1 : 0;
      }
    return m;
  }();
  const TrecPicture& variant = state.range(0) == 24 ? copy : reduced;
  const int w = photo.pBIHeader->biWidth, h = photo.pBIHeader->biHeight;
  const uint8_t* topLeft = state.range(1) ? mask.data() + size_t(h - 1) * size_t(w) : nullptr;
  for (auto _ : state) {
    TPsnr psnr = PicturePsnr(photo.pBIHeader, photo.pBits, variant.pBIHeader, variant.pBits, topLeft, w);
    benchmark::DoNotOptimize(psnr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RecPictureImageSize(photo)));
}
BENCHMARK(BM_Psnr)
    ->ArgNames({"depth", "masked"})
    ->Args({24, 0})
    ->Args({8, 0})
    ->Args({24, 1})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
