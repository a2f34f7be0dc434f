/*
 * Builds a packed DIB from scanner rows that arrive in arbitrary pieces. BeginFrame checks the
 * format and fixes the layout on the first frame; Append collects bytes into one device row, asks
 * RowForWriting for its place and has ConvertRow translate it. With a known height, rows go
 * straight into the final block, bottom-up; otherwise they gather top-down in a growing buffer.
 * Finish brings either form to the delivered height, writes the header and gives the block away.
 * BeginFrame must come before Append, because bytes without a frame are ignored.
 */
#include "scanner/scan_dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

constexpr int kMaxWidth = 1 << 20;

// Blue-green-red place of each single-colour frame.
int ChannelOffset(SANE_Frame format) {
  switch (format) {
    case SANE_FRAME_RED: return 2;
    case SANE_FRAME_GREEN: return 1;
    case SANE_FRAME_BLUE: return 0;
    // The -1 doubles as the test in IsSingleColour.
    default: return -1;
  }
}

bool IsSingleColour(SANE_Frame format) { return ChannelOffset(format) >= 0; }

[[noreturn]] void Unsupported(const SANE_Parameters& p) {
  throw EScanError("スキャナーが送る画像の形式には対応していません (形式 " + std::to_string(p.format) +
                   ", 深さ " + std::to_string(p.depth) + ", 幅 " + std::to_string(p.pixels_per_line) + ")");
}

[[noreturn]] void TooLarge() { throw EScanError("スキャンした画像が大きすぎます"); }

// Sample i of a row of the given depth, as 8 bits.
uint8_t Sample(const uint8_t* row, size_t i, int depth) {
  switch (depth) {
    // The leftmost pixel is the highest bit: sample 10 is in byte 1, shifted right by 5.
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);
      // Adding half the divisor rounds to nearest: 32768 gives (8355840 + 32767) / 65535 = 128.
      return static_cast<uint8_t>((uint32_t(v) * 255 + 32767) / 65535);
    }
    default: return row[i];
  }
}

size_t HeaderSize(int dibDepth) {
  // With 4-byte table entries this is 40 + 8 = 48 bytes for 1 bit, 40 + 1024 = 1064 for 8 bits and
  // 40 for 24 bits.
  return sizeof(BITMAPINFOHEADER) + (dibDepth <= 8 ? sizeof(RGBQUAD) << dibDepth : 0);
}

void WriteHeader(BITMAPINFOHEADER* h, int width, int height, int depth, size_t stride, double dpi) {
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<uint16_t>(depth);
  h->biCompression = BI_RGB;
  h->biSizeImage = static_cast<uint32_t>(stride * static_cast<size_t>(height));
  // Dots per inch to dots per metre: 300 dpi gives 11811. The clamp keeps the result within 32
  // bits.
  int32_t perMeter = static_cast<int32_t>(std::lround(std::clamp(dpi, 0.0, 1e6) * 10000.0 / 254.0));
  h->biXPelsPerMeter = perMeter;
  h->biYPelsPerMeter = perMeter;
  h->biClrUsed = 0;
  h->biClrImportant = 0;
  if (depth > 8) return;
  RGBQUAD* table = BmpColorTable(h);
  int entries = 1 << depth;
  for (int i = 0; i < entries; ++i) {
    // Spreads the greys evenly from 0 to 255: two entries give 0 and 255, while 256 entries give v
    // = i.
    uint8_t v = static_cast<uint8_t>(i * 255 / (entries - 1));
    table[i] = RGBQUAD{v, v, v, 0};
  }
}

}  // namespace

TScanDibBuilder::TScanDibBuilder(double dpi) : dpi_(dpi) {}

TScanDibBuilder::~TScanDibBuilder() { GlobalFreeV(block_); }

void TScanDibBuilder::BeginFrame(const SANE_Parameters& p) {
  bool single = IsSingleColour(p.format);
  bool known = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || single;
  if (!known || (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.pixels_per_line <= 0 ||
      p.pixels_per_line > kMaxWidth)
    Unsupported(p);
  int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
  // Bits rounded up to whole bytes: 10 grey pixels of depth 1 need 2 bytes, 10 RGB pixels of depth
  // 8 need 30. The device's row may be longer, never shorter.
  size_t needed = (size_t(p.pixels_per_line) * channels * p.depth + 7) / 8;
  if (p.bytes_per_line < 0 || size_t(p.bytes_per_line) < needed) Unsupported(p);
  int depth = p.format == SANE_FRAME_GRAY ? (p.depth == 1 ? 1 : 8) : 24;
  if (frameIndex_ < 0) {
    width_ = p.pixels_per_line;
    dibDepth_ = depth;
    stride_ = BmpRowStride(width_, depth);
    frameCount_ = single ? 3 : 1;
    // A height that is not positive means unknown; knownLines_ then stays -1 and rows go to
    // growing_.
    if (p.lines > 0) Allocate(p.lines);
  } else if (!single || !IsSingleColour(frame_.format) || p.pixels_per_line != width_ ||
             frameIndex_ + 1 >= frameCount_) {
    // Only the colour frames of a three-pass scan follow one another, all of one width.
    Unsupported(p);
  }
  frame_ = p;
  ++frameIndex_;
  needed_ = needed;
  // Sized by the device's row including any padding, so that Append finds the row boundaries;
  // ConvertRow reads only the part with pixels.
  line_.assign(size_t(p.bytes_per_line), 0);
  lineFill_ = 0;
  rows_ = 0;
}

void TScanDibBuilder::Allocate(int lines) {
  if (stride_ * size_t(lines) > kScanMaxBytes) TooLarge();
  knownLines_ = lines;
  size_t header = HeaderSize(dibDepth_);
  block_ = GlobalAllocV(GPTR, header + stride_ * size_t(lines));
}

int TScanDibBuilder::Height() const { return frameIndex_ == 0 ? rows_ : firstRows_; }

uint8_t* TScanDibBuilder::RowForWriting(int y) {
  // The first frame fixes the height; later frames only fill rows it delivered.
  if (frameIndex_ > 0 && y >= firstRows_) return nullptr;
  if (knownLines_ > 0) {
    if (y >= knownLines_) return nullptr;
    auto* bits = static_cast<uint8_t*>(block_) + HeaderSize(dibDepth_);
    // Bottom-up order: of 100 announced lines, row 0 goes to place 99 and row 99 to place 0.
    return bits + size_t(knownLines_ - 1 - y) * stride_;
  }
  size_t end = (size_t(y) + 1) * stride_;
  if (end > kScanMaxBytes) TooLarge();
  // Doubling keeps the number of copies low, and the limit caps it. Resizing can move the buffer,
  // so a returned row pointer holds only until the next call.
  if (growing_.size() < end) growing_.resize(std::max(end, std::min(kScanMaxBytes, growing_.size() * 2)));
  return growing_.data() + size_t(y) * stride_;
}

void TScanDibBuilder::ConvertRow(const uint8_t* src, uint8_t* dst) const {
  const int depth = frame_.depth;
  if (dibDepth_ == 1) {
    for (size_t i = 0; i < needed_; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
    // Clears the unused bits that the inversion may have set: for width 10, rest is 2 and the mask
    // 0xC0 keeps just the last two pixels.
    if (int rest = width_ % 8) dst[needed_ - 1] &= static_cast<uint8_t>(0xFF << (8 - rest));
  } else if (dibDepth_ == 8 && depth == 8) {
    std::memcpy(dst, src, size_t(width_));
  } else if (dibDepth_ == 8) {
    for (int x = 0; x < width_; ++x) dst[x] = Sample(src, size_t(x), depth);
  } else if (frame_.format == SANE_FRAME_RGB && depth == 8) {
    // The common case on its own: red, green, blue to blue, green, red.
    for (size_t i = 0; i < 3 * size_t(width_); i += 3) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
    }
  } else if (frame_.format == SANE_FRAME_RGB) {
    for (size_t x = 0; x < size_t(width_); ++x) {
      dst[3 * x + 2] = Sample(src, 3 * x, depth);
      dst[3 * x + 1] = Sample(src, 3 * x + 1, depth);
      dst[3 * x] = Sample(src, 3 * x + 2, depth);
    }
  } else {
    int offset = ChannelOffset(frame_.format);
    // Writes one byte in three and leaves the others, so each colour frame adds its channel to
    // what earlier frames stored.
    for (size_t x = 0; x < size_t(width_); ++x) dst[3 * x + offset] = Sample(src, x, depth);
  }
}

void TScanDibBuilder::Append(const uint8_t* data, size_t size) {
  if (frameIndex_ < 0) return;
  while (size > 0) {
    size_t take = std::min(size, line_.size() - lineFill_);
    std::memcpy(line_.data() + lineFill_, data, take);
    lineFill_ += take;
    data += take;
    size -= take;
    // An incomplete row waits in line_ for the next call: with 100-byte rows, 250 bytes convert
    // two rows and leave 50 behind.
    if (lineFill_ < line_.size()) break;
    lineFill_ = 0;
    if (uint8_t* row = RowForWriting(rows_)) {
      ConvertRow(line_.data(), row);
      ++rows_;
      if (frameIndex_ == 0) firstRows_ = rows_;
    }
  }
}

int TScanDibBuilder::Percent() const {
  if (frameIndex_ < 0) return 0;
  if (knownLines_ <= 0) return -1;
  int64_t total = int64_t(frameCount_) * knownLines_;
  // Each frame weighs the same: in the second of three frames of 100 lines, at row 50, this is 150
  // of 300, or 50 percent.
  int64_t done = int64_t(frameIndex_) * knownLines_ + std::min(rows_, knownLines_);
  return static_cast<int>(done * 100 / total);
}

void* TScanDibBuilder::Finish() {
  int height = Height();
  if (frameIndex_ < 0 || height <= 0) throw EScanError("スキャナーから画像が届きませんでした");
  size_t header = HeaderSize(dibDepth_);
  void* block = nullptr;
  if (knownLines_ > 0) {
    // Rows of a scan that ended early sit at the end of the bottom-up block: move them down.
    auto* bits = static_cast<uint8_t*>(block_) + header;
    // If 60 of 100 lines came, they fill places 40 to 99 and move down by 40 rows. Source and
    // target can overlap, hence memmove.
    if (height < knownLines_) std::memmove(bits, bits + size_t(knownLines_ - height) * stride_, size_t(height) * stride_);
    block = block_;
    // The caller owns the block from here; clearing the pointer keeps the destructor from freeing
    // it.
    block_ = nullptr;
  } else {
    block = GlobalAllocV(GPTR, header + stride_ * size_t(height));
    auto* bits = static_cast<uint8_t*>(block) + header;
    for (int y = 0; y < height; ++y)
      std::memcpy(bits + size_t(height - 1 - y) * stride_, growing_.data() + size_t(y) * stride_, stride_);
    growing_ = {};
  }
  // Written last, because the height is settled only once the data has ended.
  WriteHeader(static_cast<BITMAPINFOHEADER*>(block), width_, height, dibDepth_, stride_, dpi_);
  return block;
}
