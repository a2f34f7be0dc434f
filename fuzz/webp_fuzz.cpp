// WebPLoadFromStream on arbitrary bytes: a clean error or a picture whose blocks hold what its
// header says, never a crash.
#include <exception>
#include <vector>

#include "formats/webp_file.h"
#include "fuzz_util.h"
#include "picture/picture_limit.h"

// A few bytes of a lossless stream name a flat picture of hundreds of megapixels that decodes
// correctly but slowly under the sanitizers; a lower picture-size limit keeps the runs short.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetMaxPicturePixels(uint64_t(1) << 24);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  try {
    WebPLoadFromStream(stream, header, bits);
  } catch (const std::exception&) {
  }
  TouchAndFree(header, bits);
  return 0;
}
