/*
 * Gathers transparency, colour profile and orientation directly from a file whose pixels were
 * decoded elsewhere. ReadPluginFileExtras picks one reader by the picture's kind; each opens the
 * file afresh through TInput, walks its structure and stops at the first read that falls short.
 * What was stored in extras before such a stop stays there.
 */
#include "formats/plugin_file_extras.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "formats/tiff_tags.h"
#include "picture/rec_picture.h"

namespace {

// Profiles and EXIF blocks larger than this are not read.
constexpr uint32_t kMaxChunkBytes = 64u << 20;
// TIFF files are read whole for their first directory only up to this size.
constexpr std::streamoff kMaxTiffBytes = std::streamoff(1) << 30;

constexpr uint8_t kExtensionIntroducer = 0x21, kImageSeparator = 0x2C;
constexpr uint8_t kGraphicControlLabel = 0xF9;

class TInput {
 public:
  explicit TInput(const std::string& fileName) : in_(fileName, std::ios::binary) {}
  bool Read(void* target, size_t n) {
    in_.read(static_cast<char*>(target), static_cast<std::streamsize>(n));
    return in_.gcount() == static_cast<std::streamsize>(n);
  }
  // Returns -1 at the end of the file, which no byte value can equal.
  int Byte() {
    uint8_t b;
    return Read(&b, 1) ? b : -1;
  }
  // Seeking past the end of a file can succeed, so a true result does not prove the bytes exist;
  // the next Read finds out.
  bool Skip(std::streamoff n) { return static_cast<bool>(in_.seekg(n, std::ios::cur)); }
  std::streamoff Size() {
    const std::streamoff at = in_.tellg();
    in_.seekg(0, std::ios::end);
    const std::streamoff size = in_.tellg();
    in_.seekg(at);
    return size;
  }

 private:
  std::ifstream in_;
};

// Steps over data sub-blocks up to their terminator; false at the end of the file.
bool SkipSubBlocks(TInput& in) {
  for (int size = in.Byte(); size != 0; size = in.Byte())
    if (size < 0 || !in.Skip(size)) return false;
  return true;
}

uint32_t LittleEndian32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The ICCP and EXIF chunks of a RIFF WebP file.
void ReadWebpChunks(const std::string& fileName, TPictureExtras& extras) {
  TInput in(fileName);
  uint8_t head[12];
  if (!in.Read(head, sizeof head)) return;
  uint8_t chunk[8];
  while (in.Read(chunk, sizeof chunk)) {
    // Sizes count the data alone; an odd one is followed by a padding byte. A chunk of 5 bytes
    // therefore takes 6, and missing the pad would misplace every later chunk header.
    const uint32_t size = LittleEndian32(chunk + 4);
    const bool icc = std::memcmp(chunk, "ICCP", 4) == 0, exif = std::memcmp(chunk, "EXIF", 4) == 0;
    if ((icc || exif) && size <= kMaxChunkBytes) {
      std::vector<uint8_t> data(size);
      if (!in.Read(data.data(), size)) return;
      if (icc) extras.IccProfile = std::move(data);
      // A chunk is either ICCP or EXIF, so data has not been moved away when this line uses it.
      if (exif) extras.Orientation = ReadTiffTags(data).Orientation;
      if (size & 1) in.Skip(1);
    } else if (!in.Skip(std::streamoff(size) + (size & 1))) {
      return;
    }
  }
}

// The profile and orientation of a TIFF file's first directory.
void ReadTiffDirectory(const std::string& fileName, TPictureExtras& extras) {
  TInput in(fileName);
  const std::streamoff size = in.Size();
  // A file that could not be opened reports -1 and leaves here too.
  if (size <= 0 || size > kMaxTiffBytes) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.Read(bytes.data(), bytes.size())) return;
  const TTiffTags tags = ReadTiffTags(bytes);
  // Copied into extras, because bytes is gone when this function returns.
  extras.IccProfile.assign(tags.IccProfile.begin(), tags.IccProfile.end());
  extras.Orientation = tags.Orientation;
}

// Opacity 0 where an 8-bit picture's index is the transparent one; empty when none is.
std::vector<uint8_t> IndexAlpha(const BITMAPINFOHEADER* h, const uint8_t* bits, int index) {
  if (!h || h->biBitCount != 8 || index < 0) return {};
  const size_t stride = BmpRowStride(h->biWidth, 8);
  // Starts fully opaque, one byte a pixel without row padding, in the same row order as bits.
  std::vector<uint8_t> alpha(size_t(h->biWidth) * size_t(h->biHeight), 255);
  bool any = false;
  for (int y = 0; y < h->biHeight; ++y) {
    const uint8_t* row = bits + size_t(y) * stride;
    uint8_t* a = alpha.data() + size_t(y) * size_t(h->biWidth);
    for (int x = 0; x < h->biWidth; ++x)
      if (row[x] == index) a[x] = 0, any = true;
  }
  // If no pixel uses the index, no plane is returned, so the picture counts as having no
  // transparency.
  return any ? alpha : std::vector<uint8_t>{};
}

}  // namespace

int GifTransparentIndex(const std::string& fileName) {
  TInput in(fileName);
  uint8_t screen[13];
  if (!in.Read(screen, sizeof screen)) return -1;
  // The low three bits give the size of the global colour table: 0 means 2 colours, 6 bytes, and 7
  // means 256 colours, 768 bytes. It must be stepped over to reach the first block.
  if (screen[10] & 0x80 && !in.Skip(3 * (std::streamoff(2) << (screen[10] & 7)))) return -1;
  int transparent = -1;
  for (;;) {
    const int introducer = in.Byte();
    if (introducer == kImageSeparator) return transparent;
    if (introducer != kExtensionIntroducer) return -1;  // the trailer, the end, or damage
    const int label = in.Byte();
    if (label == kGraphicControlLabel) {
      uint8_t block[5];  // size, flags, delay (2), index
      if (!in.Read(block, sizeof block) || block[0] != 4) return -1;
      // The last control block before the image decides: one without the flag cancels an index
      // named earlier.
      transparent = block[1] & 1 ? block[4] : -1;
    } else if (label < 0) {
      return -1;
    }
    // After a control block only its terminator is left to read here; for other extensions this
    // passes all their data.
    if (!SkipSubBlocks(in)) return -1;
  }
}

void ReadPluginFileExtras(const std::string& fileName, TPictureKind kind, const BITMAPINFOHEADER* header,
                          const uint8_t* bits, TPictureExtras& extras) {
  switch (kind) {
    case TPictureKind::Gif:
      // An opacity plane already in extras is kept, and the file is then not opened. Otherwise an
      // index of -1 gives an empty plane.
      if (extras.Alpha.empty()) extras.Alpha = IndexAlpha(header, bits, GifTransparentIndex(fileName));
      break;
    case TPictureKind::WebP: ReadWebpChunks(fileName, extras); break;
    case TPictureKind::Tiff: ReadTiffDirectory(fileName, extras); break;
    default: break;
  }
}
