/*
 * Checks a plug-in's two blocks against the sizes their header implies and copies them into global
 * blocks. The order matters: the header is read only once its block is known to hold one, and
 * pixels are copied only after both sizes are confirmed. The outputs are set last, when nothing
 * can fail any more.
 */
#include "formats/spi_answer.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "picture/picture_limit.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

struct TFree {
  void operator()(void* block) const { std::free(block); }
};
using TPluginBlock = std::unique_ptr<void, TFree>;

// Byte sizes an accepted header implies: header with table or masks, and pixel rows.
struct TImpliedSizes {
  size_t Header;
  size_t Pixels;
};

bool DepthSupported(unsigned depth) {
  constexpr unsigned kDepths[] = {1, 4, 8, 16, 24, 32};
  return std::find(std::begin(kDepths), std::end(kDepths), depth) != std::end(kDepths);
}

bool CompressionSupported(const BITMAPINFOHEADER& h) {
  return h.biCompression == BI_RGB ||
         (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32));
}

// The sizes the header implies, or false when the picture record cannot hold it.
bool ImpliedSizes(const BITMAPINFOHEADER& h, TImpliedSizes& sizes) {
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight <= 0) return false;
  if (!PictureSizeAllowed(uint64_t(h.biWidth), uint64_t(h.biHeight))) return false;
  if (!DepthSupported(h.biBitCount) || !CompressionSupported(h)) return false;
  size_t colors = 0;
  if (h.biBitCount <= 8) {
    // A count of 0 stands for the full table, so a 4-bit header without a count implies 16
    // entries.
    size_t full = size_t(1) << h.biBitCount;
    if (h.biClrUsed > full) return false;
    colors = h.biClrUsed ? h.biClrUsed : full;
  }
  // An 8-bit header with a full table needs 40 + 4 * 256 = 1064 bytes, a 16-bit one with masks 40
  // + 12 = 52.
  sizes.Header = sizeof(BITMAPINFOHEADER) + 4 * colors + (h.biCompression == BI_BITFIELDS ? 12 : 0);
  size_t stride = BmpRowStride(h.biWidth, h.biBitCount);
  // Dividing avoids an overflow in the product, which must also fit the 32-bit biSizeImage.
  if (stride > UINT32_MAX / static_cast<size_t>(h.biHeight)) return false;
  sizes.Pixels = stride * static_cast<size_t>(h.biHeight);
  return true;
}

}  // namespace

bool TakeSpiPicture(void* headerBlock, void* pixelBlock, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  // Both blocks are owned before the first check, so each return below frees them.
  TPluginBlock pluginHeader(headerBlock), pluginPixels(pixelBlock);
  if (!headerBlock || !pixelBlock) return false;
  if (malloc_usable_size(headerBlock) < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, headerBlock, sizeof h);
  TImpliedSizes sizes;
  if (!ImpliedSizes(h, sizes)) return false;
  if (malloc_usable_size(headerBlock) < sizes.Header || malloc_usable_size(pixelBlock) < sizes.Pixels) {
    return false;
  }
  TGlobalBlock newHeader(std::max(sizes.Header, BmpHeaderSizeForDepth(h.biBitCount)), GPTR);
  TGlobalBlock newPixels(sizes.Pixels);
  std::memcpy(newHeader.get(), headerBlock, sizes.Header);
  std::memcpy(newPixels.get(), pixelBlock, sizes.Pixels);
  BITMAPINFOHEADER* copied = newHeader.as<BITMAPINFOHEADER>();
  copied->biSizeImage = static_cast<uint32_t>(sizes.Pixels);
  // No colour table was counted or copied above 8 bits, so the header must not announce one.
  if (h.biBitCount > 8) copied->biClrUsed = 0;
  header = static_cast<BITMAPINFOHEADER*>(newHeader.release());
  bits = static_cast<uint8_t*>(newPixels.release());
  return true;
}
