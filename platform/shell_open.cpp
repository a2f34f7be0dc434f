#include "platform/shell_open.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

// Empty pieces are dropped, so "/bin::/usr/bin" gives two folders and an empty search path entry
// does not stand for the current folder.
std::vector<std::string> Split(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> BrowserCommand(const std::string& browser, const std::string& target) {
  std::vector<std::string> entries = Split(browser, ":");
  if (entries.empty()) return {};
  std::vector<std::string> words = Split(entries.front(), " \t");
  if (words.empty()) return {};
  bool placed = false;
  for (std::string& word : words) {
    // The search resumes behind the inserted target, so a "%s" inside the target itself is not
    // expanded again and the loop ends. With target "a.html", "view --url=%s" becomes "view" and
    // "--url=a.html".
    for (size_t at = word.find("%s"); at != std::string::npos;
         at = word.find("%s", at + target.size())) {
      word.replace(at, 2, target);
      placed = true;
    }
  }
  if (!placed) words.push_back(target);
  return words;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path: a name holding "/" as it is, else the first executable in the search path.
std::string FindProgram(const std::string& name, const std::string& searchPath) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  for (const std::string& folder : Split(searchPath, ":")) {
    std::string path = folder + "/" + name;
    if (IsExecutableFile(path)) return path;
  }
  return {};
}

int RetryWaitpid(pid_t pid, int& status) {
  int result;
  do result = waitpid(pid, &status, 0);
  while (result < 0 && errno == EINTR);
  return result;
}

// The argument vector of execve over the arguments (which must outlive it).
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In a forked child: every signal unblocked, a session of its own, then the program. Returns only
// when the exec failed (errno says why).
void ExecInNewSession(const std::string& path, std::vector<char*>& argv) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  execve(path.c_str(), argv.data(), environ);
}

// Starts the program detached: an intermediate child forks the real one and exits at once, and is
// reaped here. A close-on-exec pipe tells whether the exec succeeded: it reaches end of file
// without data on success, and carries errno when the exec failed.
bool StartDetached(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = ArgumentVector(arguments);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t middle = fork();
  if (middle == 0) {
    pid_t child = fork();
    if (child == 0) {
      ExecInNewSession(path, argv);
      int failure = errno;
      ssize_t ignored = write(report[1], &failure, sizeof failure);
      (void)ignored;
      _exit(127);
    }
    _exit(child < 0 ? 1 : 0);
  }
  close(report[1]);
  bool started = false;
  if (middle > 0) {
    int status = 0;
    bool forked =
        RetryWaitpid(middle, status) == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int failure = 0;
    ssize_t got;
    do got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    started = forked && got == 0;
  }
  close(report[0]);
  return started;
}

// Starts the program as a child in a session of its own and waits for it; its exit status, 127
// when it could not be started or did not exit by itself.
int RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = ArgumentVector(arguments);
  pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    ExecInNewSession(path, argv);
    _exit(127);
  }
  int status = 0;
  if (RetryWaitpid(child, status) != child || !WIFEXITED(status)) return 127;
  return WEXITSTATUS(status);
}

// The statuses of xdg-open that say it found no way to open the target.
bool HandlerFailed(int status) { return status == 3 || status == 4 || status == 127; }

}  // namespace

TShellEnvironment CurrentShellEnvironment() {
  const char* path = std::getenv("PATH");
  const char* browser = std::getenv("BROWSER");
  return {path ? path : "/usr/local/bin:/usr/bin:/bin", browser ? browser : ""};
}

std::vector<std::vector<std::string>> ShellOpenCommands(const std::string& target,
                                                        const std::string& browser) {
  std::vector<std::vector<std::string>> commands{{"xdg-open", target}};
  std::vector<std::string> fromBrowser = BrowserCommand(browser, target);
  if (!fromBrowser.empty()) commands.push_back(fromBrowser);
  commands.push_back({"x-www-browser", target});
  return commands;
}

bool ShellOpenIn(const std::string& target, const TShellEnvironment& environment) {
  for (const std::vector<std::string>& command : ShellOpenCommands(target, environment.Browser)) {
    std::string path = FindProgram(command.front(), environment.SearchPath);
    if (!path.empty() && StartDetached(path, command)) return true;
  }
  return false;
}

bool ShellOpen(const std::string& target, int /*showCommand*/) {
  return ShellOpenIn(target, CurrentShellEnvironment());
}

void ShellOpenReportedIn(const std::string& target, const TShellEnvironment& environment,
                         std::function<void(bool taken)> done) {
  std::thread([target, environment, done = std::move(done)] {
    bool taken = false;
    const std::vector<std::vector<std::string>> commands = ShellOpenCommands(target, environment.Browser);
    for (size_t i = 0; i < commands.size() && !taken; ++i) {
      const std::string path = FindProgram(commands[i].front(), environment.SearchPath);
      if (path.empty()) continue;
      // The desktop's handler first, waited for; the browsers are started and left to run.
      taken = i == 0 ? !HandlerFailed(RunAndWait(path, commands[i])) : StartDetached(path, commands[i]);
    }
    if (done) done(taken);
  }).detach();
}

void ShellOpenReported(const std::string& target, std::function<void(bool taken)> done) {
  ShellOpenReportedIn(target, CurrentShellEnvironment(), std::move(done));
}
