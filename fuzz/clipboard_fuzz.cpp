// RecPictureLoadFromClipboardFormat on an arbitrary packed-DIB block.
#include <cstring>
#include <exception>

#include "fuzz_util.h"
#include "formats/rec_picture_clipboard.h"

// Requests a block of exactly the input's size, so the loader gets no spare bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  void* block = GlobalAllocV(GMEM_FIXED, size);
  if (size) std::memcpy(block, data, size);
  TrecPicture rec;
  try {
    // The length's lowest bit sets the last argument, so inputs reach both values.
    RecPictureLoadFromClipboardFormat(rec, CF_DIB, block, size & 1);
  } catch (const std::exception&) {
  }
  Touch(rec.pBIHeader, rec.pBits);
  RecPictureFree(rec);
  GlobalFreeV(block);
  return 0;
}
