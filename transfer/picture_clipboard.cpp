/*
 * Converts between QImage, clipboard data and packed DIBs held in global blocks. A paste prefers
 * BMP bytes and strips their file header; without usable ones it re-encodes the offered image as
 * 24-bit. A copy runs the other way: it rebuilds the file header in front of the block, then
 * decodes that same file to offer a plain image as well.
 */
#include "transfer/picture_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

#include "platform/bitmap_types.h"
#include "platform/global_memory.h"

namespace {

const QString kBmpMime = QStringLiteral("image/bmp");

// A BMP file of a packed DIB: the 14-byte file header in front, the pixel offset counted from the
// header's size and its colour table or masks.
QByteArray BmpFileOfPackedDib(const void* block) {
  // A block shorter than the info header gives an empty array, which ImageFromPackedDib turns into
  // a null image.
  size_t size = GlobalSizeV(block);
  if (size < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, block, sizeof h);
  // With biClrUsed 0, depths up to 8 bits imply a full table: 8 bits mean 256 entries or 1024
  // bytes, so pixels start at 14 + 40 + 1024 = 1078.
  size_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (size_t(1) << h.biBitCount) : 0);
  size_t table = colours * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
  BITMAPFILEHEADER f{0x4D42, static_cast<uint32_t>(14 + size), 0, 0,
                     static_cast<uint32_t>(14 + sizeof(BITMAPINFOHEADER) + table)};
  QByteArray file(reinterpret_cast<const char*>(&f), sizeof f);
  file.append(static_cast<const char*>(block), static_cast<qsizetype>(size));
  return file;
}

void* BlockOf(const QByteArray& bytes) {
  void* block = GlobalAllocV(GMEM_DDESHARE, static_cast<size_t>(bytes.size()));
  std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
  return block;
}

}  // namespace

bool MimeDataHasPicture(const QMimeData* data) {
  return data && (data->hasFormat(kBmpMime) || data->hasImage());
}

bool ClipboardHasPicture() { return MimeDataHasPicture(QGuiApplication::clipboard()->mimeData()); }

void* PackedDibFromImage(const QImage& source) {
  if (source.isNull()) return nullptr;
  // BGR888 matches the byte order of 24-bit DIB pixels, so whole rows can be copied.
  QImage image = source.convertToFormat(QImage::Format_BGR888);
  int w = image.width(), h = image.height();
  // Rounds up to 4 bytes: width 5 needs 15 and gets 16, the zeroed block supplying the padding.
  size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  size_t bits = stride * static_cast<size_t>(h);
  void* block = GlobalAllocV(GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + bits);
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, static_cast<uint32_t>(bits), 0, 0, 0, 0};
  std::memcpy(block, &header, sizeof header);
  auto* rows = static_cast<uint8_t*>(block) + sizeof header;
  // The header's positive height means bottom-up, so image row 0 lands in the last row.
  for (int y = 0; y < h; ++y)
    std::memcpy(rows + static_cast<size_t>(h - 1 - y) * stride, image.constScanLine(y), static_cast<size_t>(w) * 3);
  return block;
}

QImage ImageFromPackedDib(const void* block) {
  QByteArray file = BmpFileOfPackedDib(block);
  QImage image;
  if (!file.isEmpty()) image.loadFromData(file, "BMP");
  return image;
}

void* PackedDibFromMimeData(const QMimeData* data) {
  if (!data) return nullptr;
  if (data->hasFormat(kBmpMime)) {
    QByteArray file = data->data(kBmpMime);
    // Data without the signature or any byte past both headers falls through to the image.
    if (file.size() > static_cast<qsizetype>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) &&
        file.startsWith("BM"))
      return BlockOf(file.mid(sizeof(BITMAPFILEHEADER)));
  }
  if (data->hasImage()) return PackedDibFromImage(qvariant_cast<QImage>(data->imageData()));
  return nullptr;
}

void* ClipboardPackedDib() { return PackedDibFromMimeData(QGuiApplication::clipboard()->mimeData()); }

void PutPackedDibOnClipboard(const void* block) {
  auto* data = new QMimeData;
  data->setData(kBmpMime, BmpFileOfPackedDib(block));
  QImage image = ImageFromPackedDib(block);
  if (!image.isNull()) data->setImageData(image);
  // The clipboard takes ownership of the data object.
  QGuiApplication::clipboard()->setMimeData(data);
}
