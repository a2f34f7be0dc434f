#include "formats/png_whole_idat.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
constexpr uint32_t kMostChunkLength = 0x7FFFFFFF;
// A zlib stream of no data: the header, one final fixed-code block holding only its end code, and
// the Adler-32 of nothing.
constexpr uint8_t kEmptyZlib[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
// Samples per pixel by PNG colour type 0 … 6 (0: not taken: palette files are left to libpng,
// which also checks their indices against the palette).
constexpr int kChannels[] = {1, 0, 3, 0, 2, 0, 4};

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

struct TChunk {
  size_t at;  // its length field
  uint32_t length;
  const uint8_t* type;
  const uint8_t* data;
  bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
  size_t End() const { return at + kChunkOverhead + length; }
};

// The chunk at `at`, false when it does not fit the file.
bool ChunkAt(const std::vector<uint8_t>& file, size_t at, TChunk& chunk) {
  if (file.size() < kChunkOverhead || at > file.size() - kChunkOverhead) return false;
  chunk.at = at;
  chunk.length = Big32(&file[at]);
  chunk.type = &file[at + 4];
  chunk.data = &file[at + 8];
  return chunk.length <= kMostChunkLength && chunk.length <= file.size() - kChunkOverhead - at;
}

bool CrcHolds(const TChunk& chunk) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk.type, uInt(chunk.length) + 4);
  return crc == Big32(chunk.data + chunk.length);
}

// The filters for a fixed number of bytes per pixel, so that the pixels' channels run side by side.
template <int B>
void Unfilter(int type, uint8_t* x, const uint8_t* prev, size_t n) {
  switch (type) {
    case 1:
      for (size_t i = B; i < n; ++i) x[i] = uint8_t(x[i] + x[i - B]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) x[i] = uint8_t(x[i] + prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < B && i < n; ++i) x[i] = uint8_t(x[i] + (prev[i] >> 1));
      for (size_t i = B; i < n; ++i) x[i] = uint8_t(x[i] + ((x[i - B] + prev[i]) >> 1));
      break;
    case 4: {
      // The pixel to the left (a) and the one above it (c) stay in registers; the choice among
      // a, b and c is made without branches (the lowest of pa, pb, pc, a before b before c).
      int a[B], c[B];
      for (int k = 0; k < B && size_t(k) < n; ++k) {
        x[k] = uint8_t(x[k] + prev[k]);
        a[k] = x[k];
        c[k] = prev[k];
      }
      for (size_t i = B; i + B <= n; i += B)
        for (int k = 0; k < B; ++k) {
          const int b = prev[i + k];
          const int da = b - c[k], db = a[k] - c[k], dc = da + db;
          const int pa = da < 0 ? -da : da, pb = db < 0 ? -db : db, pc = dc < 0 ? -dc : dc;
          const int bOrC = pb <= pc ? b : c[k], least = pb <= pc ? pb : pc;
          const int v = (x[i + k] + (pa <= least ? a[k] : bOrC)) & 255;
          x[i + k] = uint8_t(v);
          a[k] = v;
          c[k] = b;
        }
      break;
    }
    default:
      break;
  }
}

// The top row's filters: the row above counts as zeros (Up is then no filter, Paeth is Sub).
template <int B>
void UnfilterTop(int type, uint8_t* x, size_t n) {
  if (type == 1 || type == 4) {
    for (size_t i = B; i < n; ++i) x[i] = uint8_t(x[i] + x[i - B]);
  } else if (type == 3) {
    for (size_t i = B; i < n; ++i) x[i] = uint8_t(x[i] + (x[i - B] >> 1));
  }
}

template <int B>
void UnfilterAny(int type, uint8_t* x, const uint8_t* prev, size_t n) {
  if (prev)
    Unfilter<B>(type, x, prev, n);
  else
    UnfilterTop<B>(type, x, n);
}

struct TDecompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~TDecompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

}  // namespace

bool UnfilterRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  const int type = row[0];
  if (type > 4) return false;
  uint8_t* x = row + 1;
  switch (bpp) {
    case 1: UnfilterAny<1>(type, x, prev, n); break;
    case 2: UnfilterAny<2>(type, x, prev, n); break;
    case 3: UnfilterAny<3>(type, x, prev, n); break;
    case 4: UnfilterAny<4>(type, x, prev, n); break;
    default: return false;
  }
  return true;
}

bool DecodeWholeIdat(const std::vector<uint8_t>& file, TWholeIdat& out) {
  if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) return false;
  TChunk chunk{};
  if (!ChunkAt(file, sizeof kSignature, chunk) || !chunk.Is("IHDR") || chunk.length != 13) return false;
  const uint8_t* ihdr = chunk.data;
  const uint32_t width = Big32(ihdr), height = Big32(ihdr + 4);
  const int depth = ihdr[8], colourType = ihdr[9];
  if (width == 0 || height == 0 || width > kMostChunkLength || height > kMostChunkLength || depth != 8 ||
      colourType > 6 || kChannels[colourType] == 0 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
    return false;
  const int channels = kChannels[colourType];
  const size_t rowBytes = size_t(width) * size_t(channels) + 1;
  if (rowBytes > kMostWholeIdatBytes / height) return false;
  // The IDAT chunks: the first of them and all that follow it at once.
  size_t at = chunk.End();
  while (ChunkAt(file, at, chunk) && !chunk.Is("IDAT") && !chunk.Is("IEND")) at = chunk.End();
  if (at >= file.size() || !ChunkAt(file, at, chunk) || !chunk.Is("IDAT")) return false;
  const size_t first = at;
  std::vector<TChunk> chunks;
  size_t compressed = 0;
  while (ChunkAt(file, at, chunk) && chunk.Is("IDAT")) {
    if (!CrcHolds(chunk)) return false;
    chunks.push_back(chunk);
    compressed += chunk.length;
    at = chunk.End();
  }
  std::vector<uint8_t> joined;
  const uint8_t* stream = chunks.front().data;
  if (chunks.size() > 1) {
    joined.reserve(compressed);
    for (const TChunk& c : chunks) joined.insert(joined.end(), c.data, c.data + c.length);
    stream = joined.data();
  }
  const size_t size = rowBytes * height;
  std::unique_ptr<uint8_t[]> rows(new uint8_t[size]);
  TDecompressor inflater;
  if (!inflater.d) return false;
  size_t used = 0, made = 0;
  if (libdeflate_zlib_decompress_ex(inflater.d, stream, compressed, rows.get(), size, &used, &made) !=
          LIBDEFLATE_SUCCESS ||
      used != compressed || made != size)
    return false;
  const uint8_t* prev = nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * rowBytes;
    if (!UnfilterRow(row, prev, rowBytes - 1, channels)) return false;
    prev = row + 1;
  }
  out.width = width;
  out.height = height;
  out.channels = channels;
  out.first = first;
  out.end = at;
  out.rows = std::move(rows);
  return true;
}

std::vector<uint8_t> WithoutImageData(const std::vector<uint8_t>& file, const TWholeIdat& idat) {
  std::vector<uint8_t> out(file.begin(), file.begin() + ptrdiff_t(idat.first));
  PutBig32(out, sizeof kEmptyZlib);
  const size_t typeAt = out.size();
  out.insert(out.end(), {'I', 'D', 'A', 'T'});
  out.insert(out.end(), kEmptyZlib, kEmptyZlib + sizeof kEmptyZlib);
  PutBig32(out, uint32_t(crc32(crc32(0L, Z_NULL, 0), out.data() + typeAt, uInt(4 + sizeof kEmptyZlib))));
  out.insert(out.end(), file.begin() + ptrdiff_t(idat.end), file.end());
  return out;
}
