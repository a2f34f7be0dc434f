// The image data of a non-interlaced PNG made by our own code, so that it can be compressed on
// several cores: the rows of a picture as PNG holds them (packed palette indices, or red, green,
// blue), filtered by one filter type or by the adaptive choice per row, and deflated in bands of
// rows. Each band is a raw deflate stream primed with the 32 KiB of filtered bytes before it and
// ended by a sync flush (the last by the stream's end), so the bands joined behind the zlib header
// and followed by the Adler-32 of all filtered bytes are one zlib stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap_types.h"

// The rows of a 1-, 2-, 4-, 8-bit palette picture (packed most significant bits first, as the PNG
// depth) or of a 24-bit one (blue, green, red in memory), bottom-up in memory as the record holds
// them. rows optionally picks source rows (top-down numbers) to form a shorter picture.
struct TPngRows {
  const uint8_t* bits = nullptr;
  size_t stride = 0;
  int width = 0, height = 0, depth = 8;  // depth: PNG bits per pixel (1, 2, 4, 8 or 24)
  std::vector<int> rows;

  int Count() const { return rows.empty() ? height : static_cast<int>(rows.size()); }
  size_t RowBytes() const { return (size_t(width) * depth + 7) / 8; }
  // Bytes from a pixel to the one it is predicted from (at least 1).
  int Distance() const { return depth == 24 ? 3 : 1; }
  // Row y (0 = top) as PNG stores it, RowBytes() bytes.
  void Row(int y, uint8_t* out) const;
};

constexpr int kAdaptiveFilter = 5;  // per row, the filter with the smallest sum of magnitudes

// PNG filter type 0 … 4, or kAdaptiveFilter; prev is null for the first row (all zero). out gets the
// filter type byte and RowBytes() filtered bytes.
void FilterRow(int filter, const uint8_t* prev, const uint8_t* cur, size_t n, int distance, uint8_t* out);

struct TDeflateBand {
  int firstRow, endRow;
};
// Bands of whole rows of at least kBandBytes filtered bytes each (the last may be shorter).
constexpr size_t kBandBytes = size_t(1) << 19;
std::vector<TDeflateBand> DeflateBands(const TPngRows& rows);

struct TBandCode {
  std::vector<uint8_t> bytes;  // raw deflate
  uint32_t adler = 1;          // of the band's filtered bytes
  size_t length = 0;           // filtered bytes
};
// One band at zlib level, memory level and strategy; last ends the stream. chain, when above 0,
// cuts the search for matches to that many tries (with level 9's match lengths), for estimates.
TBandCode DeflateBand(const TPngRows& rows, const TDeflateBand& band, int filter, int level, int memLevel,
                      int strategy, bool last, int chain = 0);
// The zlib stream of the bands in order.
std::vector<uint8_t> JoinBands(const std::vector<TBandCode>& bands);
