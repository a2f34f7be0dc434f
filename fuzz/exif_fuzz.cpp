// The EXIF and TIFF tag reader on arbitrary bytes: whatever it finds lies inside the input.
#include <cstdlib>
#include <span>

#include "formats/tiff_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TTiffTags tags = ReadTiffTags(std::span<const uint8_t>(data, size));
  if (tags.Orientation < 0 || tags.Orientation > 8) std::abort();
  if (!tags.IccProfile.empty() && (tags.IccProfile.data() < data || tags.IccProfile.data() + tags.IccProfile.size() > data + size))
    std::abort();
  return 0;
}
