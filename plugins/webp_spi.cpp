// The WebP plug-in (libwebp): a still WebP picture as a 24-bit picture; alpha is dropped.
#include <webp/decode.h>

#include "plugins/spi_kit.h"

const TSpiType kSpiType = {"WebP", "*.webp", "Pikra WebP reader 1.0 (libwebp)"};

bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info) {
  int width = 0, height = 0;
  // Looks at the header only, so damaged picture data first shows up when SpiReadPicture decodes.
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return false;
  info.width = width;
  info.height = height;
  info.colorDepth = 24;
  return true;
}

int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress) {
  int width = 0, height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return SPI_UNKNOWN_FORMAT;
  // Has to precede the decoder setup, which takes the block's address, stride and size from dib.
  if (!dib.Create(width, height, 24, 0)) return SPI_BROKEN_DATA;
  if (!progress.Report(0, 1)) return SPI_ABORTED;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return SPI_INTERNAL_ERROR;
  config.options.flip = 1;  // bottom row first, as the block holds the rows
  config.output.colorspace = MODE_BGR;
  // libwebp writes straight into dib's block instead of allocating its own, so the stride must
  // include the row padding: 5 pixels take 15 bytes, padded to 16.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = dib.Pixels();
  config.output.u.RGBA.stride = static_cast<int>(dib.Stride());
  config.output.u.RGBA.size = dib.Stride() * static_cast<size_t>(height);
  VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  // With external memory this leaves the pixel block alone; dib still owns it, also after a failed
  // decode.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return SPI_BROKEN_DATA;
  return progress.Report(1, 1) ? SPI_OK : SPI_ABORTED;
}
