// ReadBmpFile on arbitrary bytes (through a file in the target's scratch folder).
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "fuzz_util.h"
#include "formats/bmp_file.h"
#include "scratch_folder.h"

// Writes each input over the same scratch file, decodes it from there, then reads the resulting
// blocks in full and frees them. Standard exceptions count as refusals, and a null header skips
// the reading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFolder folder("bmp");
  static const std::string path = folder.Path() + "/input.bmp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  try {
    ReadBmpFile(path, header, bits);
  } catch (const std::exception&) {
  }
  TouchAndFree(header, bits);
  return 0;
}
