// File masks of the plug-in loaders and the batch file search, and the file-name extension rule
// they share. Names and masks are UTF-8; a multi-byte sequence counts as one character.
#pragma once
#include <string>
#include <string_view>

// The extension of a file name: from the last "." of its last path component, or empty.
std::string_view FileNameExtension(std::string_view name);

// ASCII letters lower-cased, every other byte unchanged.
std::string AsciiLowerCase(std::string_view text);

// Whether name matches mask. Both are split into base and extension; a mask extension ".*"
// counts as "*", a name without extension as "."; extension and base must both match. An empty
// mask part matches anything; otherwise, case-insensitively, "?" takes one character, "*" accepts
// whatever follows, other characters must be equal, and without "*" both parts end together.
bool MatchFileMask(std::string_view mask, std::string_view name);
