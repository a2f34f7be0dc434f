#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "common/temp_folder.h"

namespace {

using TCommands = std::vector<std::vector<std::string>>;

class ShellOpenTest : public ::testing::Test {
 protected:
  // A program in the test's search path that records its name and arguments, one a line.
  void FakeProgram(const std::string& name, mode_t mode = 0755) {
    // The script writes its name, argument count and arguments to a ".part" file and then renames
    // it, so a reader never meets a half-written record.
    std::string path = bin_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$#\" \"$@\" > '" << record_
                        << ".part'\nexec /bin/mv '" << record_ << ".part' '" << record_ << "'\n";
    chmod(path.c_str(), mode);
  }

  // The recorded lines; waits for the detached program to finish writing them.
  std::vector<std::string> Recorded() {
    // Waits at most about 10 seconds; without a record the result is empty and the comparison
    // fails instead of hanging.
    for (int i = 0; i < 1000 && access(record_.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static bool NoChildLeft() {
    int status;
    // ECHILD means there is no child at all. A child still running would give 0 and an unreaped
    // one its pid, so both count as left over.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
  }

  TTempFolder folder_;
  std::string bin_ = folder_.Path() + "/bin";
  std::string record_ = folder_.Path() + "/record";
  // Everything a shell would act on; it must reach the program as one untouched argument.
  std::string nasty_ = "/tmp/my file's \"name\"; $(touch " + folder_.Path() + "/pwned) `touch " +
                       folder_.Path() + "/pwned2` | & > x *.html";
  // The first folder of the path is never created, so the lookup must go on to bin_.
  TShellEnvironment environment_{folder_.Path() + "/empty:" + bin_, ""};

  void SetUp() override { mkdir(bin_.c_str(), 0755); }
};

TEST_F(ShellOpenTest, XdgOpenGetsTheTargetAsOneArgument) {
  FakeProgram("xdg-open");
  FakeProgram("x-www-browser");
  ASSERT_TRUE(ShellOpenIn(nasty_, environment_));
  EXPECT_TRUE(NoChildLeft());
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"xdg-open", "1", nasty_}));
  // Checked after Recorded(), when the program has had its chance to run the embedded commands.
  EXPECT_NE(access((folder_.Path() + "/pwned").c_str(), F_OK), 0);
  EXPECT_NE(access((folder_.Path() + "/pwned2").c_str(), F_OK), 0);
}

TEST_F(ShellOpenTest, BrowserVariableIsTheFallback) {
  FakeProgram("xdg-open", 0644);  // present but not executable
  FakeProgram("mybrowser");
  FakeProgram("x-www-browser");
  // Only the entry before the second ":" is a command here; both "%s" are filled in, one of them
  // inside a longer argument.
  environment_.Browser = "mybrowser --new %s --url=%s:other";
  ASSERT_TRUE(ShellOpenIn(nasty_, environment_));
  EXPECT_TRUE(NoChildLeft());
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"mybrowser", "3", "--new", nasty_,
                                                  "--url=" + nasty_}));
}

TEST_F(ShellOpenTest, WwwBrowserIsTheLastResort) {
  FakeProgram("x-www-browser");
  environment_.Browser = "not-installed";
  ASSERT_TRUE(ShellOpenIn("https://example.org/a b", environment_));
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"x-www-browser", "1", "https://example.org/a b"}));
}

TEST_F(ShellOpenTest, NothingToStartIsFalse) {
  environment_.Browser = "/no/such/browser %s";
  EXPECT_FALSE(ShellOpenIn("file.html", environment_));
  EXPECT_TRUE(NoChildLeft());
}

// The reported open waits for the desktop's handler: its "no method" statuses pass the target on
// to the browsers, and false comes back only when none took it.
TEST_F(ShellOpenTest, ReportedOpenTellsWhetherAProgramTookTheTarget) {
  const struct {
    int handlerStatus;  // -1: no xdg-open at all
    bool browser;       // an x-www-browser is installed
    bool taken;
    const char* recorder;  // the program that recorded the target, if any
  } cases[] = {
      {0, true, true, "xdg-open"}, {1, false, true, "xdg-open"},  // a handler's own failure is its own
      {3, true, true, "x-www-browser"}, {4, false, false, nullptr}, {3, false, false, nullptr},
      {-1, false, false, nullptr},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    const std::string bin = folder.Path();
    // Each program leaves <name>.ran with the target it got.
    auto program = [&](const std::string& name, int status) {
      const std::string path = bin + "/" + name;
      std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.part\"\nmv \"$0.part\" \"$0.ran\"\nexit " << status << "\n";
      chmod(path.c_str(), 0755);
    };
    if (c.handlerStatus >= 0) program("xdg-open", c.handlerStatus);
    if (c.browser) program("x-www-browser", 0);
    std::promise<bool> answer;
    ShellOpenReportedIn("page.html", {bin, ""}, [&](bool taken) { answer.set_value(taken); });
    std::future<bool> result = answer.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "no answer";
    EXPECT_EQ(result.get(), c.taken) << c.handlerStatus;
    if (!c.recorder) continue;
    const std::string record = bin + "/" + c.recorder + ".ran";
    for (int i = 0; i < 1000 && access(record.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "page.html") << c.recorder;
  }
}

TEST(ShellOpenCommandsTest, BrowserEntrySplitting) {
  // Only the first non-empty entry is used, blanks split it into arguments, and the target is
  // appended when there is no "%s". "b %s%s" gives the single argument "tt".
  const std::pair<std::string, TCommands> cases[] = {
      {"", {{"xdg-open", "t"}, {"x-www-browser", "t"}}},
      {":", {{"xdg-open", "t"}, {"x-www-browser", "t"}}},
      {"firefox", {{"xdg-open", "t"}, {"firefox", "t"}, {"x-www-browser", "t"}}},
      {"  lynx  -a:w3m", {{"xdg-open", "t"}, {"lynx", "-a", "t"}, {"x-www-browser", "t"}}},
      {"b %s%s", {{"xdg-open", "t"}, {"b", "tt"}, {"x-www-browser", "t"}}},
  };
  for (const auto& [browser, expected] : cases)
    EXPECT_EQ(ShellOpenCommands("t", browser), expected) << browser;
  // A target holding "%s" is not substituted again.
  EXPECT_EQ(ShellOpenCommands("%s", "b %s")[1], (std::vector<std::string>{"b", "%s"}));
}

}  // namespace
