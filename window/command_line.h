// The window program's own command-line options, answered before any window exists so that they
// need no display: "--help" (or "-h") prints the usage and "--version" the version, each on
// standard output with exit status 0. Any other command line is the window's (a picture file, or
// "/c" to paste the clipboard's picture).
#pragma once
#include <cstdio>
#include <optional>

// The exit status when the first argument is one of these options (after printing to `out`),
// nothing when the window is to be started.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::FILE* out);
