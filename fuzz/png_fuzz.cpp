// PNGLoadFromStream on arbitrary bytes: a clean error or a picture whose blocks hold what its
// header says, never a crash.
#include <exception>
#include <vector>

#include "formats/png_file.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  bool cancel = false;
  try {
    PNGLoadFromStream(stream, header, bits, cancel);
  } catch (const std::exception&) {
  }
  TouchAndFree(header, bits);
  return 0;
}
