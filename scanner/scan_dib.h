// Assembles what a scanner delivers into one packed DIB (40-byte header, colour table, bottom-up
// rows padded to 4 bytes) in a global block. Grey frames of depth 1 become a 1-bit DIB (index 0
// black, 1 white; the scanner's 1 is black), grey of depth 8 or 16 an 8-bit DIB with a grey table,
// colour (one RGB frame, or separate red, green and blue frames in any order) a 24-bit DIB.
// 16-bit samples (host byte order) are scaled to 8 bits with rounding; colour samples of depth 1
// become 0 or 255. Data arrives in pieces of any size; a scan whose height is unknown grows until
// its end. Rows beyond the announced height are dropped; a scan that ends early keeps the rows it
// delivered. Parameters outside these forms, or a picture over kScanMaxBytes, raise EScanError.
#pragma once
#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest pixel data a scan may fill (2 GiB).
constexpr size_t kScanMaxBytes = size_t(1) << 31;

class TScanDibBuilder {
 public:
  // dpi: the scan's resolution, recorded in the header (0 when unknown).
  explicit TScanDibBuilder(double dpi = 0);
  ~TScanDibBuilder();
  TScanDibBuilder(const TScanDibBuilder&) = delete;
  TScanDibBuilder& operator=(const TScanDibBuilder&) = delete;

  // Starts the next frame with the parameters the device reports for it.
  void BeginFrame(const SANE_Parameters& params);
  // Adds the next bytes of the current frame.
  void Append(const uint8_t* data, size_t size);
  // Share of the whole scan received, 0 to 100; -1 when the device does not tell the height.
  int Percent() const;
  // The packed DIB, owned by the caller; raises EScanError when no complete row arrived.
  void* Finish();

 private:
  void Allocate(int lines);
  uint8_t* RowForWriting(int y);
  void ConvertRow(const uint8_t* src, uint8_t* dst) const;
  int Height() const;

  double dpi_;
  SANE_Parameters frame_{};
  int frameIndex_ = -1;
  int frameCount_ = 1;
  int width_ = 0;
  int dibDepth_ = 0;
  size_t stride_ = 0;
  size_t needed_ = 0;  // bytes of a device row that carry pixels
  int knownLines_ = -1;
  int rows_ = 0;       // rows of the current frame received
  int firstRows_ = 0;  // rows of the first frame (the picture's height)
  std::vector<uint8_t> line_;
  size_t lineFill_ = 0;
  void* block_ = nullptr;         // header, table and pixels when the height is known
  std::vector<uint8_t> growing_;  // top-down rows when it is not
};
