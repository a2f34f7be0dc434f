// The program's own version. The build embeds "a.b.c.d"; the build number is its fourth field.
// Linux files carry no version resources, so only the running program has a build number.
#pragma once
#include <string>
#include <string_view>

// The embedded version text of this build.
std::string ProgramVersion();

// The text after the third "." of `version` as a decimal number (digits only, within int); -1
// when there are fewer than three dots or the rest is not such a number.
int ParseBuildNumber(std::string_view version);

// The build number of `fileName` when it names the running program (an empty name does too);
// -1 for every other file.
int GetFileBuildNumber(const std::string& fileName);
