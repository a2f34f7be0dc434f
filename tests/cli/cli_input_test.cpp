// pikra-cli facing input that is no picture, pictures above the size limit and malformed numbers:
// each gets its own reason and exit code, never a hang or an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_run.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class CliInput : public ::testing::Test {
 protected:
  TCliResult Run(const std::vector<std::string>& args) { return RunCli(args, config_.Path()); }
  TTempFolder dir_, config_;
};

TEST_F(CliInput, FilesThatAreNoPicturesNameTheirReason) {
  const std::string fifo = dir_.Path() + "/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {dir_.Path() + "/missing.png", "the file does not exist"},
      {dir_.Path(), "a folder, not a picture file"},
      {fifo, "not a regular file (a FIFO, device or socket)"},
      {dir_.Put("empty.jpg", ""), "the file is empty"},
      {dir_.Put("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)), "the file ends before the picture's data"},
      {"/proc/self/status", "not a regular file (a file of /proc or /sys)"},
      {"", "no file name"},
  };
  for (const auto& c : cases)
    for (const char* command : {"info", "convert"}) {
      std::vector<std::string> args = {command, c.file};
      if (std::string(command) == "convert") args.push_back(dir_.Path() + "/out.png");
      TCliResult r = Run(args);
      EXPECT_EQ(r.code, 1) << c.file;
      EXPECT_EQ(r.err, "pikra-cli: " + c.file + ": " + c.reason + "\n");
      EXPECT_FALSE(fs::exists(dir_.Path() + "/out.png"));
    }
}

// The limit comes from the settings file ("MaxPixels") unless --max-pixels, anywhere before "--",
// overrides it; malformed values are refused.
TEST_F(CliInput, PictureSizeLimitFromSettingsAndOption) {
  const std::string picture = PutGradientBmp(dir_, "p.bmp", 10, 8);
  const std::string tooLarge = "pikra-cli: " + picture + ": picture too large: 10 x 8 pixels, more than the limit of ";
  EXPECT_EQ(Run({"info", picture}).code, 0);
  EXPECT_EQ(Run({"--max-pixels", "79", "info", picture}).err, tooLarge + "79 pixels\n");
  EXPECT_EQ(Run({"info", "--max-pixels=80", picture}).code, 0);

  fs::create_directories(config_.Path() + "/QUILLO");
  std::ofstream(config_.Path() + "/QUILLO/registry.ini") << "[SOFTWARE\\QUILLO\\Pikra]\nMaxPixels=50\n";
  TCliResult r = Run({"convert", picture, dir_.Path() + "/out.png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, tooLarge + "50 pixels\n");
  EXPECT_EQ(Run({"info", picture, "--max-pixels", "80"}).code, 0);

  for (const char* bad : {"0", "2x", "-5", "", "1e9", "99999999999999999999999"}) {
    r = Run({"--max-pixels", bad, "info", picture});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(r.err.rfind("pikra-cli: --max-pixels needs", 0), 0u) << r.err;
  }
}

// The memory budget comes from the settings file ("MaxMemory") unless --max-memory overrides it; a
// picture whose work would not fit is refused with the need and the budget.
TEST_F(CliInput, MemoryBudgetFromSettingsAndOption) {
  const std::string picture = PutGradientBmp(dir_, "p.bmp", 10, 8);  // info needs 320 bytes, convert 640
  const std::string refused = "pikra-cli: " + picture + ": picture too large for the memory budget: 10 x 8 pixels ";
  EXPECT_EQ(Run({"--max-memory", "319", "info", picture}).err, refused + "need about 320 bytes, more than the budget of 319 bytes\n");
  EXPECT_EQ(Run({"info", "--max-memory=1K", picture}).code, 0);

  fs::create_directories(config_.Path() + "/QUILLO");
  std::ofstream(config_.Path() + "/QUILLO/registry.ini") << "[SOFTWARE\\QUILLO\\Pikra]\nMaxMemory=600\n";
  TCliResult r = Run({"convert", picture, dir_.Path() + "/out.png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, refused + "need about 640 bytes, more than the budget of 600 bytes\n");
  EXPECT_FALSE(fs::exists(dir_.Path() + "/out.png"));
  EXPECT_EQ(Run({"--max-memory", "1M", "convert", picture, dir_.Path() + "/out.png"}).code, 0);

  for (const char* bad : {"0", "2x", "-5", "", "1.5G", "99999999999999999999G"}) {
    r = Run({"--max-memory", bad, "info", picture});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_EQ(r.err.rfind("pikra-cli: --max-memory needs", 0), 0u) << r.err;
  }
}

TEST_F(CliInput, BatchJobsAreCheckedAndCapped) {
  PutGradientBmp(dir_, "a.bmp", 10, 8);
  PutGradientBmp(dir_, "b.bmp", 12, 8);
  const std::vector<std::string> batch = {"batch", dir_.Path(), "--condition", "16", "--dst", dir_.Path() + "/out",
                                          "--yes", "--jobs"};
  for (const char* bad : {"2x", "0", "-1", "", " 3"}) {
    std::vector<std::string> args = batch;
    args.push_back(bad);
    TCliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.err.find("--jobs needs a whole number of at least 1"), std::string::npos) << r.err;
  }
  // Far more jobs than files and cores: as many workers as there is work for.
  std::vector<std::string> args = batch;
  args.push_back("40000");
  TCliResult r = Run(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_.Path() + "/out/a.png"));
  EXPECT_TRUE(fs::exists(dir_.Path() + "/out/b.png"));
}

// A picture whose PNG takes about a second to write: noise-like 24-bit rows.
void WriteNoiseBmp(const std::string& path, int width, int height) {
  const uint32_t stride = uint32_t(width) * 3, image = stride * uint32_t(height);
  std::ofstream out(path, std::ios::binary);
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char(value >> (8 * i)));
  };
  out << "BM";
  put(54 + image, 4), put(0, 4), put(54, 4), put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2);
  put(0, 4), put(image, 4), put(0, 8), put(0, 8);
  uint32_t state = 12345;
  std::string row(stride, '\0');
  for (int y = 0; y < height; ++y) {
    for (char& c : row) c = char((state = state * 1103515245u + 12345u) >> 24);
    out << row;
  }
}

// Ctrl-C while the file is encoded cancels until the file is put in place: the earlier file stays,
// no temporary is left, exit code 130.
TEST_F(CliInput, InterruptWhileWritingKeepsTheEarlierFile) {
  const std::string in = dir_.Path() + "/noise.bmp", out = dir_.Path() + "/out.png";
  WriteNoiseBmp(in, 4000, 4000);
  std::ofstream(out) << "old";
  const std::string command = "XDG_CONFIG_HOME=" + ShellQuote(config_.Path()) + " timeout --preserve-status -s INT 0.4 " +
                              ShellQuote(PIKRA_CLI) + " convert " + ShellQuote(in) + " " + ShellQuote(out) +
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  std::ifstream kept(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2);
}

}  // namespace
