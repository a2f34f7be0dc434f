// The GIF image-data encoder: LZW compression with variable code width of 8-bit pixel rows, the
// string table as an open-addressing hash, and the packing of the code bytes into data sub-blocks
// of at most 255 bytes.
//   TGIFStream   a write-only stream in front of a target stream (its own read, write, seek and
//                size operations raise "Invalid stream operation");
//   TGIFWriter   packs the bytes written to it into sub-blocks (length byte, 1 … 255 data bytes);
//   TGIFEncoder  the code packing and the pixel walk (rows top-down, or in the four interlace passes);
//   TLZWEncoder  the string table and the code-width rules; the table is cleared instead of
//                assigning code 4095;
//   THashTable   8009 slots of (20-bit key shl 12) or 12-bit code, all ones when empty.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/stream.h"

class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& target) : target_(&target) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

 protected:
  TStream* target_;
  uint8_t buffer_[256];  // byte 0 the length, bytes 1 … 255 data
  int32_t fill_ = 1;     // next free index
};

class TGIFWriter : public TGIFStream {
 public:
  using TGIFStream::TGIFStream;
  size_t Write(const void* buffer, size_t count) override;
  void WriteByte(uint8_t byte) {
    hasData_ = true;
    buffer_[fill_++] = byte;
    if (fill_ == 256) Flush();
  }
  // Writes the buffered sub-block, when there is one.
  void Finish() {
    if (hasData_) Flush();
  }

 private:
  void Flush();
  bool hasData_ = false;
};

class THashTable {
 public:
  static constexpr int kSlots = 8009;
  THashTable();
  void Clear();
  void StoreKey(uint32_t key, uint32_t code);
  // The code stored for the key, or −1.
  int FindKey(uint32_t key) const;

  static int HomeSlot(uint32_t key) { return static_cast<int>(((key >> 4) ^ key) % kSlots); }
  static int NextSlot(int h) {
    int d = h == 0 ? 1 : kSlots - h;
    h -= d;
    return h < 0 ? h + kSlots : h;
  }

 private:
  std::unique_ptr<uint32_t[]> slots_;
};

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the minimum code size byte, the code stream in sub-blocks and the block terminator.
  void EncodeImage(TStream& output, int minCodeSize, int width, int height, bool interlace, const uint8_t* pixels,
                   int colourCount);

 protected:
  virtual void EmitCode(uint32_t code);
  virtual void ResetTable();
  virtual void EncodePixels() = 0;
  // Moves to the next pixel of the walk; false when every row was delivered.
  bool AdvancePixel();
  // The pixel at the walk's position, checked against the colour count.
  uint8_t TakePixel();

  int32_t colourCount_ = 0;
  uint8_t minCodeSize_ = 0;
  TStream* output_ = nullptr;
  int32_t stride_ = 0;
  int32_t width_ = 0, height_ = 0;
  bool interlace_ = false;
  const uint8_t* pixels_ = nullptr;
  TGIFWriter* writer_ = nullptr;
  uint32_t bitBuffer_ = 0;
  int32_t bitCount_ = 0;
  bool clearPending_ = false;
  int32_t codeWidth_ = 0, initialCodeWidth_ = 0;
  uint16_t largestCode_ = 0, clearCode_ = 0, endCode_ = 0, firstFreeCode_ = 0;
  const uint8_t* nextPixel_ = nullptr;
  int32_t pixelsLeft_ = 0, row_ = 0, pass_ = 0;
};

class TLZWEncoder : public TGIFEncoder {
 protected:
  void EmitCode(uint32_t code) override;
  void ResetTable() override;
  void EncodePixels() override;

 private:
  uint16_t prefix_ = 0, nextCode_ = 0;
  std::unique_ptr<THashTable> table_;
};
