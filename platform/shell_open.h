// Opening a document or URL with the desktop's handler, never through a shell: "xdg-open target"
// is started from an argument vector; when it cannot be started, the browser of $BROWSER (its first
// ":"-separated entry, split into words at blanks, every "%s" in a word replaced by the target, the
// target appended when no word holds "%s"), then "x-www-browser target". Programs are looked up in
// the search path (a name with a "/" is taken as it is). The started program is detached (double
// fork), so no child of the caller is left to reap.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Show commands of the callers; the desktop decides how a window appears, so they are accepted
// and not used.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

struct TShellEnvironment {
  std::string SearchPath;  // like $PATH
  std::string Browser;     // like $BROWSER
};

// $PATH and $BROWSER of this process.
TShellEnvironment CurrentShellEnvironment();

// The argument vectors tried for `target`, in order, with their programs not yet looked up.
std::vector<std::vector<std::string>> ShellOpenCommands(const std::string& target,
                                                        const std::string& browser);

// True when one of the commands could be started.
bool ShellOpenIn(const std::string& target, const TShellEnvironment& environment);

bool ShellOpen(const std::string& target, int showCommand);

// Opens the target as ShellOpenIn does, and tells afterwards, on a thread of its own, whether it
// was handed to a program: xdg-open is waited for, and its statuses for "no tool found" (3), "the
// action failed" (4) or a failed start (127) go on to the browsers as a failed start does; done
// gets false when nothing took the target. A handler that keeps running counts as taken.
void ShellOpenReportedIn(const std::string& target, const TShellEnvironment& environment,
                         std::function<void(bool taken)> done);
void ShellOpenReported(const std::string& target, std::function<void(bool taken)> done);
