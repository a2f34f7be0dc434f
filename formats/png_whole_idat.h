// The image data of a PNG file held in memory, decoded in one piece: the IDAT chunks (their CRCs
// checked) inflated by libdeflate into a buffer of the exact size the header gives, then
// unfiltered in place. Only non-interlaced grey or truecolour files (with or without alpha) of
// 8-bit samples whose IDAT chunks follow one another are taken, and only when the zlib stream is
// sound, ends with the last IDAT chunk and gives exactly the rows' bytes; for anything else
// (damaged data among it) nothing is decoded and the caller reads the file through libpng, which
// gives its own answer. libpng still reads every
// other chunk, from the file with its image data replaced by one IDAT chunk of an empty zlib
// stream (WithoutImageData).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Files whose rows need more bytes than this, or that are longer, are left to libpng's reading
// row by row, so that the whole-buffer decoding holds at most this much beside the picture.
constexpr size_t kMostWholeIdatBytes = size_t(1) << 27;

struct TWholeIdat {
  uint32_t width = 0, height = 0;
  int channels = 0;            // samples per pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  size_t first = 0, end = 0;   // the file's bytes of the IDAT chunks, from the first one's length field
  // Top row first, each a filter byte and RowBytes() samples as the file holds them (left
  // uninitialised until inflated: the buffer is large and every byte of it is written).
  std::unique_ptr<uint8_t[]> rows;
  size_t RowBytes() const { return size_t(width) * size_t(channels); }
  const uint8_t* Row(uint32_t y) const { return rows.get() + size_t(y) * (RowBytes() + 1) + 1; }
};

// Decodes the image data of `file` (a whole PNG file); false when it is not taken (see above).
bool DecodeWholeIdat(const std::vector<uint8_t>& file, TWholeIdat& out);

// The file with the IDAT chunks of `idat` replaced by one IDAT chunk holding an empty zlib stream.
std::vector<uint8_t> WithoutImageData(const std::vector<uint8_t>& file, const TWholeIdat& idat);

// Reverses the filter of one row in place: row holds the filter type byte and n filtered bytes;
// prev is the row above, already reversed (null for the top row); bpp bytes per pixel. False for
// an unknown filter type.
bool UnfilterRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp);
