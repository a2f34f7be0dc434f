// The AVIF plug-in (libavif): the first picture of an AVIF file as a 24-bit picture, converted
// from its YUV planes as libavif converts them; alpha is dropped (the colours stay as stored).
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "plugins/spi_kit.h"

const TSpiType kSpiType = {"AVIF", "*.avif", "Pikra AVIF reader 1.0 (libavif)"};

namespace {

struct TDecoderDeleter {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
using TDecoder = std::unique_ptr<avifDecoder, TDecoderDeleter>;

// A decoder over the bytes with the file's structure parsed, or null when they hold no AVIF picture.
TDecoder Parse(const TSpiBytes& bytes) {
  avifROData data{bytes.data(), bytes.size()};
  if (!avifPeekCompatibleFileType(&data)) return nullptr;
  TDecoder decoder(avifDecoderCreate());
  if (!decoder) return nullptr;
  decoder->ignoreExif = decoder->ignoreXMP = AVIF_TRUE;
  if (avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size()) != AVIF_RESULT_OK) return nullptr;
  if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) return nullptr;
  return decoder;
}

}  // namespace

bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info) {
  TDecoder decoder = Parse(bytes);
  if (!decoder) return false;
  info.width = static_cast<int32_t>(decoder->image->width);
  info.height = static_cast<int32_t>(decoder->image->height);
  info.colorDepth = 24;
  return true;
}

int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress) {
  TDecoder decoder = Parse(bytes);
  if (!decoder) return SPI_UNKNOWN_FORMAT;
  const uint32_t width = decoder->image->width, height = decoder->image->height;
  if (width > INT32_MAX || height > INT32_MAX) return SPI_BROKEN_DATA;
  if (!dib.Create(static_cast<int>(width), static_cast<int>(height), 24, 0)) return SPI_BROKEN_DATA;
  if (!progress.Report(0, 1)) return SPI_ABORTED;
  if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) return SPI_BROKEN_DATA;
  if (decoder->image->width != width || decoder->image->height != height) return SPI_BROKEN_DATA;
  // Converted with alpha and the alpha then dropped: into a format without alpha libavif would
  // multiply the colours by it.
  std::vector<uint8_t> bgra(size_t(4) * width * height);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, decoder->image);
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  rgb.depth = 8;
  rgb.pixels = bgra.data();
  rgb.rowBytes = 4 * width;
  if (avifImageYUVToRGB(decoder->image, &rgb) != AVIF_RESULT_OK) return SPI_BROKEN_DATA;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = bgra.data() + size_t(4) * width * y;
    uint8_t* to = dib.Row(static_cast<int>(y));
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 3) std::copy_n(from, 3, to);
  }
  return progress.Report(1, 1) ? SPI_OK : SPI_ABORTED;
}
