// Reading a PNG stream into a picture (see png_file.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/png_binding.h"
#include "formats/png_file.h"
#include "formats/png_whole_idat.h"
#include "formats/stream_bytes.h"
#include "formats/tiff_tags.h"
#include "picture/picture_limit.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

// Deflate cannot expand data more than this, so an image needing more raw bytes than the stream
// could deliver is refused before its pixels are allocated.
constexpr int64_t kDeflateMaxRatio = 1032;
// Samples per pixel by PNG colour type 0 … 6.
constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};

struct TPngLayout {
  png_uint_32 width, height;
  int depth, colourType, interlace;
};

TPngLayout Layout(png_structp png, png_infop info) {
  TPngLayout l{};
  png_get_IHDR(png, info, &l.width, &l.height, &l.depth, &l.colourType, &l.interlace, nullptr, nullptr);
  return l;
}

bool IsTrueColour(const TPngLayout& l) { return (l.colourType & PNG_COLOR_MASK_COLOR) && l.colourType != PNG_COLOR_TYPE_PALETTE; }

// 16-bit samples are read scaled to 8 bits.
int SampleDepth(const TPngLayout& l) { return std::min(l.depth, 8); }

int PictureDepth(const TPngLayout& l) { return IsTrueColour(l) ? 24 : l.depth == 2 ? 8 : SampleDepth(l); }

void RefuseMissingData(TStream& stream, const TPngLayout& l) {
  int64_t rowBytes = (int64_t(l.width) * l.depth * kChannels[l.colourType & 7] + 7) / 8 + 1;
  int64_t available = stream.Size() - stream.Position();
  if (rowBytes * l.height / kDeflateMaxRatio > available) throw EStreamError(kStreamReadErrorText);
}

// The header block with its colour table: the PLTE entries, or grey levels scaled to 0 … 255.
// The block is zero-filled and sized for the picture's depth.
void FillHeader(BITMAPINFOHEADER* h, png_structp png, png_infop info, const TPngLayout& l) {
  int bitCount = PictureDepth(l);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = static_cast<int32_t>(l.width);
  h->biHeight = static_cast<int32_t>(l.height);
  h->biPlanes = 1;
  h->biBitCount = static_cast<uint16_t>(bitCount);
  size_t image = BmpImageSize(*h);
  // The header's image-size field is 32 bits: larger pictures cannot be described.
  if (image > UINT32_MAX) RaiseOutOfMemory();
  h->biSizeImage = static_cast<uint32_t>(image);
  RGBQUAD* table = BmpColorTable(h);
  if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    count = std::min(count, 1 << l.depth);
    for (int i = 0; i < count; ++i) table[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
    // A palette of one colour is padded to two (the second black), as the BMP reader does: a
    // one-entry table is not one the rest of the program reads.
    h->biClrUsed = static_cast<uint32_t>(std::max(count, 2));
  } else if (!IsTrueColour(l)) {
    int levels = 1 << SampleDepth(l);
    for (int i = 0; i < levels; ++i) {
      auto grey = static_cast<uint8_t>(i * 255 / (levels - 1));
      table[i] = {grey, grey, grey, 0};
    }
    h->biClrUsed = l.depth == 2 ? 4 : 0;
  }
}

// Spreads the packed 2-bit indices at the start of a row to one byte per pixel, from the right so
// that no packed byte is overwritten before it is read.
void Expand2Bit(uint8_t* row, png_uint_32 width) {
  for (png_uint_32 x = width; x-- > 0;) row[x] = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
}

// The chunks that carry what a TPictureExtras reports, read when one is asked for.
constexpr png_byte kExtrasChunks[] = "iCCP\0eXIf";

void StepReadInfo(png_structp png, png_infop info, void* wantExtras) {
  if (wantExtras)
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kExtrasChunks, sizeof kExtrasChunks / 5);
  png_read_info(png, info);
}

// keepAlpha (non-null) reads the alpha samples beside the colour ones instead of dropping them.
void StepTransforms(png_structp png, png_infop info, void* keepAlpha) {
  TPngLayout l = Layout(png, info);
  if (l.depth == 16) png_set_scale_16(png);
  if (IsTrueColour(l)) png_set_bgr(png);
  if ((l.colourType & PNG_COLOR_MASK_ALPHA) && !keepAlpha) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

void StepReadImage(png_structp png, png_infop, void* rows) { png_read_image(png, static_cast<png_bytepp>(rows)); }

// With extras the chunks after the image (an eXIf there) are kept in the info structure.
void StepReadEnd(png_structp png, png_infop info, void* wantExtras) { png_read_end(png, wantExtras ? info : nullptr); }

// A sample as png_set_scale_16 makes it of a 16-bit one.
int Scaled(const TPngLayout& l, int value) { return l.depth == 16 ? (value * 255 + 32895) >> 16 : value; }

// The index or grey sample of pixel x of a row of the picture (1, 4 or 8 bits a pixel).
int SampleAt(const uint8_t* row, int depth, png_uint_32 x) {
  if (depth == 8) return row[x];
  const size_t bit = size_t(x) * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

// The opacity of every pixel of a picture whose file has a tRNS chunk: palette entries' alpha, or
// 0 where the pixel is the transparent grey level or colour.
std::vector<uint8_t> TrnsAlpha(png_structp png, png_infop info, const TPngLayout& l, const BITMAPINFOHEADER* h,
                               const uint8_t* pixels) {
  png_bytep trans = nullptr;
  int count = 0;
  png_color_16p colour = nullptr;
  if (!png_get_tRNS(png, info, &trans, &count, &colour)) return {};
  const size_t stride = BmpRowStride(h->biWidth, h->biBitCount);
  std::vector<uint8_t> alpha(size_t(l.width) * l.height, 255);
  for (png_uint_32 y = 0; y < l.height; ++y) {
    const uint8_t* row = pixels + y * stride;
    uint8_t* a = alpha.data() + size_t(y) * l.width;
    for (png_uint_32 x = 0; x < l.width; ++x) {
      if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int index = SampleAt(row, h->biBitCount, x);
        if (index < count) a[x] = trans[index];
      } else if (IsTrueColour(l)) {
        const uint8_t* p = row + 3 * x;
        if (p[0] == Scaled(l, colour->blue) && p[1] == Scaled(l, colour->green) && p[2] == Scaled(l, colour->red))
          a[x] = 0;
      } else if (SampleAt(row, h->biBitCount, x) == Scaled(l, colour->gray)) {
        a[x] = 0;
      }
    }
  }
  return alpha;
}

// The profile (unless an sRGB chunk says the pixels are sRGB already) and the EXIF orientation.
void TakeExtras(png_structp png, png_infop info, TPictureExtras& extras) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_iCCP(png, info, &name, &compression, &profile, &length))
    extras.IccProfile.assign(profile, profile + length);
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif))
    extras.Orientation = ReadTiffTags({exif, exifLength}).Orientation;
}

// Splits rows of colour samples followed by an alpha sample (top row first) into the picture's
// rows and the opacity plane.
void SplitAlpha(const std::vector<uint8_t>& samples, int colourBytes, const TPngLayout& l, uint8_t* pixels,
                size_t stride, std::vector<uint8_t>& alpha) {
  alpha.resize(size_t(l.width) * l.height);
  const size_t channels = colourBytes + 1;
  for (png_uint_32 y = 0; y < l.height; ++y) {
    const uint8_t* source = samples.data() + size_t(y) * l.width * channels;
    const size_t row = l.height - 1 - y;
    uint8_t* target = pixels + row * stride;
    uint8_t* a = alpha.data() + row * l.width;
    for (png_uint_32 x = 0; x < l.width; ++x, source += channels) {
      std::memcpy(target + x * colourBytes, source, colourBytes);
      a[x] = source[colourBytes];
    }
  }
}

bool AllOpaque(const std::vector<uint8_t>& alpha) {
  return std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; });
}

// The rows decoded in one piece into the rows libpng would have filled: blue, green, red (or grey)
// with the alpha sample after them when it is kept, without it otherwise.
void CopyDecodedRows(const TWholeIdat& idat, const std::vector<png_bytep>& rows, bool keepAlpha) {
  const int c = idat.channels;
  const bool colour = c >= 3, alpha = c == 2 || c == 4;
  const int colourBytes = colour ? 3 : 1;
  for (uint32_t y = 0; y < idat.height; ++y) {
    const uint8_t* s = idat.Row(y);
    uint8_t* d = rows[y];
    if (colour) {
      for (uint32_t x = 0; x < idat.width; ++x, s += c) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (alpha && keepAlpha) d[3] = s[3];
        d += keepAlpha && alpha ? 4 : 3;
      }
    } else if (alpha && !keepAlpha) {
      for (uint32_t x = 0; x < idat.width; ++x) d[x] = s[2 * x];
    } else {
      std::memcpy(d, s, size_t(idat.width) * size_t(colourBytes + (alpha ? 1 : 0)));
    }
  }
}

// Reads the PNG on `stream`; with `decoded` the stream holds the file without its image data, and
// the rows come from `decoded` instead.
void LoadPng(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras* extras,
             const TWholeIdat* decoded) {
  TPngSession session(stream, TPngSession::Reading);
  session.Run(StepReadInfo, extras);
  TPngLayout l = Layout(session.Png(), session.Info());
  CheckPictureSize(l.width, l.height);
  if (!decoded) RefuseMissingData(stream, l);

  TGlobalBlock headerBlock(BmpHeaderSizeForDepth(PictureDepth(l)), GPTR);
  auto* h = headerBlock.as<BITMAPINFOHEADER>();
  FillHeader(h, session.Png(), session.Info(), l);
  const bool splitAlpha = extras && (l.colourType & PNG_COLOR_MASK_ALPHA);
  session.Run(StepTransforms, splitAlpha ? extras : nullptr);
  size_t stride = BmpRowStride(h->biWidth, h->biBitCount);

  // Rows split from their alpha samples leave the row padding unwritten: it starts zeroed.
  TGlobalBlock pixelBlock(h->biSizeImage, splitAlpha ? GPTR : GMEM_FIXED);
  auto* pixels = pixelBlock.as<uint8_t>();
  std::vector<png_bytep> rows(l.height);
  // Pixels with alpha are read whole into samples first, then split.
  const int colourBytes = h->biBitCount / 8;
  std::vector<uint8_t> samples(splitAlpha ? size_t(l.width) * l.height * (colourBytes + 1) : 0);
  for (png_uint_32 i = 0; i < l.height; ++i)
    rows[i] = splitAlpha ? samples.data() + size_t(i) * l.width * (colourBytes + 1) : pixels + (l.height - 1 - i) * stride;
  if (decoded)
    CopyDecodedRows(*decoded, rows, splitAlpha);
  else
    session.Run(StepReadImage, rows.data());
  if (l.depth == 2)
    for (png_bytep row : rows) Expand2Bit(row, l.width);
  session.Run(StepReadEnd, extras);
  if (extras) {
    TakeExtras(session.Png(), session.Info(), *extras);
    if (splitAlpha)
      SplitAlpha(samples, colourBytes, l, pixels, stride, extras->Alpha);
    else
      extras->Alpha = TrnsAlpha(session.Png(), session.Info(), l, h, pixels);
    if (AllOpaque(extras->Alpha)) extras->Alpha.clear();
  }

  header = static_cast<BITMAPINFOHEADER*>(headerBlock.release());
  bits = static_cast<uint8_t*>(pixelBlock.release());
}

}  // namespace

// A file short enough is read whole, so that its image data can be decoded in one piece; libpng
// reads the rest of it (and all of a file that is not taken) from memory.
void PNGLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel,
                       TPictureExtras* extras) {
  Cancel = false;
  header = nullptr;
  bits = nullptr;
  const int64_t rest = stream.Size() - stream.Position();
  if (rest <= 0 || rest > int64_t(kMostWholeIdatBytes)) {
    LoadPng(stream, header, bits, extras, nullptr);
    return;
  }
  std::vector<uint8_t> file = ReadRestOfStream(stream);
  TWholeIdat idat;
  if (DecodeWholeIdat(file, idat)) {
    file = WithoutImageData(file, idat);
    TMemoryStream others(std::move(file));
    LoadPng(others, header, bits, extras, &idat);
    return;
  }
  TMemoryStream whole(std::move(file));
  LoadPng(whole, header, bits, extras, nullptr);
}

void ReadPngFile(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel,
                 TPictureExtras* extras) {
  TFileStream stream(name);
  PNGLoadFromStream(stream, header, bits, Cancel, extras);
}
