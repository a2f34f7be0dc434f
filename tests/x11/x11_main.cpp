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

pid_t StartXvfb(int display) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string name = ":" + std::to_string(display);
    freopen("/dev/null", "w", stderr);
    execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace

bool HaveTool(const char* program) { return OnPath(program); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool listing = ::testing::GTEST_FLAG(list_tests);
  pid_t xvfb = -1;
  if (!listing && OnPath("Xvfb")) {
    int display = 90 + static_cast<int>(getpid() % 100);
    xvfb = StartXvfb(display);
    std::string name = ":" + std::to_string(display);
    setenv("DISPLAY", name.c_str(), 1);
    for (int i = 0; i < 50 && !gHaveDisplay; ++i) {
      usleep(100000);
      gHaveDisplay = std::system(("xdpyinfo -display " + name + " >/dev/null 2>&1").c_str()) == 0 ||
                     (i > 20 && !OnPath("xdpyinfo"));
    }
  }
  int result;
  if (gHaveDisplay) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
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
