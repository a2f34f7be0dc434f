/*
 * Turns the host's calls into file reads and decoder calls, and their outcome into plain return
 * codes. GetPictureInfo loads the bytes with ReadFrom and passes them to SpiReadInfo; GetPicture
 * and GetPreview share ReadPicture, which lets SpiReadPicture fill a TSpiDib and then hands its
 * blocks over. GetPluginInfo touches no file and just copies text. Exceptions from reading or
 * decoding are caught before they can cross the extern "C" boundary.
 */
#include "plugins/spi_kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The file from offset to its end; false when it cannot be read, is too large, or nothing of it
// lies beyond the offset (no decoder is handed an empty input).
bool ReadFrom(const char* name, intptr_t offset, TSpiBytes& bytes) {
  FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  // The first two tests make the difference positive before it is cast to size_t, and they reject
  // the -1 of a failed ftell. A 100-byte file fails here with offset 100 and yields one byte with
  // offset 99.
  ok = size > offset && offset >= 0 && static_cast<size_t>(size - offset) <= kSpiMaxFileBytes &&
       std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size - offset));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}

int CopyText(const char* text, char* buf, int buflen) {
  size_t length = std::strlen(text);
  // Text that does not fit with its terminator is refused, not cut: "00IN" needs a buflen of 5,
  // and 4 gives 0 with buf untouched.
  if (!buf || buflen <= 0 || length >= static_cast<size_t>(buflen)) return 0;
  std::memcpy(buf, text, length + 1);
  return static_cast<int>(length);
}

int ReadPicture(const char* name, intptr_t offset, unsigned int flag, void** header_block, void** pixel_block,
                SpiProgress progress, intptr_t data) {
  try {
    TSpiBytes bytes;
    if (flag != SPI_INPUT_FILE || !header_block || !pixel_block) return SPI_INTERNAL_ERROR;
    if (!ReadFrom(name, offset, bytes)) return SPI_FILE_READ_ERROR;
    TSpiDib dib;
    int result = SpiReadPicture(bytes, dib, TSpiProgress(progress, data));
    // Only success moves the blocks out; after any other result the caller's pointers stay as they
    // were and dib's destructor frees what was allocated.
    if (result == SPI_OK) dib.Release(header_block, pixel_block);
    return result;
  } catch (const std::bad_alloc&) {
    return SPI_NO_MEMORY;
  } catch (...) {
    return SPI_INTERNAL_ERROR;
  }
}

}  // namespace

TSpiDib::~TSpiDib() {
  std::free(header_);
  std::free(pixels_);
}

bool TSpiDib::Create(int width, int height, int depth, int colors) {
  if (width <= 0 || height <= 0) return false;
  stride_ = BmpRowStride(width, depth);
  // Dividing the limit avoids a product that could wrap. With height 1000 the longest accepted row
  // is 1073741 bytes.
  if (stride_ > kSpiMaxPixelBytes / static_cast<size_t>(height)) return false;
  size_t tableEntries = depth <= 8 ? size_t(1) << depth : 0;
  header_ = static_cast<BITMAPINFOHEADER*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + 4 * tableEntries));
  pixels_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(height), stride_));
  // If just one allocation worked, its pointer stays in the member for the destructor to free.
  if (!header_ || !pixels_) return false;
  header_->biSize = sizeof(BITMAPINFOHEADER);
  header_->biWidth = width;
  header_->biHeight = height;
  header_->biPlanes = 1;
  header_->biBitCount = static_cast<uint16_t>(depth);
  header_->biCompression = BI_RGB;
  header_->biSizeImage = static_cast<uint32_t>(stride_ * static_cast<size_t>(height));
  header_->biClrUsed = static_cast<uint32_t>(colors);
  return true;
}

void TSpiDib::Release(void** header_block, void** pixel_block) {
  *header_block = header_;
  *pixel_block = pixels_;
  // With the members null the destructor frees nothing; the caller now owns both blocks and must
  // release them with free, matching calloc.
  header_ = nullptr;
  pixels_ = nullptr;
}

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
  switch (infono) {
    case SPI_INFO_API_VERSION: return CopyText("00IN", buf, buflen);
    case SPI_INFO_ABOUT: return CopyText(kSpiType.About, buf, buflen);
    case SPI_INFO_PATTERNS: return CopyText(kSpiType.Patterns, buf, buflen);
    case SPI_INFO_TYPE_NAME: return CopyText(kSpiType.Name, buf, buflen);
    default: return 0;
  }
}

SPI_EXPORT int GetPictureInfo(const char* name, intptr_t offset, unsigned int flag, PictureInfo* info) {
  try {
    TSpiBytes bytes;
    if (flag != SPI_INPUT_FILE || !info) return SPI_INTERNAL_ERROR;
    if (!ReadFrom(name, offset, bytes)) return SPI_FILE_READ_ERROR;
    return SpiReadInfo(bytes, *info) ? SPI_OK : SPI_UNKNOWN_FORMAT;
  } catch (...) {
    return SPI_INTERNAL_ERROR;
  }
}

SPI_EXPORT int GetPicture(const char* name, intptr_t offset, unsigned int flag, void** header_block,
                          void** pixel_block, SpiProgress progress, intptr_t data) {
  return ReadPicture(name, offset, flag, header_block, pixel_block, progress, data);
}

// Decodes the full picture just as GetPicture does; no smaller version is made.
SPI_EXPORT int GetPreview(const char* name, intptr_t offset, unsigned int flag, void** header_block,
                          void** pixel_block, SpiProgress progress, intptr_t data) {
  return ReadPicture(name, offset, flag, header_block, pixel_block, progress, data);
}

}  // extern "C"
