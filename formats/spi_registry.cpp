#include "formats/spi_registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "formats/spi_file_mask.h"
#include "formats/spi_module.h"

namespace fs = std::filesystem;

namespace {

// Text number infono of the plug-in; empty unless the call reports text. The buffer keeps a
// terminator beyond the size the plug-in is told, so an unterminated answer is still bounded.
std::string PluginText(const TSpiModule& module, int infono) {
  char buffer[SPI_INFO_BUFFER_SIZE + 1] = {};
  if (module.GetPluginInfo(infono, buffer, SPI_INFO_BUFFER_SIZE) <= 0) return {};
  return std::string(buffer, strnlen(buffer, SPI_INFO_BUFFER_SIZE));
}

void RegisterPlugin(TSpiRegistry& registry, const std::string& path) {
  TSpiModule module(path);
  if (!module.GetPluginInfo) return;
  std::string label = PluginText(module, SPI_INFO_TYPE_NAME);
  std::string patterns = PluginText(module, SPI_INFO_PATTERNS);
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = std::min(patterns.find(';', start), patterns.size());
    if (end > start) {
      std::string pattern = patterns.substr(start, end - start);
      label += "(" + pattern + ")";
      registry.push_back({pattern, label, path});
    }
    start = end + 1;
  }
}

// The plug-in files of folder in name order: regular, not hidden, matching "*.spi".
std::vector<std::string> PluginFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !MatchFileMask("*.spi", name)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    files.push_back(folder + name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void ScanSpiFolder(TSpiRegistry& registry, const std::string& folder) {
  if (folder.empty()) return;
  std::error_code error;
  std::string base = fs::absolute(folder, error).string();
  if (error) return;
  if (base.back() != '/') base += '/';
  for (const std::string& path : PluginFiles(base)) {
    try {
      RegisterPlugin(registry, path);
    } catch (...) {
      // A plug-in that cannot be registered is left out.
    }
  }
}

std::string WithoutTrailingSeparator(const std::string& folder) {
  if (folder.size() > 1 && folder.back() == '/') return folder.substr(0, folder.size() - 1);
  return folder;
}
