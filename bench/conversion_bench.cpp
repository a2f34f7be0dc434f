// Depth conversions to 24 bits and the colour count on a 12-megapixel photograph-like picture,
// to compare with the memcpy yardstick of the same 24-bit bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "picture/colour_count.h"
#include "picture/row_converters.h"

namespace {

// The photograph at another depth: 8 bits as grey indices, 16 bits as 5-5-5, 32 bits as BGR0.
TrecPicture PhotoAtDepth(int depth) {
  TrecPicture photo = bench::MakePhotoPicture();
  TPictureGuard guard(photo);
  TrecPicture rec;
  RecPictureCreate(rec, {}, bench::kPhotoWidth, bench::kPhotoHeight, depth, false);
  std::memset(rec.pBits, 0, RecPictureImageSize(rec));
  for (int y = 0; y < bench::kPhotoHeight; ++y) {
    const uint8_t* in = BmpPixelAddress(photo.pBIHeader, photo.pBits, 0, y);
    uint8_t* out = BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y);
    for (int x = 0; x < bench::kPhotoWidth; ++x, in += 3) {
      if (depth == 8) {
        out[x] = uint8_t((in[0] + in[1] + in[2]) / 3);
      } else if (depth == 16) {
        uint16_t v = uint16_t((in[2] >> 3) << 10 | (in[1] >> 3) << 5 | in[0] >> 3);
        std::memcpy(out + 2 * x, &v, 2);
      } else {
        std::memcpy(out + 4 * x, in, 3);
      }
    }
  }
  return rec;
}

void RunConverter(benchmark::State& state, int depth, TRowConverter convert) {
  TrecPicture src = PhotoAtDepth(depth);
  TPictureGuard guard(src);
  std::vector<uint8_t> dst(BmpRowStride(bench::kPhotoWidth, 24) * bench::kPhotoHeight, 1);
  for (auto _ : state) {
    convert(src.pBIHeader, src.pBits, dst.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_Conv8to24_12MP(benchmark::State& state) { RunConverter(state, 8, BmpConv8to24); }
void BM_Conv16to24_12MP(benchmark::State& state) { RunConverter(state, 16, BmpConv16to24); }
void BM_Conv32to24_12MP(benchmark::State& state) { RunConverter(state, 32, BmpConv32to24); }
BENCHMARK(BM_Conv8to24_12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conv16to24_12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conv32to24_12MP)->Unit(benchmark::kMillisecond);

void RunColourCount(benchmark::State& state, const TrecPicture& pic) {
  TListPtrVex list;
  int colours = 0;
  for (auto _ : state) {
    colours = BmpGetUsedColorNum(pic.pBIHeader, pic.pBits, nullptr, 0, &list);
    benchmark::DoNotOptimize(colours);
  }
  state.counters["colours"] = colours;
}

// A photograph reaches 4096 colours within its first rows.
void BM_UsedColorNumPhoto12MP(benchmark::State& state) {
  TrecPicture photo = bench::MakePhotoPicture();
  TPictureGuard guard(photo);
  RunColourCount(state, photo);
}
BENCHMARK(BM_UsedColorNumPhoto12MP)->Unit(benchmark::kMillisecond);

// The worst case: a posterised photograph with fewer than 4096 colours is walked whole.
void BM_UsedColorNumPoster12MP(benchmark::State& state) {
  TrecPicture poster = bench::MakePhotoPicture();
  TPictureGuard guard(poster);
  uint8_t* p = poster.pBits;
  for (size_t i = 0; i < RecPictureImageSize(poster); ++i) p[i] = uint8_t(p[i] / 18 * 18);
  RunColourCount(state, poster);
}
BENCHMARK(BM_UsedColorNumPoster12MP)->Unit(benchmark::kMillisecond);

}  // namespace
