// The common part of the shipped plug-ins: the four exports, reading the named file from its
// offset, and the malloc'ed header and pixel blocks handed to the host. A plug-in links this kit
// and defines the type description and the two readers declared at the end; the kit turns every
// failure, exception included, into a non-zero result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/spi_plugin.h"
#include "picture/rec_picture.h"
#include "platform/bitmap_types.h"

using TSpiBytes = std::vector<uint8_t>;

// Largest file and largest pixel block a shipped plug-in takes on.
constexpr size_t kSpiMaxFileBytes = size_t(1) << 30;
constexpr size_t kSpiMaxPixelBytes = size_t(1) << 30;

// A picture in the blocks the host receives: a BITMAPINFOHEADER with a full colour table for
// depths up to 8, and zero-filled bottom-up rows padded to 4 bytes.
class TSpiDib {
 public:
  TSpiDib() = default;
  ~TSpiDib();
  TSpiDib(const TSpiDib&) = delete;
  TSpiDib& operator=(const TSpiDib&) = delete;

  // false when the size is not positive or the pixels would exceed kSpiMaxPixelBytes, or when
  // memory runs out. colors is the number of table entries in use (biClrUsed).
  bool Create(int width, int height, int depth, int colors);
  BITMAPINFOHEADER& Header() { return *header_; }
  RGBQUAD* Table() { return BmpColorTable(header_); }
  // Row y, counted from the top.
  uint8_t* Row(int y) { return pixels_ + static_cast<size_t>(header_->biHeight - 1 - y) * stride_; }
  size_t Stride() const { return stride_; }
  // The pixel block: the bottom row first.
  uint8_t* Pixels() { return pixels_; }
  // Hands both blocks to the caller.
  void Release(void** header_block, void** pixel_block);

 private:
  BITMAPINFOHEADER* header_ = nullptr;
  uint8_t* pixels_ = nullptr;
  size_t stride_ = 0;
};

// The progress callback the host passed, or none.
class TSpiProgress {
 public:
  TSpiProgress(SpiProgress callback, intptr_t data) : callback_(callback), data_(data) {}
  // false when the host asks to stop.
  bool Report(int done, int total) const { return !callback_ || callback_(done, total, data_) == 0; }

 private:
  SpiProgress callback_;
  intptr_t data_;
};

// Supplied by each plug-in.
struct TSpiType {
  const char* Name;      // display name of the picture type
  const char* Patterns;  // ";"-separated file-name patterns
  const char* About;     // name and version of the plug-in
};
extern const TSpiType kSpiType;
// Whether bytes hold a picture of this type; fills width, height and colorDepth.
bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info);
// Decodes the picture into dib; SPI_OK or the reason of the refusal.
int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress);
