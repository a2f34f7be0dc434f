// Writing and reading a 12-megapixel 24-bit BMP file (bottom-up and top-down), and reading the
// same photograph as an RLE8 file of grey indices, to set beside the memcpy yardstick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "formats/bmp_file.h"
#include "platform/global_memory.h"

namespace {

// The process id keeps benchmarks running at the same time from overwriting each other's files.
std::string BenchFile(const char* name) { return "/tmp/pikra-bench-" + std::to_string(getpid()) + "-" + name; }

void ReadOnce(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    // Reset on each pass, so a failed read cannot lead to freeing the previous pass's blocks
    // again. The blocks are released inside the loop, since each 24-bit read allocates about 36
    // MB; the release is therefore part of the measured time.
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    if (ReadBmpFile(file, header, bits) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bits);
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
}

void BM_SaveBmp24_12MP(benchmark::State& state) {
  TrecPicture photo = bench::MakePhotoPicture();
  TPictureGuard guard(photo);
  const std::string file = BenchFile("save.bmp");
  for (auto _ : state) SaveBmpFile(file, photo.pBIHeader, photo.pBits, true);
  // Counts the pixel data only, without the file's headers.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RecPictureImageSize(photo)));
  std::remove(file.c_str());
}
BENCHMARK(BM_SaveBmp24_12MP)->Unit(benchmark::kMillisecond);

void BM_ReadBmp24_12MP(benchmark::State& state, bool topDown) {
  TrecPicture photo = bench::MakePhotoPicture();
  TPictureGuard guard(photo);
  const std::string file = BenchFile("read.bmp");
  SaveBmpFile(file, photo.pBIHeader, photo.pBits, true);
  if (topDown) {  // the same rows stored top-down: negate the height in place
    FILE* f = std::fopen(file.c_str(), "r+b");
    const int32_t height = -bench::kPhotoHeight;
    // The height lies at byte 22: 14 bytes of file header, then 4 of header size and 4 of width.
    // The pixel rows stay as they are, so the picture reads upside down, which does not affect the
    // timing.
    std::fseek(f, 22, SEEK_SET);
    std::fwrite(&height, 4, 1, f);
    std::fclose(f);
  }
  ReadOnce(state, file);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RecPictureImageSize(photo)));
  std::remove(file.c_str());
}
BENCHMARK_CAPTURE(BM_ReadBmp24_12MP, bottom_up, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBmp24_12MP, top_down, true)->Unit(benchmark::kMillisecond);

void BM_ReadRle8_12MP(benchmark::State& state) {
  TrecPicture photo = bench::MakePhotoPicture();
  TPictureGuard guard(photo);
  // Grey indices quantised to 16 levels, coded as runs of equal pixels per row.
  std::vector<uint8_t> data;
  // RLE8 rows are stored bottom-up, so coding starts with the last row.
  for (int y = bench::kPhotoHeight - 1; y >= 0; --y) {
    const uint8_t* p = BmpPixelAddress(photo.pBIHeader, photo.pBits, 0, y);
    for (int x = 0; x < bench::kPhotoWidth;) {
      // Rounding down to a multiple of 16 evens out much of the noise, so that runs form: 200, 90
      // and 40 average 110 and give 96.
      const uint8_t v = uint8_t((p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3 / 16 * 16);
      int n = 1;
      // A run ends at 255 because its count is one byte, and at the row's edge because each row is
      // closed separately. Starting from 1 keeps the count off 0, which RLE8 reserves for escape
      // codes.
      while (x + n < bench::kPhotoWidth && n < 255 &&
             uint8_t((p[3 * (x + n)] + p[3 * (x + n) + 1] + p[3 * (x + n) + 2]) / 3 / 16 * 16) == v)
        ++n;
      data.push_back(uint8_t(n));
      data.push_back(v);
      x += n;
    }
    // The pair 0, 0 ends a row; after the last row, 0, 1 ends the bitmap.
    data.push_back(0);
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(1);
  BITMAPINFOHEADER h{40, bench::kPhotoWidth, bench::kPhotoHeight, 1, 8, BI_RLE8, uint32_t(data.size()), 0, 0, 0, 0};
  // File header, info header and 256 palette entries of 4 bytes put the data at byte 1078. This
  // holds only if BITMAPFILEHEADER is packed to 14 bytes, as it is written by its sizeof.
  const uint32_t offset = 14 + 40 + 1024;
  BITMAPFILEHEADER fh{0x4D42, offset + uint32_t(data.size()), 0, 0, offset};
  const std::string file = BenchFile("rle.bmp");
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&h, sizeof h, 1, f);
  for (int i = 0; i < 256; ++i) {
    // Entry i is grey level i, so the coded values serve directly as indices.
    const RGBQUAD q{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    std::fwrite(&q, 4, 1, f);
  }
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  ReadOnce(state, file);
  // Throughput is based on the decoded size, 4000 × 3000 = 12,000,000 bytes per pass; the
  // compressed size is reported as its own counter.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BmpRowStride(bench::kPhotoWidth, 8)) *
                          bench::kPhotoHeight);
  state.counters["rle_bytes"] = double(data.size());
  std::remove(file.c_str());
}
BENCHMARK(BM_ReadRle8_12MP)->Unit(benchmark::kMillisecond);

}  // namespace
