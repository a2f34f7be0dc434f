// The open dialog's preview of a 4000 × 3000 JPEG photograph: the careful preview decodes it whole,
// the quick one at one eighth of its size. Either runs on the dialog's worker thread; this shows how
// long the pane waits for it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_pictures.h"
#include "formats/jpeg_file.h"
#include "formats/picture_loader.h"
#include "formats/preview_picture.h"

namespace {

const std::string& PhotoJpeg() {
  static const std::string file = [] {
    std::string name = "/tmp/pikra-bench-" + std::to_string(getpid()) + "-preview.jpg";
    TrecPicture photo = bench::MakePhotoPicture();
    TPictureGuard guard(photo);
    bool cancel = false;
    WriteJpegFile(name, photo.pBIHeader, photo.pBits, 85, false, 0, {}, cancel);
    std::atexit([] { std::remove(PhotoJpeg().c_str()); });
    return name;
  }();
  return file;
}

void BM_PreviewJpeg12MP(benchmark::State& state, bool quick) {
  const std::string& file = PhotoJpeg();
  for (auto _ : state) {
    TrecPicture picture{};
    if (!MakePreviewPicture({file, quick, false}, LoadPreviewPicture, nullptr, 0, picture))
      state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(picture.pBits);
    RecPictureFree(picture);
  }
}
BENCHMARK_CAPTURE(BM_PreviewJpeg12MP, careful, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewJpeg12MP, quick, true)->Unit(benchmark::kMillisecond);

}  // namespace
