/*
 * Draws pictures to a device context row by row and blends a colour into pictures in place.
 * Drawing clips the source to the picture, builds one index map per axis, converts each needed
 * source row to 24-bit pixels and hands it to the device context. Palette colours are resolved
 * once per call, before the rows are drawn. Filling works directly on the stored bytes, walking
 * the picture and its optional coverage in step over the area they share.
 */
#include "picture/rec_picture_draw.h"

#include <algorithm>
#include <vector>

#include "platform/user_error.h"

namespace {

// Integer DDA: table[i] = floor(i · src / dst) for 0 <= i < dst.
std::vector<int> MakeMap(int dst, int src) {
  std::vector<int> table(dst);
  // The accumulator stays at dst - 1 - (i · src mod dst) after each step, which makes source the
  // exact floor without a division. For dst = 5 and src = 3 the table is 0, 0, 1, 1, 2. When
  // shrinking, one step can pass several source pixels, hence the inner loop.
  int64_t accumulator = dst - 1;
  int source = 0;
  for (int i = 1; i < dst; ++i) {
    accumulator -= src;
    while (accumulator < 0) {
      accumulator += dst;
      ++source;
    }
    table[i] = source;
  }
  return table;
}

// The colours a palette shows. Entries whose fourth bytes carry their opacity (a palette with
// some fourth byte not 0) show blended over the colour of the first invisible entry, the
// transparent colour (white when there is none), as the picture looks over that background.
std::vector<RGBQUAD> ShownTable(const BITMAPINFOHEADER& h) {
  const size_t entries = std::min<size_t>(h.biClrUsed ? h.biClrUsed : size_t(1) << h.biBitCount, 256);
  const RGBQUAD* table = BmpColorTable(&h);
  // With 256 entries, every 8-bit index has a colour, and indices past the used entries show
  // black.
  std::vector<RGBQUAD> shown(256, RGBQUAD{0, 0, 0, 0});
  std::copy(table, table + entries, shown.begin());
  const auto end = shown.begin() + ptrdiff_t(entries);
  if (std::all_of(shown.begin(), end, [](const RGBQUAD& q) { return q.rgbReserved == 0; })) return shown;
  const auto invisible = std::find_if(shown.begin(), end, [](const RGBQUAD& q) { return q.rgbReserved == 0; });
  // The background is held by value because the loop below overwrites the entry it came from.
  const RGBQUAD under = invisible != end ? *invisible : RGBQUAD{255, 255, 255, 0};
  // Adding 127 rounds to nearest: 200 over 100 at opacity 128 gives (25600 + 12700 + 127) / 255 =
  // 150. Opacity 255 returns the entry itself and 0 the background.
  auto blend = [](int over, int back, int a) { return uint8_t((over * a + back * (255 - a) + 127) / 255); };
  for (auto q = shown.begin(); q != end; ++q) {
    const int a = q->rgbReserved;
    *q = {blend(q->rgbBlue, under.rgbBlue, a), blend(q->rgbGreen, under.rgbGreen, a), blend(q->rgbRed, under.rgbRed, a), 0};
  }
  return shown;
}

// Fills `count` blue-green-red pixels from source row y at the mapped columns, palette pixels in
// the colours of `table`.
void FillRow(const BITMAPINFOHEADER& h, const uint8_t* bits, const RGBQUAD* table, int y, const int* columns, int xSrc,
             int count, uint8_t* out) {
  const uint8_t* row = bits + static_cast<size_t>(h.biHeight - y - 1) * BmpRowStride(h.biWidth, h.biBitCount);
  for (int j = 0; j < count; ++j, out += 3) {
    const int x = xSrc + columns[j];
    if (h.biBitCount == 24) {
      std::copy(row + 3 * size_t(x), row + 3 * size_t(x) + 3, out);
      continue;
    }
    // Two 4-bit pixels share a byte, the even column in the high half: 0x5A holds index 5, then
    // 10.
    const unsigned index = h.biBitCount == 8 ? row[x] : (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    out[0] = table[index].rgbBlue;
    out[1] = table[index].rgbGreen;
    out[2] = table[index].rgbRed;
  }
}

// Clips the span [start, start + length) to [0, limit), moving start and shrinking length.
void ClipSpan(int64_t& start, int64_t& length, int64_t limit) {
  // Start -3 and length 10 with limit 5 become 0 and 5. A span wholly outside ends with a length
  // of 0 or less, which the caller must check.
  if (start < 0) {
    length += start;
    start = 0;
  }
  if (start + length > limit) length = limit - start;
}

}  // namespace

void RecPictureStretchBlt(const TrecPicture& rec, TDeviceContext& dc, int xDst, int yDst, int wDst, int hDst,
                          int xSrc, int ySrc, int wSrc, int hSrc, uint32_t dwRop, const TRect* pClip) {
  const BITMAPINFOHEADER& h = *rec.pBIHeader;
  int64_t sx = int64_t(xSrc) - rec.ptOrigin.X, sy = int64_t(ySrc) - rec.ptOrigin.Y, sw = wSrc, sh = hSrc;
  ClipSpan(sx, sw, h.biWidth);
  ClipSpan(sy, sh, h.biHeight);
  if (h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
    throw EUserError("RecPictureStretchBlt: biBitCount not in [4, 8, 24]");
  if (sw <= 0 || sh <= 0 || wDst <= 0 || hDst <= 0) return;

  // These are inclusive offsets within the destination rectangle, so the exclusive right and
  // bottom of pClip lose 1.
  int64_t x0 = 0, x1 = wDst - 1, y0 = 0, y1 = hDst - 1;
  if (pClip) {
    x0 = std::max<int64_t>(x0, int64_t(pClip->Left) - xDst);
    x1 = std::min<int64_t>(x1, int64_t(pClip->Right) - 1 - xDst);
    y0 = std::max<int64_t>(y0, int64_t(pClip->Top) - yDst);
    y1 = std::min<int64_t>(y1, int64_t(pClip->Bottom) - 1 - yDst);
  }
  if (x0 > x1 || y0 > y1) return;

  // The maps cover the whole destination, not just the part inside pClip, so clipping never
  // changes the scale or which source pixel a column shows.
  const std::vector<int> columns = MakeMap(wDst, static_cast<int>(sw));
  const std::vector<int> rows = MakeMap(hDst, static_cast<int>(sh));
  const int count = static_cast<int>(x1 - x0 + 1);
  std::vector<uint8_t> buffer(size_t(count) * 3);
  const std::vector<RGBQUAD> table = h.biBitCount <= 8 ? ShownTable(h) : std::vector<RGBQUAD>();
  // No source row is -1, so the first pass always fills the buffer. Enlarging repeats source rows,
  // and a repeated row is sent again without being converted again: 2 rows drawn 6 high are
  // converted twice.
  int64_t drawnRow = -1;
  for (int64_t i = y0; i <= y1; ++i) {
    const int64_t sourceRow = sy + rows[i];
    if (sourceRow != drawnRow) {
      FillRow(h, rec.pBits, table.data(), static_cast<int>(sourceRow), columns.data() + x0, static_cast<int>(sx),
              count, buffer.data());
      drawnRow = sourceRow;
    }
    dc.TransferRow(static_cast<int>(xDst + x0), static_cast<int>(yDst + i), buffer.data(), count, dwRop);
  }
}

void RecPictureFillColor(TrecPicture& rec, const TrecPicture* coverage, int iOpacity, TColorRef colour) {
  // An empty record reports depth 0 and is refused here, before its null header could be read.
  const int depth = RecPictureBitCount(rec);
  if (depth != 8 && depth != 24) throw EUserError("RecPictureFillColor: biBitCount not in [8, 24]");
  if (coverage && RecPictureBitCount(*coverage) != 8)
    throw EUserError("RecPictureFillColor: coverage biBitCount <> 8");
  if (iOpacity < 0 || iOpacity > 255) throw EUserError("RecPictureFillColor: iOpacity not in [0, 255]");
  const int n = depth / 8;
  // The bytes are in the stored order of blue, green, red. An 8-bit picture uses only the first.
  const uint8_t bytes[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  const TRect region = coverage ? RecPictureIntersect(rec, *coverage) : RecPictureGetRect(rec);
  if (region.Right < region.Left || region.Bottom < region.Top) return;

  size_t stride = 0, coverageStride = 0;
  uint8_t *top = nullptr, *coverageTop = nullptr;
  // The corner lies inside both pictures, so the wrapping changes nothing and the call serves to
  // get the address and stride together.
  RecPictureWrapAddress(rec, {region.Left, region.Top}, stride, top);
  if (coverage) RecPictureWrapAddress(*coverage, {region.Left, region.Top}, coverageStride, coverageTop);
  for (int64_t dy = 0; dy <= int64_t(region.Bottom) - region.Top; ++dy) {
    // Rows are stored bottom-up, so going down the picture means going back in memory.
    uint8_t* p = top - static_cast<ptrdiff_t>(dy * stride);
    const uint8_t* c = coverage ? coverageTop - static_cast<ptrdiff_t>(dy * coverageStride) : nullptr;
    for (int64_t x = 0; x <= int64_t(region.Right) - region.Left; ++x, p += n) {
      // Adding 255 before the shift keeps full coverage exact: opacity 128 with coverage 255 gives
      // 32895 >> 8 = 128, and 255 with 255 stays 255. A product of 0 gives 0, and the pixel is
      // skipped.
      const int a = c ? (iOpacity * c[x] + 255) >> 8 : iOpacity;
      if (a == 0) continue;
      for (int k = 0; k < n; ++k)
        p[k] = a == 255 ? bytes[k] : static_cast<uint8_t>((bytes[k] * a + p[k] * (255 - a) + 255) >> 8);
    }
  }
}
