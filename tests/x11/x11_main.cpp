// Main of the tests that need a real X display: starts Xvfb on a free display, runs the tests on
// Qt's xcb platform against it, and stops it. Without Xvfb the tests are skipped with a message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "x11/x11_env.h"

bool gHaveDisplay = false;

namespace {

bool OnPath(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Starts Xvfb on a display it picks itself (so parallel runs never share one); the display number
// comes back through a pipe once the server accepts connections. -1 when it cannot start.
pid_t StartXvfb(int& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[16] = {};
  ssize_t n = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  display = n > 0 ? std::atoi(text) : -1;
  return pid;
}

// True when Qt's xcb platform starts on the display (tried in a child, since a failed start aborts).
bool XcbStarts(int argc, char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stderr)) _exit(1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication probe(argc, argv);
    _exit(0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool HaveTool(const char* program) { return OnPath(program); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool listing = ::testing::GTEST_FLAG(list_tests);
  pid_t xvfb = -1;
  if (!listing && OnPath("Xvfb")) {
    int display = -1;
    xvfb = StartXvfb(display);
    if (xvfb > 0 && display >= 0) {
      setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
      gHaveDisplay = XcbStarts(argc, argv);
    }
  }
  int result;
  if (gHaveDisplay) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No session bus belongs to the private display; Qt's look-ups on one leave allocations behind.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  } else {
    result = RUN_ALL_TESTS();
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return result;
}
