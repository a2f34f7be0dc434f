/*
 * Turns a picture by walking the upright target pixel by pixel and fetching each pixel from where
 * the orientation table says it is stored. One template does the copying for both 24-bit pictures
 * and byte planes; the callers differ only in pixel size, row stride and who owns the memory.
 */
#include "picture/orientation.h"

#include <cstring>
#include <utility>

#include "platform/global_memory.h"

namespace {

// For each orientation: where the upright pixel (x, y) is stored. With Swap the stored column is
// y and the stored row x; then FlipX mirrors the stored column and FlipY the stored row.
struct TOrientation {
  bool Swap, FlipX, FlipY;
};
// Indexed directly by orientation; entry 0 only fills the unused place.
constexpr TOrientation kOrientations[9] = {
    {false, false, false}, {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
    {true, false, false},  {true, false, true},   {true, true, true},   {true, true, false}};

// A picture of rows, top row first or last as the caller says through the row addresses.
struct TPlaneView {
  uint8_t* Base;
  size_t Stride;
  int Width, Height;
  bool BottomUp;
  uint8_t* Row(int y) const { return Base + static_cast<size_t>(BottomUp ? Height - 1 - y : y) * Stride; }
};

template <size_t kBytes>
void Orient(const TPlaneView& from, const TPlaneView& to, const TOrientation& o) {
  for (int y = 0; y < to.Height; ++y) {
    uint8_t* target = to.Row(y);
    for (int x = 0; x < to.Width; ++x) {
      // The flips come after the swap and use the source's size. With orientation 6 and a 4 × 3
      // source, upright (0, 0) gives sx 0, sy 0, then FlipY makes sy 2: the stored bottom left
      // pixel.
      int sx = o.Swap ? y : x, sy = o.Swap ? x : y;
      if (o.FlipX) sx = from.Width - 1 - sx;
      if (o.FlipY) sy = from.Height - 1 - sy;
      std::memcpy(target + x * kBytes, from.Row(sy) + static_cast<size_t>(sx) * kBytes, kBytes);
    }
  }
}

}  // namespace

bool OrientationTurns(int orientation) { return orientation >= 2 && orientation <= 8; }

void OrientPicture24(BITMAPINFOHEADER*& header, uint8_t*& bits, int orientation) {
  if (!header || !bits || header->biBitCount != 24 || !OrientationTurns(orientation)) return;
  const TOrientation& o = kOrientations[orientation];
  const int width = header->biWidth, height = header->biHeight;
  TGlobalBlock newHeader(BmpHeaderSizeForDepth(24), GPTR);
  auto* h = newHeader.as<BITMAPINFOHEADER>();
  std::memcpy(h, header, sizeof(BITMAPINFOHEADER));
  if (o.Swap) {
    std::swap(h->biWidth, h->biHeight);
    std::swap(h->biXPelsPerMeter, h->biYPelsPerMeter);
  }
  // Must follow the swap, since padding depends on the width: 5 × 2 takes 2 rows of 16 bytes, 2 ×
  // 5 takes 5 rows of 8.
  h->biSizeImage = static_cast<uint32_t>(BmpImageSize(*h));
  TGlobalBlock newBits(h->biSizeImage, GPTR);  // row padding 0
  const TPlaneView from{bits, BmpRowStride(width, 24), width, height, true};
  const TPlaneView to{newBits.as<uint8_t>(), BmpRowStride(h->biWidth, 24), h->biWidth, h->biHeight, true};
  Orient<3>(from, to, o);
  // The copy reads the old pixels through from, so the old blocks are freed only after it.
  GlobalFreeV(header);
  GlobalFreeV(bits);
  header = static_cast<BITMAPINFOHEADER*>(newHeader.release());
  bits = static_cast<uint8_t*>(newBits.release());
}

std::vector<uint8_t> OrientPlane(const std::vector<uint8_t>& plane, int& width, int& height, int orientation) {
  if (!OrientationTurns(orientation)) return plane;
  const TOrientation& o = kOrientations[orientation];
  std::vector<uint8_t> turned(plane.size());
  // Built before the swap below, because it must keep the stored width and height; the const_cast
  // is only read through.
  const TPlaneView from{const_cast<uint8_t*>(plane.data()), static_cast<size_t>(width), width, height, true};
  if (o.Swap) std::swap(width, height);
  const TPlaneView to{turned.data(), static_cast<size_t>(width), width, height, true};
  Orient<1>(from, to, o);
  return turned;
}
