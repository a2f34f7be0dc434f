/*
 * Works out the folders for settings, data and plug-ins from the environment, the user database
 * and the running program's own path. Values from the environment count only when absolute;
 * otherwise a default takes over. An empty string means that no folder was found, and callers must
 * test for it before appending a name.
 */
#include "platform/program_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // Used when the system names no size. pw_dir points into this buffer, so the result is copied
  // out before the buffer goes.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// An XDG folder variable: its value when absolute, else the default below the home folder.
std::string XdgFolder(const char* variable, const char* belowHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return WithoutTrailingSlashes(value);
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return WithoutTrailingSlashes(home) + "/" + belowHome;
}

}  // namespace

std::string ConfigHomeFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::vector<std::string> ConfigSystemFolders() {
  std::vector<std::string> folders;
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  std::string list = value ? value : "";
  size_t start = 0;
  // "/a/::b:/c" yields /a and /c: the empty and the relative entry are dropped. A last entry
  // without a colon ends at list.size(), which puts start past the end and stops the loop.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/') folders.push_back(WithoutTrailingSlashes(entry));
    start = end + 1;
  }
  if (folders.empty()) folders.push_back("/etc/xdg");
  return folders;
}

std::string LocalAppDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string ProgramFolder() {
  std::error_code error;
  // The error_code form reports failure through error instead of throwing, and the caller gets an
  // empty string.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return WithoutTrailingSlashes(program.parent_path().string());
}

std::string CommSetIniPath() {
  std::string data = LocalAppDataFolder();
  // The program's own folder serves only when no data folder can be determined.
  if (!data.empty()) return data + "/Quillo/CommSet.ini";
  std::string program = ProgramFolder();
  return program.empty() ? std::string() : program + "/CommSet.ini";
}

// An installed program lives in <prefix>/bin and its plug-ins in <prefix>/lib/pikra/spi, whatever
// prefix it was installed to; elsewhere (the build tree) the configured plug-in folder.
std::string SystemFolder() {
  const std::filesystem::path program = ProgramFolder();
  // A program in /opt/x/bin gets /opt/x/lib/pikra/spi.
  if (program.filename() == "bin") return (program.parent_path() / "lib/pikra/spi").string();
  return WithoutTrailingSlashes(PIKRA_PLUGIN_INSTALL_DIR);
}

std::string WindowsFolder() { return "/usr/lib/pikra/spi"; }
