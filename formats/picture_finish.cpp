/*
 * Acts on what a reader reported beside the pixels, and moves opacity between a separate plane and
 * the fourth bytes of 32-bit pixels. FinishPicture works in a fixed order, profile, orientation,
 * opacity, and EnsureDepth24 brings the picture to 24 bits just before a step that needs it.
 * Header and bits belong to the caller and are updated through the references when the blocks are
 * replaced.
 */
#include "formats/picture_finish.h"

#include <algorithm>

#include "formats/colour_profile.h"
#include "picture/conversion.h"
#include "picture/orientation.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

void EnsureDepth24(BITMAPINFOHEADER*& header, uint8_t*& bits) {
  if (header->biBitCount == 24) return;
  TrecPicture stored{};
  stored.pBIHeader = header;
  stored.pBits = bits;
  TrecPicture full{};
  RecPictureConvertTo24(full, stored, false);
  // The old blocks go only after the conversion: if it raises, the caller's header and bits still
  // point at them.
  RecPictureFree(stored);
  header = full.pBIHeader;
  bits = full.pBits;
}

void ApplyProfile(BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras) {
  EnsureDepth24(header, bits);
  if (!ConvertToSrgb(extras.IccProfile, bits, BmpRowStride(header->biWidth, 24), header->biWidth, header->biHeight,
                     false))
    extras.Warn(TLoadWarning::ProfileIgnored);
}

}  // namespace

void FinishPicture(const TLoadOptions& options, BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras) {
  extras.StoredBits = header->biBitCount;
  if (options.ColourManagement && !extras.IccProfile.empty()) ApplyProfile(header, bits, extras);
  extras.IccProfile.clear();
  if (options.AutoOrient && OrientationTurns(extras.Orientation)) {
    EnsureDepth24(header, bits);
    int width = header->biWidth, height = header->biHeight;
    // The plane needs the size from before the turn, read above, since a quarter turn swaps width
    // and height.
    if (!extras.Alpha.empty()) extras.Alpha = OrientPlane(extras.Alpha, width, height, extras.Orientation);
    OrientPicture24(header, bits, extras.Orientation);
  }
  if (!extras.Alpha.empty() && !options.KeepAlpha) {
    extras.Alpha.clear();
    extras.Warn(TLoadWarning::AlphaDropped);
  }
}

std::vector<uint8_t> OpacityOf32Bits(const BITMAPINFOHEADER* h, const uint8_t* bits) {
  if (!h || h->biBitCount != 32 || h->biCompression != BI_RGB) return {};
  const size_t stride = BmpRowStride(h->biWidth, 32);
  std::vector<uint8_t> alpha(size_t(h->biWidth) * size_t(h->biHeight));
  // Either flag left standing drops the plane: bytes 255, 255 leave opaque true, 0, 0 leave unused
  // true, and 0, 255 clear both, so the plane is kept.
  bool opaque = true, unused = true;
  for (int y = 0; y < h->biHeight; ++y) {
    const uint8_t* p = bits + size_t(y) * stride + 3;
    uint8_t* a = alpha.data() + size_t(y) * size_t(h->biWidth);
    for (int x = 0; x < h->biWidth; ++x, p += 4) {
      a[x] = *p;
      opaque = opaque && *p == 255;
      unused = unused && *p == 0;
    }
  }
  // Fourth bytes that are all 0 are the reserved bytes of a picture without alpha.
  return opaque || unused ? std::vector<uint8_t>{} : alpha;
}

void MergeOpacity(BITMAPINFOHEADER*& header, uint8_t*& bits, const std::vector<uint8_t>& opacity) {
  EnsureDepth24(header, bits);
  const int w = header->biWidth, h = header->biHeight;
  // A plane of the wrong size is not merged, and the picture stays at 24 bits.
  if (opacity.size() != size_t(w) * size_t(h)) return;
  TrecPicture merged{};
  TPictureGuard guard(merged);
  RecPictureCreate(merged, {0, 0}, w, h, 32, false);
  // OpacityOf32Bits takes 32-bit pictures only as BI_RGB, so this lets it read the opacity back.
  merged.pBIHeader->biCompression = BI_RGB;
  const size_t from = BmpRowStride(w, 24), to = BmpRowStride(w, 32);
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = bits + size_t(y) * from;
    const uint8_t* a = opacity.data() + size_t(y) * size_t(w);
    uint8_t* q = merged.pBits + size_t(y) * to;
    for (int x = 0; x < w; ++x, p += 3, q += 4) q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = a[x];
  }
  // From here the merged blocks pass to the caller; an exception before this leaves the caller's
  // 24-bit blocks in place.
  guard.Release();
  GlobalFreeV(header);
  GlobalFreeV(bits);
  header = merged.pBIHeader;
  bits = merged.pBits;
}
