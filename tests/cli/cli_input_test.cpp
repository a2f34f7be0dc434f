// pikra-cli facing input that is no picture, pictures above the size limit and malformed numbers:
// each gets its own reason and exit code, never a hang or an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
