// Reading a PNG stream into a picture (see png_file.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/png_binding.h"
#include "formats/png_file.h"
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
  if (rowBytes * l.height / kDeflateMaxRatio > available) throw EStreamError("Stream read error");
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

void StepReadInfo(png_structp png, png_infop info, void*) { png_read_info(png, info); }

void StepTransforms(png_structp png, png_infop info, void*) {
  TPngLayout l = Layout(png, info);
  if (l.depth == 16) png_set_scale_16(png);
  if (IsTrueColour(l)) png_set_bgr(png);
  if (l.colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

void StepReadImage(png_structp png, png_infop, void* rows) { png_read_image(png, static_cast<png_bytepp>(rows)); }

void StepReadEnd(png_structp png, png_infop, void*) { png_read_end(png, nullptr); }

}  // namespace

void PNGLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel) {
  Cancel = false;
  header = nullptr;
  bits = nullptr;
  TPngSession session(stream, TPngSession::Reading);
  session.Run(StepReadInfo, nullptr);
  TPngLayout l = Layout(session.Png(), session.Info());
  CheckPictureSize(l.width, l.height);
  RefuseMissingData(stream, l);

  TGlobalBlock headerBlock(BmpHeaderSizeForDepth(PictureDepth(l)), GPTR);
  auto* h = headerBlock.as<BITMAPINFOHEADER>();
  FillHeader(h, session.Png(), session.Info(), l);
  session.Run(StepTransforms, nullptr);
  size_t stride = BmpRowStride(h->biWidth, h->biBitCount);

  TGlobalBlock pixelBlock(h->biSizeImage);
  auto* pixels = pixelBlock.as<uint8_t>();
  std::vector<png_bytep> rows(l.height);
  for (png_uint_32 i = 0; i < l.height; ++i) rows[i] = pixels + (l.height - 1 - i) * stride;
  session.Run(StepReadImage, rows.data());
  if (l.depth == 2)
    for (png_bytep row : rows) Expand2Bit(row, l.width);
  session.Run(StepReadEnd, nullptr);

  header = static_cast<BITMAPINFOHEADER*>(headerBlock.release());
  bits = static_cast<uint8_t*>(pixelBlock.release());
}

void ReadPngFile(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel) {
  TFileStream stream(name);
  PNGLoadFromStream(stream, header, bits, Cancel);
}
