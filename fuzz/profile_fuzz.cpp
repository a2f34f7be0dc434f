// The embedded-profile parser on arbitrary bytes: a refusal or a transform, never a crash.
#include <span>

#include "formats/colour_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProbeIccProfile(std::span<const uint8_t>(data, size));
  return 0;
}
