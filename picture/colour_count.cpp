#include "picture/colour_count.h"

#include <memory>

#include "picture/rec_picture.h"
#include "platform/user_error.h"

int BmpGetUsedColorNum(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask,
                       ptrdiff_t iMaskStride, TListPtrVex* list) {
  std::unique_ptr<TListPtrVex> own;
  if (list) {
    list->Clear();
  } else {
    own = std::make_unique<TListPtrVex>();
    list = own.get();
  }
  if (!header || header->biBitCount != 24) throw EUserError("BmpGetUsedColorNum: Ilegal BitCount");
  const int width = header->biWidth, height = header->biHeight;
  const size_t stride = BmpRowStride(width, 24);
  bool transparent = false;
  // A run of equal pixels needs one search: the list only grows, so a colour once found stays.
  bool havePrevious = false;
  TListItem previous = 0;
  for (int row = 0; row < height; ++row) {
    const uint8_t* pixel = bits + size_t(row) * stride;
    const uint8_t* mask = pMask ? pMask - ptrdiff_t(height - 1 - row) * iMaskStride : nullptr;
    for (int x = 0; x < width; ++x, pixel += 3) {
      if (mask && mask[x]) {
        transparent = true;
        continue;
      }
      TListItem colour = TListItem(pixel[0]) << 16 | TListItem(pixel[1]) << 8 | pixel[2];
      if (havePrevious && colour == previous) continue;
      previous = colour;
      havePrevious = true;
      int index;
      if (FindSorted(*list, colour, index)) continue;
      list->Insert(index, colour);
      if (list->Count() >= kUsedColorLimit) return kUsedColorLimit;
    }
  }
  return list->Count() + (transparent ? 1 : 0);
}
