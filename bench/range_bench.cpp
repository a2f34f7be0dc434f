// The range view on a 12-megapixel picture: the contiguous fill over a one-colour picture (every
// pixel joins the area), one fill step of a drag with the add-transparent tool on a photograph
// (the fill and the View brought up to date with its frame), and painting the part of the View a
// 1200 × 800 window shows at 100 % and the whole View at 25 %, as the range dialog paints it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstring>

#include "bench/bench_pictures.h"
#include "controls/qpainter_dc.h"
#include "picture/rec_picture_draw.h"
#include "range/range_editor.h"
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

// An editor over the photograph with a range frame inside the picture and nothing marked.
void SetupPhotoEditor(TRangeEditor& editor) {
  TrecPicture photo = bench::MakePhotoPicture(), mask;
  TPictureGuard guardPhoto(photo), guardMask(mask);
  RecPictureCreate(mask, {}, bench::kPhotoWidth, bench::kPhotoHeight, 8, false);
  std::memset(mask.pBits, 0, RecPictureImageSize(mask));
  editor.Setup(photo, mask, TRect{100, 100, bench::kPhotoWidth - 101, bench::kPhotoHeight - 101}, 0xFF00FF, false,
               100);
}

// One pointer move of a drag with the add-transparent tool: the contiguous fill at the pointer,
// which moves a pixel to the right each step along a row crossing the frame.
void BM_RangeDragFillStep12MP(benchmark::State& state) {
  TRangeEditor editor;
  SetupPhotoEditor(editor);
  int x = 0;
  for (auto _ : state) {
    editor.Fill(x, bench::kPhotoHeight / 2, false);
    x = (x + 1) % bench::kPhotoWidth;
    benchmark::DoNotOptimize(editor.Model().View.pBits);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RangeDragFillStep12MP)->Unit(benchmark::kMillisecond);

// The View drawn into a window-sized image: wSrc × hSrc picture pixels from (xSrc, ySrc) onto
// wDst × hDst, through the device context the dialog paints with.
void PaintView(benchmark::State& state, int xSrc, int ySrc, int wSrc, int hSrc, int wDst, int hDst) {
  TRangeEditor editor;
  SetupPhotoEditor(editor);
  QImage window(wDst, hDst, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&window);
    TQPainterDC dc(painter);
    RecPictureStretchBlt(editor.Model().View, dc, 0, 0, wDst, hDst, xSrc, ySrc, wSrc, hSrc, SRCCOPY, nullptr);
    painter.end();
    benchmark::DoNotOptimize(window.constBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * wDst * hDst);
}

void BM_RangeViewPaintVisible100(benchmark::State& state) { PaintView(state, 1400, 1100, 1200, 800, 1200, 800); }
BENCHMARK(BM_RangeViewPaintVisible100)->Unit(benchmark::kMillisecond);

void BM_RangeViewPaintWhole25(benchmark::State& state) {
  PaintView(state, 0, 0, bench::kPhotoWidth, bench::kPhotoHeight, bench::kPhotoWidth / 4, bench::kPhotoHeight / 4);
}
BENCHMARK(BM_RangeViewPaintWhole25)->Unit(benchmark::kMillisecond);

}  // namespace
