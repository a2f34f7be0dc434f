// The plug-in answer path on arbitrary bytes: the file goes through the host to the shipped GIF,
// TIFF, WebP and AVIF plug-ins (built beside this program; the name's extension follows the bytes'
// signature, else the first byte) and the host's checks of their answers. A clean refusal or a
// picture whose blocks hold what its header says, never a crash.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/spi_host.h"
#include "formats/spi_registry.h"
#include "fuzz_util.h"
#include "scratch_folder.h"

namespace {

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

const TSpiRegistry& ShippedPlugins() {
  static const TSpiRegistry registry = [] {
    TSpiRegistry r;
    ScanSpiFolder(r, ProgramFolder());
    return r;
  }();
  return registry;
}

const char* ExtensionFor(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".gif", ".tif", ".webp", ".avif"};
  auto starts = [&](const char* magic, size_t n) { return size >= n && std::equal(magic, magic + n, data); };
  if (starts("GIF8", 4)) return ".gif";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return ".tif";
  if (starts("RIFF", 4)) return ".webp";
  if (size >= 8 && std::equal(data + 4, data + 8, "ftyp")) return ".avif";
  return kExtensions[size ? data[0] % 4 : 0];
}

}  // namespace

// The host loads and unloads a plug-in for each picture; the fuzzer's coverage counters in it must
// stay where they were first mapped, so every plug-in is loaded once for good before the first run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
    if (entry.path().extension() == ".spi") dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NODELETE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFolder folder("plugins");
  const std::string file = folder.Path() + "/input" + ExtensionFor(data, size);
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  LoadPictureWithPlugins(ShippedPlugins(), file, header, bits, {});
  TouchAndFree(header, bits);
  std::remove(file.c_str());
  return 0;
}
