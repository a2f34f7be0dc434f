/*
 * Collects the folders in which plug-ins are sought and scans them into two separate registries,
 * each kept in a function-local static. The order of the scans matters, because
 * LoadPictureWithPlugins tries the entries in registry order, so a plug-in in the program folder
 * comes before one in the fixed folders.
 */
#include "formats/spi_registries.h"

#include <filesystem>
#include <system_error>

#include "formats/spi_settings_file.h"
#include "platform/settings_store.h"
#include "platform/program_folders.h"

namespace {

constexpr const char* kLibKey = "SOFTWARE\\QUILLO\\LIB";
constexpr const char* kSpiDirValue = "SpiDir";
constexpr const char* kSettingsSection = "SPI";
constexpr const char* kSettingsKey = "Folder";

void ScanFixedFolders(TSpiRegistry& registry, const TSpiSources& sources) {
  for (const std::string& folder : sources.FixedFolders) ScanSpiFolder(registry, folder);
}

// The folder named in the settings file, or taken over from "SpiDir" when the file is missing.
std::string PreviewPluginFolder(const TSpiSources& sources) {
  std::error_code error;
  if (std::filesystem::exists(sources.SettingsFile, error)) {
    // An existing file decides even without the key: the folder is then empty, "SpiDir" is not
    // consulted and the scan adds nothing.
    return WithoutTrailingSeparator(ReadIniValue(sources.SettingsFile, kSettingsSection, kSettingsKey));
  }
  std::string folder = WithoutTrailingSeparator(sources.SpiDir);
  // Once written, the file exists and later runs take the branch above. An empty "SpiDir" writes
  // nothing, so the takeover stays possible.
  if (!folder.empty()) WriteIniValue(sources.SettingsFile, kSettingsSection, kSettingsKey, folder);
  return folder;
}

}  // namespace

TSpiSources ProgramSpiSources() {
  TSpiSources sources;
  sources.ProgramFolder = ProgramFolder();
  GetRegistryVal(HKEY_CURRENT_USER, kLibKey, kSpiDirValue, sources.SpiDir);
  sources.SettingsFile = CommSetIniPath();
  sources.FixedFolders = {SystemFolder(), WindowsFolder()};
  return sources;
}

TSpiRegistry BuildMainSpiRegistry(const TSpiSources& sources) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, sources.ProgramFolder);
  ScanSpiFolder(registry, sources.SpiDir);
  ScanFixedFolders(registry, sources);
  return registry;
}

TPreviewSpiRegistry BuildPreviewSpiRegistry(const TSpiSources& sources) {
  TPreviewSpiRegistry preview;
  ScanSpiFolder(preview.Registry, sources.ProgramFolder);
  preview.PluginFolder = PreviewPluginFolder(sources);
  ScanSpiFolder(preview.Registry, preview.PluginFolder);
  ScanFixedFolders(preview.Registry, sources);
  return preview;
}

const TSpiRegistry& MainSpiRegistry() {
  // The static is initialised once, even with several threads calling; if building throws, the
  // next call tries again.
  static const TSpiRegistry registry = BuildMainSpiRegistry(ProgramSpiSources());
  return registry;
}

const TPreviewSpiRegistry& PreviewSpiRegistry() {
  static const TPreviewSpiRegistry registry = BuildPreviewSpiRegistry(ProgramSpiSources());
  return registry;
}
