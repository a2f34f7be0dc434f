// The WebP plug-in (libwebp): a still WebP picture as a 24-bit picture, or with alpha as a 32-bit
// picture (blue, green, red, alpha).
#include <webp/decode.h>

#include "plugins/spi_kit.h"

const TSpiType kSpiType = {"WebP", "*.webp", "Pikra WebP reader 1.0 (libwebp)"};

// Pictures with alpha are 32-bit pictures whose fourth bytes are the alpha, the others 24-bit.
bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return false;
  info.width = features.width;
  info.height = features.height;
  info.colorDepth = features.has_alpha ? 32 : 24;
  return true;
}

int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return SPI_UNKNOWN_FORMAT;
  const int width = features.width, height = features.height;
  if (!dib.Create(width, height, features.has_alpha ? 32 : 24, 0)) return SPI_BROKEN_DATA;
  if (!progress.Report(0, 1)) return SPI_ABORTED;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return SPI_INTERNAL_ERROR;
  config.options.flip = 1;  // bottom row first, as the block holds the rows
  config.output.colorspace = features.has_alpha ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = dib.Pixels();
  config.output.u.RGBA.stride = static_cast<int>(dib.Stride());
  config.output.u.RGBA.size = dib.Stride() * static_cast<size_t>(height);
  VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return SPI_BROKEN_DATA;
  return progress.Report(1, 1) ? SPI_OK : SPI_ABORTED;
}
