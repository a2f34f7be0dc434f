/*
 * Compresses 8-bit pixel rows into GIF image data. EncodeImage sets up the state shared by the
 * base and derived encoder, then EncodePixels walks the rows and extends a prefix string for as
 * long as the hash table knows it. Codes go through EmitCode, which packs them into bytes, and the
 * writer groups those bytes into sub-blocks. Code width, table content and next free code must
 * change in step, because a decoder rebuilds them from the code stream alone.
 */
#include "formats/gif_encoder.h"

#include <cstring>

#include "platform/user_error.h"

namespace {

[[noreturn]] void InvalidOperation() { throw EUserError("Invalid stream operation"); }

// Interlace passes: first row and step of each.
constexpr int32_t kPassFirstRow[] = {0, 4, 2, 1};
constexpr int32_t kPassStep[] = {8, 8, 4, 2};
constexpr int kPasses = 4;
// No real key has 20 one bits: prefixes end at 4094, so the largest possible key is 0xFFEFF.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr uint16_t kLastCode = 4094;
constexpr int kMaxCodeWidth = 12;

}  // namespace

size_t TGIFStream::Read(void*, size_t) { InvalidOperation(); }
size_t TGIFStream::Write(const void*, size_t) { InvalidOperation(); }
int64_t TGIFStream::Seek(int64_t, TSeekOrigin) { InvalidOperation(); }
void TGIFStream::SetSize(int64_t) { InvalidOperation(); }

size_t TGIFWriter::Write(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) WriteByte(bytes[i]);
  return count;
}

void TGIFWriter::Flush() {
  // fill_ counts the length byte too, so a full buffer with fill_ 256 stores 255. Calling this
  // without data would write length 0, which ends the image data.
  buffer_[0] = static_cast<uint8_t>(fill_ - 1);
  target_->WriteBuffer(buffer_, static_cast<size_t>(fill_));
  fill_ = 1;
  hasData_ = false;
}

THashTable::THashTable() : slots_(new uint32_t[kSlots]) { Clear(); }

void THashTable::Clear() { std::memset(slots_.get(), 0xFF, kSlots * sizeof(uint32_t)); }

// Does not look for an existing key; the caller stores only after FindKey returned -1. Both probe
// in the same order, so a lookup reaches what was stored.
void THashTable::StoreKey(uint32_t key, uint32_t code) {
  int h = HomeSlot(key);
  while ((slots_[h] >> 12) != (kEmptySlot >> 12)) h = NextSlot(h);
  slots_[h] = (key << 12) | (code & 0xFFF);
}

int THashTable::FindKey(uint32_t key) const {
  for (int h = HomeSlot(key);; h = NextSlot(h)) {
    uint32_t slot = slots_[h];
    // An empty slot proves the key absent, since entries are never removed singly, only by Clear.
    if (slot == kEmptySlot) return -1;
    if ((slot >> 12) == key) return static_cast<int>(slot & 0xFFF);
  }
}

void TGIFEncoder::EncodeImage(TStream& output, int minCodeSize, int width, int height, bool interlace,
                              const uint8_t* pixels, int colourCount) {
  output_ = &output;
  width_ = width;
  height_ = height;
  interlace_ = interlace;
  pixels_ = pixels;
  colourCount_ = colourCount;
  stride_ = ((width * 8 + 31) / 32) * 4;
  // A two-colour picture arrives with 1 and is coded with 2, the smallest size GIF allows. Size 8
  // gives clear code 256, end code 257, first free code 258 and 9-bit codes.
  minCodeSize_ = static_cast<uint8_t>(minCodeSize <= 1 ? 2 : minCodeSize);
  output.WriteBuffer(&minCodeSize_, 1);
  initialCodeWidth_ = minCodeSize_ + 1;
  codeWidth_ = initialCodeWidth_;
  largestCode_ = static_cast<uint16_t>((1u << codeWidth_) - 1);
  clearCode_ = static_cast<uint16_t>(1u << minCodeSize_);
  endCode_ = clearCode_ + 1;
  firstFreeCode_ = clearCode_ + 2;
  bitBuffer_ = 0;
  bitCount_ = 0;
  pixelsLeft_ = width;
  row_ = 0;
  pass_ = 0;
  TGIFWriter writer(output);
  writer_ = &writer;
  if (pixels && width > 0 && height > 0) EncodePixels();
  EmitCode(endCode_);
  // The last sub-block has to be out before the terminator, which goes to output directly, past
  // the writer.
  writer.Finish();
  writer_ = nullptr;
  const uint8_t terminator = 0;
  output.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitCode(uint32_t code) {
  // Codes are packed from the low bit up. With 3 bits waiting, a 9-bit code makes 12: one byte
  // leaves and 4 bits stay.
  if (bitCount_ > 0)
    bitBuffer_ = (code << bitCount_) | (bitBuffer_ & ((1u << bitCount_) - 1));
  else
    bitBuffer_ = code;
  bitCount_ += codeWidth_;
  while (bitCount_ >= 8) {
    writer_->WriteByte(static_cast<uint8_t>(bitBuffer_));
    bitBuffer_ >>= 8;
    bitCount_ -= 8;
  }
  // Nothing follows the end code, so the remaining bits go out padded with zeros.
  if (code == endCode_) {
    while (bitCount_ > 0) {
      writer_->WriteByte(static_cast<uint8_t>(bitBuffer_));
      bitBuffer_ >>= 8;
      bitCount_ -= 8;
    }
  }
}

void TGIFEncoder::ResetTable() {
  // Set before emitting: the clear code still has the old width, and the override then returns to
  // the initial width.
  clearPending_ = true;
  EmitCode(clearCode_);
}

bool TGIFEncoder::AdvancePixel() {
  if (--pixelsLeft_ > 0) return true;
  pixelsLeft_ = width_;
  if (!interlace_) {
    if (++row_ >= height_) return false;
  } else {
    row_ += kPassStep[pass_];
    // Skips passes without rows. Height 5 gives the order 0, 4, 2, 1, 3; height 2 goes from pass 0
    // straight to the last pass.
    while (row_ >= height_) {
      if (++pass_ >= kPasses) return false;
      row_ = kPassFirstRow[pass_];
    }
  }
  // Rows are stored bottom-up, so picture row 0 is the last in memory.
  nextPixel_ = pixels_ + static_cast<ptrdiff_t>(height_ - 1 - row_) * stride_;
  return true;
}

uint8_t TGIFEncoder::TakePixel() {
  uint8_t c = *nextPixel_++;
  if (c >= colourCount_) throw EUserError("Color not in color table");
  return c;
}

void TLZWEncoder::EmitCode(uint32_t code) {
  TGIFEncoder::EmitCode(code);
  if (nextCode_ <= largestCode_ && !clearPending_) return;
  if (clearPending_) {
    codeWidth_ = initialCodeWidth_;
    largestCode_ = static_cast<uint16_t>((1u << codeWidth_) - 1);
    clearPending_ = false;
  } else {
    // The code just written kept the old width. From 9 bits, growth comes at the first code
    // emitted once nextCode_ is 512.
    ++codeWidth_;
    // nextCode_ stops at 4095, so the limit 4096 keeps the width at 12 bits.
    largestCode_ = static_cast<uint16_t>(codeWidth_ == kMaxCodeWidth ? 4096 : (1u << codeWidth_) - 1);
  }
}

void TLZWEncoder::ResetTable() {
  TGIFEncoder::ResetTable();
  table_->Clear();
  nextCode_ = clearCode_ + 2;
}

void TLZWEncoder::EncodePixels() {
  table_ = std::make_unique<THashTable>();
  ResetTable();
  nextPixel_ = pixels_ + static_cast<ptrdiff_t>(height_ - 1) * stride_;
  prefix_ = TakePixel();
  while (AdvancePixel()) {
    uint8_t c = TakePixel();
    // Pixels 1, 1, 1 at code size 2: the pair (1, 1) is new, so 1 is emitted and the pair becomes
    // code 6. The third pixel finds it, and the stream is 4, 1, 6, 5.
    uint32_t key = (uint32_t(prefix_) << 8) | c;
    int code = table_->FindKey(key);
    if (code >= 0) {
      prefix_ = static_cast<uint16_t>(code);
      continue;
    }
    EmitCode(prefix_);
    prefix_ = c;
    // The pair is dropped here, but its last pixel stays in prefix_ and starts the first string
    // after the clear code.
    if (nextCode_ > kLastCode) {
      ResetTable();
    } else {
      table_->StoreKey(key, nextCode_);
      ++nextCode_;
    }
  }
  EmitCode(prefix_);
  table_.reset();
}
