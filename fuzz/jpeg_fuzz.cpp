// JpegLoadFromStream on arbitrary bytes, at the scale the input's length picks.
#include <exception>
#include <vector>

#include "formats/jpeg_file.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  bool cancel = false;
  try {
    JpegLoadFromStream(stream, header, bits, static_cast<int>(size & 3), 0, {}, cancel);
  } catch (const std::exception&) {
  }
  TouchAndFree(header, bits);
  return 0;
}
