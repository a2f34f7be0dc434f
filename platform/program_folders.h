// The folders the program works with, named the Linux way: the user's configuration and data
// folders of the XDG base-directory rules, the folder of the running executable, and the two fixed
// plug-in folders. Folders are returned without a trailing "/"; an empty result means the folder
// cannot be named (no home folder, /proc not mounted).
#pragma once
#include <string>
#include <vector>

// $XDG_CONFIG_HOME, else ~/.config (a relative setting is ignored, as the XDG rules say).
std::string ConfigHomeFolder();
// $XDG_CONFIG_DIRS (colon-separated, absolute entries only), else /etc/xdg.
std::vector<std::string> ConfigSystemFolders();
// The local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string LocalAppDataFolder();
// Folder of the running executable (from /proc/self/exe).
std::string ProgramFolder();
// The plug-in settings file: "Quillo/CommSet.ini" in the local application-data folder, or
// "CommSet.ini" in the program's folder when that folder cannot be named.
std::string CommSetIniPath();
// The installed plug-in folder (the role of the platform's system folder): <prefix>/lib/pikra/spi beside
// the <prefix>/bin the program runs from, else the folder configured in the build.
std::string SystemFolder();
// The distribution-wide plug-in folder /usr/lib/pikra/spi (the role of the Windows folder).
std::string WindowsFolder();
