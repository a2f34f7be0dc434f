/*
 * Writes an 8-bit bitmap as a complete single-image GIF, to a stream or a file. Both entry points
 * validate the header first, then share one routine that sends the preamble, the compressed pixels
 * and the trailer in that order. The colour table exponent also serves as the encoder's code size.
 */
#include "formats/gif_file.h"

#include <vector>

#include "formats/gif_encoder.h"
#include "platform/user_error.h"

namespace {

constexpr int kMaxDimension = 65535;
constexpr uint8_t kTrailer = 0x3B;

void Put16(std::vector<uint8_t>& out, int value) {
  // Low byte first: 300 becomes 0x2C, 0x01. Sizes up to kMaxDimension fit.
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

int TableExponent(uint32_t colours) {
  // No count means a full table of 256. Otherwise 5 colours give 3, and 1 colour still gives 1.
  if (colours == 0) return 8;
  int b = 1;
  while ((1u << b) < colours) ++b;
  return b;
}

// Header, screen descriptor, colour table, the transparency extension and the image descriptor.
std::vector<uint8_t> Preamble(const BITMAPINFOHEADER& h, int b, int transparentIndex, bool interlace) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
  Put16(out, h.biWidth);
  Put16(out, h.biHeight);
  // The low three bits hold b - 1, so 256 colours give 0xF7.
  out.insert(out.end(), {static_cast<uint8_t>(0xF0 + (b - 1)), 0, 0});
  uint32_t used = h.biClrUsed ? h.biClrUsed : 256;
  const RGBQUAD* table = BmpColorTable(&h);
  for (uint32_t i = 0; i < (1u << b); ++i) {
    // Black fills the entries up to the promised 2^b: 5 colours are followed by 3 black ones.
    if (i < used)
      out.insert(out.end(), {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
    else
      out.insert(out.end(), {0, 0, 0});
  }
  // Has to precede the image descriptor it applies to. The index is stored in one byte, so it must
  // not exceed 255.
  if (transparentIndex >= 0)
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<uint8_t>(transparentIndex), 0x00});
  out.insert(out.end(), {0x2C, 0, 0, 0, 0});
  Put16(out, h.biWidth);
  Put16(out, h.biHeight);
  out.push_back(interlace ? 0x40 : 0x00);
  return out;
}

void CheckPicture(const BITMAPINFOHEADER* header) {
  if (!header || header->biBitCount != 8) throw EUserError("WriteGifFile: biBitCount <> 8");
  // Keeps TableExponent at 8 or below, which the three-bit size field needs.
  if (header->biClrUsed > 256) throw EUserError("WriteGifFile: biClrUsed > 256");
  if (header->biWidth < 1 || header->biWidth > kMaxDimension || header->biHeight < 1 ||
      header->biHeight > kMaxDimension)
    throw EUserError("WriteGifFile: Illegal Size");
}

void WriteChecked(TStream& stream, const BITMAPINFOHEADER& h, const uint8_t* bits, int transparentIndex,
                  bool interlace) {
  int b = TableExponent(h.biClrUsed);
  std::vector<uint8_t> preamble = Preamble(h, b, transparentIndex, interlace);
  stream.WriteBuffer(preamble.data(), preamble.size());
  TLZWEncoder encoder;
  // Without a colour count the limit is 512, which no byte value reaches. With one, a bad pixel
  // raises after the preamble is already in the stream.
  encoder.EncodeImage(stream, b, h.biWidth, h.biHeight, interlace, bits, h.biClrUsed ? int(h.biClrUsed) : 512);
  stream.WriteBuffer(&kTrailer, 1);
}

}  // namespace

void GifSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int transparentIndex,
                     bool interlace) {
  CheckPicture(header);
  WriteChecked(stream, *header, bits, transparentIndex, interlace);
}

void WriteGifFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                  int transparentIndex, bool interlace) {
  // Checked before the file stream is created, so a refused picture touches no file.
  CheckPicture(header);
  TAtomicFileStream stream(name);
  WriteChecked(stream, *header, bits, transparentIndex, interlace);
  // Skipped when encoding raises, so an incomplete GIF is not committed.
  stream.Commit();
}
