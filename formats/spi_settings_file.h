// The plug-in settings file ("CommSet.ini"): a plain INI file of "[section]" lines followed by
// "key=value" lines, shared with other programs. Section and key names are compared without
// regard to ASCII case; blanks around names and values are ignored.
#pragma once
#include <string>

// The value, or "" when the file, the section or the key is missing.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key);

// Sets the value, keeping every other line of the file, creating the file and its folder when
// missing; the file is replaced atomically. false when anything fails (the file is then unchanged).
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);
