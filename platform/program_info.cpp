/*
 * Takes the build number from the embedded version text and gives it out only for the running
 * executable.
 */
#include "platform/program_info.h"

#include <charconv>
#include <filesystem>
#include <system_error>

std::string ProgramVersion() { return PIKRA_VERSION_STRING; }

int ParseBuildNumber(std::string_view version) {
  for (int dots = 0; dots < 3; ++dots) {
    size_t dot = version.find('.');
    if (dot == std::string_view::npos) return -1;
    version.remove_prefix(dot + 1);
  }
  if (version.empty() || version.front() < '0' || version.front() > '9') return -1;
  int value = 0;
  auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), value);
  if (error != std::errc() || end != version.data() + version.size()) return -1;
  return value;
}

int GetFileBuildNumber(const std::string& fileName) {
  std::error_code error;
  if (!fileName.empty() && !std::filesystem::equivalent(fileName, "/proc/self/exe", error))
    return -1;
  return ParseBuildNumber(ProgramVersion());
}
