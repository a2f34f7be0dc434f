/*
 * Turns picture rows into filtered bytes and compresses them in bands that share no state, so
 * separate calls of DeflateBand can run at the same time over the same TPngRows. DeflateBands cuts
 * the row range; for each band DeflateBand fetches rows through TPngRows::Row, filters them with
 * FilterRow and feeds them to a TDeflater of its own. JoinBands then needs the results in row
 * order, with only the final one coded as last, since it merely concatenates the bytes and
 * combines the checksums.
 */
#include "formats/png_idat.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

constexpr size_t kWindow = 32768;
// zlib's match lengths of level 9: good, lazy and nice.
constexpr int kLevel9Good = 32, kLevel9Lazy = 258, kLevel9Nice = 258;

inline uint8_t Paeth(int a, int b, int c) {
  // p estimates the pixel as left plus above minus upper left. Ties must go to a, then b, because
  // a PNG decoder repeats the same choice: a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so
  // 15 is returned.
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void FilterFixed(int type, const uint8_t* prev, const uint8_t* cur, size_t n, int d, uint8_t* out) {
  out[0] = static_cast<uint8_t>(type);
  uint8_t* o = out + 1;
  for (size_t i = 0; i < n; ++i) {
    // Predictions use the unfiltered bytes; neighbours left of the first pixel count as 0.
    const int a = i >= size_t(d) ? cur[i - d] : 0, b = prev ? prev[i] : 0, c = prev && i >= size_t(d) ? prev[i - d] : 0;
    int predicted = 0;
    switch (type) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = Paeth(a, b, c); break;
      default: break;
    }
    // The difference wraps modulo 256, which the decoder's addition undoes: 5 predicted as 10 is
    // stored as 251.
    o[i] = static_cast<uint8_t>(cur[i] - predicted);
  }
}

uint64_t Magnitude(const uint8_t* filtered, size_t n) {
  uint64_t sum = 0;
  // Bytes count as signed differences, so 255 adds 1 and 128 adds 128.
  for (size_t i = 0; i < n; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

class TDeflater {
 public:
  TDeflater(int level, int memLevel, int strategy, int chain) {
    // Negative window bits select raw deflate with a 32 KiB window and no header or checksum;
    // JoinBands supplies both once for all bands.
    const int result = deflateInit2(&z_, level, Z_DEFLATED, -15, memLevel, strategy);
    if (result == Z_MEM_ERROR) RaiseOutOfMemory();
    if (result != Z_OK) throw EUserError("PNGSaveOptimised: deflateInit2 Failed");
    if (chain > 0) deflateTune(&z_, kLevel9Good, kLevel9Lazy, kLevel9Nice, chain);
  }
  ~TDeflater() { deflateEnd(&z_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  // Must run before the first Put. The dictionary produces no output, but matches may point into
  // it, so a band decodes only after the bytes that precede it.
  void Prime(const std::vector<uint8_t>& dictionary) {
    if (!dictionary.empty()) deflateSetDictionary(&z_, dictionary.data(), static_cast<uInt>(dictionary.size()));
  }
  void Put(const uint8_t* data, size_t n, int flush, std::vector<uint8_t>& out) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    do {
      uint8_t buffer[65536];
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      const int result = deflate(&z_, flush);
      if (result == Z_STREAM_ERROR) throw EUserError("PNGSaveOptimised: deflate Failed");
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z_.avail_out));
    } while (z_.avail_out == 0 || z_.avail_in > 0);
  }

 private:
  z_stream z_{};
};

}  // namespace

void TPngRows::Row(int y, uint8_t* out) const {
  const int source = rows.empty() ? y : rows[size_t(y)];
  // Row 0 is the last in memory: with height 10, source row 0 starts at 9 * stride.
  const uint8_t* row = bits + size_t(height - 1 - source) * stride;
  if (depth != 24) {
    std::copy_n(row, RowBytes(), out);
    return;
  }
  for (int x = 0; x < width; ++x, row += 3, out += 3) {
    out[0] = row[2];
    out[1] = row[1];
    out[2] = row[0];
  }
}

void FilterRow(int filter, const uint8_t* prev, const uint8_t* cur, size_t n, int distance, uint8_t* out) {
  if (filter != kAdaptiveFilter) {
    FilterFixed(filter, prev, cur, n, distance, out);
    return;
  }
  std::vector<uint8_t> trial(n + 1);
  uint64_t best = UINT64_MAX;
  for (int type = 0; type < 5; ++type) {
    FilterFixed(type, prev, cur, n, distance, trial.data());
    const uint64_t m = Magnitude(trial.data() + 1, n);
    // The strict comparison keeps the lowest filter type on equal sums, so the result is
    // deterministic.
    if (m < best) {
      best = m;
      std::copy(trial.begin(), trial.end(), out);
    }
  }
}

std::vector<TDeflateBand> DeflateBands(const TPngRows& rows) {
  const int count = rows.Count();
  // Rounds up to whole rows: 3000 row bytes give 527288 / 3001 = 175 rows, or 525175 filtered
  // bytes, while 174 would fall short of kBandBytes.
  const int perBand = static_cast<int>(std::max<size_t>(1, (kBandBytes + rows.RowBytes()) / (rows.RowBytes() + 1)));
  std::vector<TDeflateBand> bands;
  for (int first = 0; first < count; first += perBand) bands.push_back({first, std::min(count, first + perBand)});
  return bands;
}

TBandCode DeflateBand(const TPngRows& rows, const TDeflateBand& band, int filter, int level, int memLevel,
                      int strategy, bool last, int chain) {
  const size_t n = rows.RowBytes();
  std::vector<uint8_t> prev(n), cur(n), filtered(n + 1);
  // The filtered rows before the band, as far back as the window reaches, prime the compressor.
  const int back = static_cast<int>(std::min<size_t>(size_t(band.firstRow), kWindow / (n + 1) + 1));
  std::vector<uint8_t> dictionary;
  int y = band.firstRow - back;
  bool havePrev = false;
  if (y > 0) {
    // The first dictionary row needs its real predecessor, or its filtered bytes would differ from
    // those the preceding band emitted.
    rows.Row(y - 1, prev.data());
    havePrev = true;
  }
  for (; y < band.firstRow; ++y) {
    rows.Row(y, cur.data());
    FilterRow(filter, havePrev ? prev.data() : nullptr, cur.data(), n, rows.Distance(), filtered.data());
    dictionary.insert(dictionary.end(), filtered.begin(), filtered.end());
    std::swap(prev, cur);
    havePrev = true;
  }
  if (dictionary.size() > kWindow) dictionary.erase(dictionary.begin(), dictionary.end() - kWindow);

  TBandCode code;
  TDeflater deflater(level, memLevel, strategy, chain);
  deflater.Prime(dictionary);
  code.adler = static_cast<uint32_t>(adler32(0L, Z_NULL, 0));
  for (y = band.firstRow; y < band.endRow; ++y) {
    rows.Row(y, cur.data());
    FilterRow(filter, havePrev ? prev.data() : nullptr, cur.data(), n, rows.Distance(), filtered.data());
    code.adler = static_cast<uint32_t>(adler32(code.adler, filtered.data(), static_cast<uInt>(n + 1)));
    code.length += n + 1;
    deflater.Put(filtered.data(), n + 1, Z_NO_FLUSH, code.bytes);
    std::swap(prev, cur);
    havePrev = true;
  }
  // A sync flush ends on a byte boundary without marking a final block, so the next band's bytes
  // can follow directly.
  deflater.Put(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, code.bytes);
  return code;
}

std::vector<uint8_t> JoinBands(const std::vector<TBandCode>& bands) {
  std::vector<uint8_t> out = {0x78, 0xDA};  // deflate, 32 KiB window, maximum compression
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const TBandCode& b : bands) {
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    // Combining needs the length of the filtered data, not of the compressed bytes.
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
  }
  // zlib stores the checksum most significant byte first.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}
