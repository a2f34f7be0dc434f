#include "formats/rec_picture_clipboard.h"

#include <cstring>
#include <string>

#include "formats/bmp_decode.h"
#include "formats/bmp_file.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

[[noreturn]] void Refuse(int code) {
  throw EUserError(std::string("RecPictureLoadFromClipboardFormat: ") + BmpResultText(code));
}

}  // namespace

void RecPictureLoadFromClipboardFormat(TrecPicture& rec, unsigned wFormat, const void* hMem, bool bSection) {
  if ((wFormat != CF_DIB && wFormat != CF_BITMAP) || !hMem)
    throw EUserError("RecPictureLoadFromClipboardFormat: Invalid Param");
  const size_t size = GlobalSizeV(hMem);
  if (size < sizeof(BITMAPINFOHEADER)) Refuse(kBmpHeaderIncomplete);

  TrecPicture decoded;
  TPictureGuard guard(decoded);
  if (int code = BmpDecodePackedDib(static_cast<const uint8_t*>(hMem), size, decoded.pBIHeader, decoded.pBits))
    Refuse(code);
  if (!bSection) {
    RecPictureFree(rec);
    rec = decoded;
    guard.Release();
    return;
  }
  // The section has pixel memory of its own, so the decoded blocks are copied into it and the
  // guard frees them afterwards.
  const BITMAPINFOHEADER& h = *decoded.pBIHeader;
  RecPictureCreate(rec, {0, 0}, h.biWidth, h.biHeight, h.biBitCount, true);
  std::memcpy(rec.pBIHeader, decoded.pBIHeader, GlobalSizeV(decoded.pBIHeader));
  std::memcpy(rec.pBits, decoded.pBits, BmpImageSize(h));
}

void RecPictureSaveToClipboardFormat(const TrecPicture& rec, unsigned& wFormat, void*& hMem) {
  wFormat = CF_DIB;
  const BITMAPINFOHEADER& h = *rec.pBIHeader;
  const size_t headerBytes = sizeof(BITMAPINFOHEADER) + BmpOutputTableBytes(h, false);
  const size_t stride = RecPictureStride(rec);
  auto* block = static_cast<uint8_t*>(GlobalAllocV(GMEM_DDESHARE, headerBytes + BmpImageSize(h)));
  std::memcpy(block, rec.pBIHeader, headerBytes);
  // A palette's fourth bytes may carry its entries' opacity; a DIB's table has them 0.
  if (h.biBitCount <= 8)
    for (size_t k = 0; k < BmpOutputTableBytes(h, false) / 4; ++k) block[sizeof(BITMAPINFOHEADER) + 4 * k + 3] = 0;
  for (int y = 0; y < h.biHeight; ++y)
    BmpCopyRowClean(block + headerBytes + y * stride, rec.pBits + y * stride, h.biWidth, h.biBitCount, stride);
  hMem = block;
}
