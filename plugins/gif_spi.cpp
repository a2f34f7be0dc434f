// The GIF plug-in (giflib): the first image of a GIF file as an 8-bit palette picture of the
// logical screen's size, with the image's colour table (its local one, else the global one, else a
// grey ramp). Screen pixels the image does not cover hold the background index; interlaced images
// are put back in row order; an image whose data ends early keeps the rows decoded before. A
// screen or image larger than the file's data could ever fill is refused before anything of its
// size is allocated.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "plugins/spi_kit.h"

const TSpiType kSpiType = {"GIF", "*.gif", "Pikra GIF reader 1.0 (giflib)"};

namespace {

struct TMemoryInput {
  const TSpiBytes* Bytes;
  size_t Position;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* input = static_cast<TMemoryInput*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(count, 0)), input->Bytes->size() - input->Position);
  if (n == 0) return 0;
  std::memcpy(buffer, input->Bytes->data() + input->Position, n);
  input->Position += n;
  return static_cast<int>(n);
}

struct TGifClose {
  void operator()(GifFileType* gif) const {
    int error;
    DGifCloseFile(gif, &error);
  }
};

// A GIF stream positioned after the first image descriptor.
class TFirstImage {
 public:
  explicit TFirstImage(const TSpiBytes& bytes) : input_{&bytes, 0} {
    int error;
    gif_.reset(DGifOpen(&input_, ReadMemory, &error));
    found_ = gif_ && SkipToImage();
  }
  bool Found() const { return found_; }
  GifFileType& Gif() const { return *gif_; }
  const GifImageDesc& Image() const { return gif_->Image; }
  // The logical screen, or the image's extent when the screen has no size.
  int Width() const { return gif_->SWidth ? gif_->SWidth : Image().Left + Image().Width; }
  int Height() const { return gif_->SHeight ? gif_->SHeight : Image().Top + Image().Height; }

 private:
  bool SkipToImage() {
    GifRecordType type;
    while (DGifGetRecordType(gif_.get(), &type) == GIF_OK) {
      if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif_.get()) == GIF_OK;
      if (type == TERMINATE_RECORD_TYPE) return false;
      if (type == EXTENSION_RECORD_TYPE && !SkipExtension()) return false;
    }
    return false;
  }
  bool SkipExtension() {
    int code;
    GifByteType* block;
    if (DGifGetExtension(gif_.get(), &code, &block) != GIF_OK) return false;
    while (block) {
      if (DGifGetExtensionNext(gif_.get(), &block) != GIF_OK) return false;
    }
    return true;
  }

  TMemoryInput input_;
  std::unique_ptr<GifFileType, TGifClose> gif_;
  bool found_ = false;
};

void FillTable(const ColorMapObject* map, RGBQUAD* table) {
  if (!map) {
    for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return;
  }
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    table[i] = {map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
  }
}

// Image rows in the order the file stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

// An LZW code of at least 3 bits stands for at most 4096 pixels, so a file gives at most this many
// pixels per byte.
constexpr uint64_t kMaxPixelsPerByte = 4096 * 8 / 3;

// Whether the file's data could fill that many pixels. All images of a file together cover at most
// this, so a logical screen beyond it is mostly background that only costs memory: a bomb.
bool DataCanFill(const TSpiBytes& bytes, int width, int height) {
  return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= bytes.size() * kMaxPixelsPerByte;
}

}  // namespace

bool SpiReadInfo(const TSpiBytes& bytes, PictureInfo& info) {
  TFirstImage first(bytes);
  if (!first.Found() || !DataCanFill(bytes, first.Width(), first.Height())) return false;
  info.width = first.Width();
  info.height = first.Height();
  info.colorDepth = 8;
  return true;
}

int SpiReadPicture(const TSpiBytes& bytes, TSpiDib& dib, const TSpiProgress& progress) {
  TFirstImage first(bytes);
  if (!first.Found()) return SPI_UNKNOWN_FORMAT;
  const GifImageDesc& image = first.Image();
  const ColorMapObject* map = image.ColorMap ? image.ColorMap : first.Gif().SColorMap;
  int colors = map ? std::min(map->ColorCount, 256) : 256;
  if (!DataCanFill(bytes, image.Width, image.Height) || !DataCanFill(bytes, first.Width(), first.Height()) ||
      !dib.Create(first.Width(), first.Height(), 8, colors)) {
    return SPI_BROKEN_DATA;
  }
  FillTable(map, dib.Table());
  int background = first.Gif().SBackGroundColor < colors ? first.Gif().SBackGroundColor : 0;
  for (int y = 0; y < first.Height(); ++y) std::memset(dib.Row(y), background, first.Width());

  std::vector<GifPixelType> line(image.Width);
  std::vector<int> rows = RowOrder(image.Height, image.Interlace);
  int left = image.Left, width = std::max(0, std::min(image.Width, first.Width() - left));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!progress.Report(static_cast<int>(i), static_cast<int>(rows.size()))) return SPI_ABORTED;
    if (DGifGetLine(&first.Gif(), line.data(), image.Width) != GIF_OK) return i > 0 ? SPI_OK : SPI_BROKEN_DATA;
    int y = image.Top + rows[i];
    if (y < first.Height() && width > 0) std::memcpy(dib.Row(y) + left, line.data(), width);
  }
  return progress.Report(static_cast<int>(rows.size()), static_cast<int>(rows.size())) ? SPI_OK : SPI_ABORTED;
}
