// The settings file parser on arbitrary bytes: the bytes are the user's settings file; values are
// read from it, and one value written and read back must come back unchanged (the store escapes
// whatever would break its line layout), never a crash. The plug-in settings file is read the same
// way.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/spi_settings_file.h"
#include "platform/settings_store.h"
#include "scratch_folder.h"

namespace {

void Put(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFolder folder("settings");
  static const std::string home = [] {
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    std::filesystem::create_directories(folder.Path() + "/QUILLO");
    return folder.Path();
  }();
  const std::string store = home + "/QUILLO/registry.ini";
  Put(store, data, size);
  std::string value;
  for (const char* name : {"Btn", "DefSize", "Flags", "MaxPixels"})
    GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", name, value);
  GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra\\FileHist", "H1", value);

  // The first bytes, whatever they are, as a value: it must survive the file's layout.
  const std::string written(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Fuzz", written);
  GetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Fuzz", value);
  if (value != written) std::abort();

  const std::string ini = home + "/CommSet.ini";
  Put(ini, data, size);
  ReadIniValue(ini, "SPI", "Folder");
  if (WriteIniValue(ini, "SPI", "Folder", "/usr/lib/pikra/spi") && ReadIniValue(ini, "SPI", "Folder") != "/usr/lib/pikra/spi")
    std::abort();
  return 0;
}
