#include "picture/colour_count.h"

#include <array>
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
  if (!header || header->biBitCount != 24) throw EUserError(kUsedColorBitCountText);
  const int width = header->biWidth, height = header->biHeight;
  const size_t stride = BmpRowStride(width, 24);
  bool transparent = false;
  // Colours already in the list, remembered in a small direct-mapped table so that most pixels
  // (a run of equal pixels, the few colours of a flat area) need no search; the list only grows,
  // so a remembered colour stays in it. An entry that is no 24-bit colour stands for "empty".
  constexpr uint32_t kEmpty = 0xFFFFFFFF;
  std::array<uint32_t, 4096> known;
  known.fill(kEmpty);
  for (int row = 0; row < height; ++row) {
    const uint8_t* pixel = bits + size_t(row) * stride;
    const uint8_t* mask = pMask ? pMask - ptrdiff_t(height - 1 - row) * iMaskStride : nullptr;
    for (int x = 0; x < width; ++x, pixel += 3) {
      if (mask && mask[x]) {
        transparent = true;
        continue;
      }
      uint32_t colour = uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
      uint32_t& slot = known[(colour * 0x9E3779B1u) >> 20];
      if (slot == colour) continue;
      slot = colour;
      int index;
      if (FindSorted(*list, colour, index)) continue;
      list->Insert(index, colour);
      if (list->Count() >= kUsedColorLimit) return kUsedColorLimit;
    }
  }
  return list->Count() + (transparent ? 1 : 0);
}
