// PNG, JPEG and GIF coding of a 12-megapixel photograph-like picture: the PNG byte sizes of its
// 256-colour and full-colour forms (reported as counters), JPEG quality 80 both ways, and our GIF
// encoder against giflib's on the same 256-colour indices. The PNG optimiser also on a very smooth
// 12-megapixel picture (a small one enlarged without interpolation), against the plain write.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/png_optimise.h"
#include "picture/fast_reduce.h"
#include "platform/global_memory.h"

namespace {

// The photograph and its 256-colour form, made once.
struct TPhotos {
  TrecPicture full = bench::MakePhotoPicture();
  TrecPicture palette;
  TPhotos() {
    // The reduction works in place on the header and pixels it is given, so it gets duplicates and
    // full stays at 24 bits for the PNG and JPEG runs.
    palette.pBIHeader = SubCopyHandle(full.pBIHeader);
    palette.pBits = SubCopyHandle(full.pBits);
    BmpConv24to8C(palette.pBIHeader, palette.pBits);
  }
};

const TPhotos& Photos() {
  static const TPhotos photos;
  return photos;
}

void PngSize(benchmark::State& state, const TrecPicture& pic) {
  int64_t size = 0;
  for (auto _ : state) {
    // A fresh stream for each pass keeps the counter at the size of one file instead of a running
    // total.
    TMemoryStream s;
    bool cancel;
    PNGSaveToStream(s, pic.pBIHeader, pic.pBits, -1, false, 0, {}, cancel);
    size = s.Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_PngSize256(benchmark::State& state) { PngSize(state, Photos().palette); }

// The 256-colour photograph at 1000 × 750 with every pixel made a 4 × 4 block: 12 MP whose
// filtered rows are mostly zeros, the kind on which zlib's deepest search is slowest.
struct TSmooth {
  TrecPicture palette;
  TSmooth() {
    TrecPicture small = bench::MakePhotoPicture(1000, 750);
    TPictureGuard guard(small);
    BmpConv24to8C(small.pBIHeader, small.pBits);
    RecPictureCreate(palette, {}, 4000, 3000, 8, false);
    std::memcpy(BmpColorTable(palette.pBIHeader), BmpColorTable(small.pBIHeader), 256 * sizeof(RGBQUAD));
    palette.pBIHeader->biClrUsed = 256;
    const size_t from = BmpRowStride(1000, 8), to = BmpRowStride(4000, 8);
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x) palette.pBits[size_t(y) * to + size_t(x)] = small.pBits[size_t(y / 4) * from + size_t(x / 4)];
  }
  ~TSmooth() { RecPictureFree(palette); }
};

const TrecPicture& Smooth() {
  static const TSmooth smooth;
  return smooth.palette;
}

void BM_PngSizeSmooth256(benchmark::State& state) { PngSize(state, Smooth()); }

// The optimiser on the same 256-colour picture, against the plain write above (its bytes and time).
void PngOptimised(benchmark::State& state, const TrecPicture& pic) {
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream s;
    bool cancel;
    PNGSaveOptimised(s, pic.pBIHeader, pic.pBits, -1, false, 0, {}, cancel);
    size = s.Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_PngOptimised256(benchmark::State& state) { PngOptimised(state, Photos().palette); }
void BM_PngOptimisedSmooth256(benchmark::State& state) { PngOptimised(state, Smooth()); }
void BM_PngSizeFullColour(benchmark::State& state) { PngSize(state, Photos().full); }

std::vector<uint8_t> JpegQ80() {
  TMemoryStream s;
  bool cancel;
  JpegSaveToStream(s, Photos().full.pBIHeader, Photos().full.pBits, 80, false, 0, {}, cancel);
  return s.Data();
}

void BM_JpegCompressQ80(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = JpegQ80().size();
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_JpegDecompressQ80(benchmark::State& state) {
  // Encoding once ahead of the loop keeps it out of the decoding time.
  const std::vector<uint8_t> jpeg = JpegQ80();
  for (auto _ : state) {
    TMemoryStream s(jpeg);
    // The loader hands back its allocations through these two pointers; without the releases
    // below, each pass would leak a decoded picture.
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    bool cancel;
    JpegLoadFromStream(s, header, bits, 0, 0, {}, cancel);
    GlobalFreeV(header);
    GlobalFreeV(bits);
  }
}

void BM_GifEncode256(benchmark::State& state) {
  const TrecPicture& pic = Photos().palette;
  size_t size = 0;
  for (auto _ : state) {
    TMemoryStream s;
    GifSaveToStream(s, pic.pBIHeader, pic.pBits, -1, false);
    size = s.Data().size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}

// giflib calls this for output, and UserData is the vector given to EGifOpen. It must return the
// full count, since giflib takes a shorter one as a write error.
int GiflibOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// giflib's encoder on the same indices and colour table, rows top-down into memory.
void BM_GiflibEncode256(benchmark::State& state) {
  const TrecPicture& pic = Photos().palette;
  const BITMAPINFOHEADER& h = *pic.pBIHeader;
  // giflib lists red first whereas RGBQUAD starts with blue, so the table is rebuilt field by
  // field.
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = {BmpColorTable(&h)[i].rgbRed, BmpColorTable(&h)[i].rgbGreen, BmpColorTable(&h)[i].rgbBlue};
  size_t stride = BmpRowStride(h.biWidth, 8);
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GiflibOutput, &error);
    // giflib copies the map into its screen description, so this one still belongs to the loop and
    // is freed separately.
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifSetGifVersion(gif, false);
    EGifPutScreenDesc(gif, h.biWidth, h.biHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, h.biWidth, h.biHeight, false, nullptr);
    // DIB rows lie bottom-up while GIF wants the top row first: with 3000 rows, y 0 reads stored
    // row 2999 and y 2999 reads row 0.
    for (int y = 0; y < h.biHeight; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(pic.pBits + (h.biHeight - 1 - y) * stride), h.biWidth);
    // Closing writes the end of the file through GiflibOutput, so the size is taken only
    // afterwards.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    size = out.size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_PngSize256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOptimised256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngSizeSmooth256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOptimisedSmooth256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngSizeFullColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegCompressQ80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecompressQ80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibEncode256)->Unit(benchmark::kMillisecond);
