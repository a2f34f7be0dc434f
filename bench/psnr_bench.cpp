// The quality figure of one variant of a 12-megapixel photograph-like picture, to compare with the
// memcpy yardstick: against a full-colour copy (24 bits) and a 256-colour reduction (8 bits).
#include <benchmark/benchmark.h>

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
  const TrecPicture& variant = state.range(0) == 24 ? copy : reduced;
  for (auto _ : state) {
    TPsnr psnr = PicturePsnr(photo.pBIHeader, photo.pBits, variant.pBIHeader, variant.pBits, nullptr, 0);
    benchmark::DoNotOptimize(psnr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RecPictureImageSize(photo)));
}
BENCHMARK(BM_Psnr)->ArgName("depth")->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
