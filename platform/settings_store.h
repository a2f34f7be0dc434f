// The settings store: string values under keys such as "SOFTWARE\QUILLO\Pikra", kept in
// $XDG_CONFIG_HOME/QUILLO/registry.ini (default ~/.config) for HKEY_CURRENT_USER. Key and value
// names are compared without regard to ASCII case; values are strings of any length and content.
//
// File layout: one "[key]" line per key, followed by its "name=value" lines. Bytes that would break
// that layout are written as "%" and two upper-case hexadecimal digits: in every field "%" and the
// control characters (so newlines round-trip), in key names also "[" and "]", in value names also
// "=", "[", "]", ";" and "#". Reading is lenient: a "%" not followed by two hexadecimal digits is
// taken literally, and lines that fit no form are skipped.
//
// Every write reads the whole file, merges the one value in and writes the file anew through a
// temporary file and a rename, serialised between processes by flock on "registry.ini.lock"
// beside it, so that two running copies never lose each other's values and a crash never leaves a
// half-written file. Reads take no lock: the rename makes every state they can see complete.
//
// HKEY_LOCAL_MACHINE is the read-only system store: QUILLO/registry.ini in the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg) that holds one; writes to it are refused.
#pragma once
#include <string>

enum TRegistryRoot { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The value, or "" when the key, the value or the file is missing or unreadable. Never raises.
void GetRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName,
                    std::string& value);

// Stores the value, creating the key when needed. Raises ERegistryError
// "SetRegistryVal: RegCreateKeyEx failed" when the store cannot be opened for writing (its folder
// cannot be created, its lock not taken, a read-only root) and "SetRegistryVal: RegSetValueEx failed"
// when the existing file cannot be read or the new one not written (also when it would exceed the
// 64 MiB that reads accept); the file is then unchanged.
void SetRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName,
                    const std::string& value);

// Removes the value when present; raises as SetRegistryVal does when the store refuses the write.
void DeleteRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName);

// The file that holds the root's values ("" when it cannot be named).
std::string RegistryFilePath(TRegistryRoot root);
