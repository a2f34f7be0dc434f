// The TIFF plug-in (libtiff): the first image of a TIFF file. Palette images of up to 8 bits per
// sample and one-sample grey images become 8-bit palette pictures (the file's colour map, or the
// grey ramp); every other image becomes a 24-bit picture through libtiff's RGBA reader, with any
// alpha as libtiff composites it. The rows come as stored: the orientation tag is left to the host.
// libtiff's messages are kept quiet.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "plugins/spi_kit.h"

const TSpiType kSpiType = {"TIFF", "*.tif;*.tiff", "Pikra TIFF reader 1.0 (libtiff)"};

namespace {

struct TMemoryInput {
  const TSpiBytes* Bytes;
  toff_t Position;
};

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t count) {
  auto* input = static_cast<TMemoryInput*>(handle);
  toff_t size = input->Bytes->size();
  if (count <= 0 || input->Position >= size) return 0;
  tmsize_t n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(count), size - input->Position));
  std::memcpy(buffer, input->Bytes->data() + input->Position, static_cast<size_t>(n));
  input->Position += static_cast<toff_t>(n);
  return n;
}
tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* input = static_cast<TMemoryInput*>(handle);
  toff_t base = whence == SEEK_CUR ? input->Position : whence == SEEK_END ? input->Bytes->size() : 0;
  input->Position = base + offset;
  return input->Position;
}
int CloseMemory(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<TMemoryInput*>(handle)->Bytes->size(); }
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TTiff = std::unique_ptr<TIFF, TTiffClose>;

TTiff OpenTiff(TMemoryInput& input) {
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kSpiMaxPixelBytes));
  return TTiff(TIFFClientOpenExt("memory", "r", &input, ReadMemory, RefuseWrite, SeekMemory, CloseMemory,
                                 MemorySize, NoMap, NoUnmap, options.get()));
}

struct TTiffShape {
  uint32_t Width = 0, Height = 0;
  uint16_t Photometric = 0, BitsPerSample = 1, SamplesPerPixel = 1;
  bool Palette() const { return Photometric == PHOTOMETRIC_PALETTE && BitsPerSample <= 8; }
  bool Grey() const {
    return SamplesPerPixel == 1 && (Photometric == PHOTOMETRIC_MINISBLACK || Photometric == PHOTOMETRIC_MINISWHITE);
  }
  int Depth() const { return Palette() || Grey() ? 8 : 24; }
};

bool ReadShape(TIFF* tiff, TTiffShape& shape) {
  char message[1024];
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &shape.Width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &shape.Height) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &shape.Photometric)) {
    return false;
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &shape.BitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &shape.SamplesPerPixel);
  return shape.Width > 0 && shape.Height > 0 && shape.Width <= INT32_MAX && shape.Height <= INT32_MAX &&
         TIFFRGBAImageOK(tiff, message);
}

// The colour map as libtiff's RGBA reader applies it: 16-bit entries scaled to 8 bits unless every
// entry already fits 8 bits (files written by old software).
void FillPaletteTable(TIFF* tiff, int entries, RGBQUAD* table) {
  uint16_t *red, *green, *blue;
  if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
  bool eightBit = true;
  for (int i = 0; i < entries; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
  auto scale = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
  for (int i = 0; i < entries; ++i) table[i] = {scale(blue[i]), scale(green[i]), scale(red[i]), 0};
}

// Writes the RGBA raster (bottom row first) into the picture: as blue, green, red for 24 bits; as
// the colour's table index for palette pictures; as the grey level for grey pictures.
void StoreRaster(const std::vector<uint32_t>& raster, const TTiffShape& shape, TSpiDib& dib) {
  std::unordered_map<uint32_t, uint8_t> index;
  if (shape.Palette()) {
    for (int i = (1 << shape.BitsPerSample) - 1; i >= 0; --i) {
      const RGBQUAD& q = dib.Table()[i];
      index[q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16)] = static_cast<uint8_t>(i);
    }
  }
  for (uint32_t row = 0; row < shape.Height; ++row) {
    const uint32_t* source = raster.data() + static_cast<size_t>(row) * shape.Width;
    uint8_t* target = dib.Row(static_cast<int>(shape.Height - 1 - row));
    for (uint32_t x = 0; x < shape.Width; ++x) {
      uint32_t pixel = source[x];
      if (shape.Depth() == 24) {
        target[3 * x] = static_cast<uint8_t>(TIFFGetB(pixel));
        target[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(pixel));
        target[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(pixel));
      } else if (shape.Palette()) {
        auto found = index.find(pixel & 0xFFFFFF);
        target[x] = found == index.end() ? 0 : found->second;
      } else {
        target[x] = static_cast<uint8_t>(TIFFGetR(pixel));
      }
    }
  }
}

// How many raw bytes one stored byte can give at most, by compression; compressions not listed
// are not checked. JPEG (also in its old TIFF form) spends at least two bits on an 8 x 8 block of
// one component; a Zstandard
// block of 128 KiB repeating one byte takes 4 bytes; LZMA reaches about 7000 on zeros.
struct TExpansion {
  uint16_t compression;
  uint64_t factor;
};
constexpr TExpansion kMaxExpansion[] = {
    {COMPRESSION_NONE, 1},       {COMPRESSION_PACKBITS, 64},        {COMPRESSION_LZW, 4096},
    {COMPRESSION_DEFLATE, 1032}, {COMPRESSION_ADOBE_DEFLATE, 1032}, {COMPRESSION_JPEG, 256},
    {COMPRESSION_OJPEG, 256},    {COMPRESSION_ZSTD, 32768},         {COMPRESSION_LZMA, 16384},
};
// CCITT group 3 and 4 codes cost at least one bit a row, whatever the row holds.
constexpr uint16_t kCcittCompressions[] = {COMPRESSION_CCITTRLE, COMPRESSION_CCITTRLEW, COMPRESSION_CCITTFAX3,
                                           COMPRESSION_CCITTFAX4};

// Whether the stored strips or tiles can hold the picture they name: a few bytes naming millions
// of pixels are refused before the pixels are allocated. libtiff replaces byte counts it finds
// bogus by estimates, so the data is counted as at most the file's own size.
bool DataCanFill(TIFF* tiff, const TTiffShape& shape, size_t fileSize) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression)) return false;  // it could not be decoded anyway
  uint64_t stored = 0;
  for (uint32_t i = 0; i < TIFFNumberOfStrips(tiff); ++i) stored += TIFFGetStrileByteCount(tiff, i);
  stored = std::min<uint64_t>(stored, fileSize);
  for (uint16_t ccitt : kCcittCompressions)
    if (compression == ccitt) return stored * 8 >= shape.Height;
  const uint64_t raw = static_cast<uint64_t>(TIFFScanlineSize64(tiff)) * shape.Height;
  for (const TExpansion& e : kMaxExpansion)
    if (compression == e.compression) return stored >= raw / e.factor;
  return true;
}

// The raster bottom row first as the rows are stored, whatever the orientation tag says: the host
// turns the picture by that tag itself, as it does for every other format.
bool ReadStoredRaster(TIFF* tiff, const TTiffShape& shape, std::vector<uint32_t>& raster) {
  char message[1024];
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) return false;
  image.orientation = ORIENTATION_TOPLEFT;
  image.req_orientation = ORIENTATION_BOTLEFT;
  const int ok = TIFFRGBAImageGet(&image, raster.data(), shape.Width, shape.Height);
  TIFFRGBAImageEnd(&image);
  return ok != 0;
}

}  // namespace

bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info) {
  TMemoryInput input{&bytes, 0};
  TTiff tiff = OpenTiff(input);
  TTiffShape shape;
  if (!tiff || !ReadShape(tiff.get(), shape)) return false;
  info.width = static_cast<int32_t>(shape.Width);
  info.height = static_cast<int32_t>(shape.Height);
  info.colorDepth = static_cast<int16_t>(shape.Depth());
  return true;
}

int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress) {
  TMemoryInput input{&bytes, 0};
  TTiff tiff = OpenTiff(input);
  TTiffShape shape;
  if (!tiff || !ReadShape(tiff.get(), shape)) return SPI_UNKNOWN_FORMAT;
  if (!DataCanFill(tiff.get(), shape, bytes.size())) return SPI_BROKEN_DATA;
  size_t pixels = static_cast<size_t>(shape.Width) * shape.Height;
  int colors = shape.Palette() ? 1 << shape.BitsPerSample : shape.Grey() ? 256 : 0;
  if (pixels > kSpiMaxPixelBytes / 4 ||
      !dib.Create(static_cast<int>(shape.Width), static_cast<int>(shape.Height), shape.Depth(), colors)) {
    return SPI_BROKEN_DATA;
  }
  if (!progress.Report(0, 2)) return SPI_ABORTED;
  std::vector<uint32_t> raster(pixels);
  if (!ReadStoredRaster(tiff.get(), shape, raster)) return SPI_BROKEN_DATA;
  if (shape.Palette()) FillPaletteTable(tiff.get(), colors, dib.Table());
  if (shape.Grey()) {
    for (int i = 0; i < 256; ++i) dib.Table()[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  StoreRaster(raster, shape, dib);
  return progress.Report(2, 2) ? SPI_OK : SPI_ABORTED;
}
