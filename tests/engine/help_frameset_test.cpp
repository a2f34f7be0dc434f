/*
 * Checks the frameset page that opens the help at a given topic: its lines, its bytes on disk and
 * the folder it is written to. WriteHelpFrameset puts the page beside the help pages where it may,
 * else into the user's data folder with a base address pointing back, and raises EUserError when
 * neither takes it. The fixture redirects the user's folders into a temporary one, so the tests do
 * not touch the real ones.
 */
#include "engine/help_frameset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_folder.h"
#include "platform/program_folders.h"
#include "platform/settings_store.h"
#include "platform/user_error.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HelpFramesetLines, MainFrameByContext) {
  // The last four digits of the context are the anchor and the rest is the page: 2000203 gives
  // page 0200 and anchor 0203, and 10000 gives page 0001 and anchor 0000.
  struct Case { int context; const char* frame; };
  const Case cases[] = {
      {2000203, "  <frame name=\"main\" src=\"f0200.html#0203\">"},
      {6600000, "  <frame name=\"main\" src=\"f0660.html#0000\">"},
      {10000, "  <frame name=\"main\" src=\"f0001.html#0000\">"},
      {1, "  <frame name=\"main\" src=\"f0000.html#0001\">"},
  };
  for (const Case& c : cases) {
    const auto lines = HelpFramesetLines(c.context);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[8], c.frame) << c.context;
  }
}

class HelpFrameset : public testing::Test {
 protected:
  // Must stay the first member: the two below build their values from its path, and members are
  // initialised in the order of declaration.
  TTempFolder temp_;
  TScopedEnv config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  TScopedEnv data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
};

TEST_F(HelpFrameset, WrittenInShiftJisWithCrLf) {
  const std::string folder = temp_.Path() + "/help";
  const std::string written = WriteHelpFrameset(2000203, folder);
  EXPECT_EQ(written, folder + "/tmpindex.html");
  const std::string bytes = Slurp(written);
  // The Japanese part of the title is given as escaped bytes, so that the comparison is with
  // Shift_JIS and not with this source's own encoding.
  const std::string expected =
      "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n<title>Pikra\x82\xcc\x83\x77\x83\x8b\x83\x76</title>\r\n</head>\r\n"
      "<frameset cols=\"170,*\">\r\n"
      "  <frame name=\"contents\" target=\"main\" src=\"menu.html\"\r\n"
      "   scrolling=\"auto\" marginwidth=\"0\" marginheight=\"0\">\r\n"
      "  <frame name=\"main\" src=\"f0200.html#0203\">\r\n  <noframes>\r\n  <body>\r\n";
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  // The two closing lines are 13 and 9 bytes long with their line ends, 22 together.
  EXPECT_EQ(bytes.substr(bytes.size() - 22), "</frameset>\r\n</html>\r\n");
  // Written again for another context, the file is replaced.
  WriteHelpFrameset(6600000, folder);
  EXPECT_NE(Slurp(written).find("f0660.html#0000"), std::string::npos);
}

TEST_F(HelpFrameset, UnwritableHelpFolderFallsBackToTheUserFolder) {
  // No folder can be created below a plain file, which forces the fallback.
  const std::string blocker = temp_.Put("not-a-folder");
  const std::string folder = blocker + "/my help";
  const std::string written = WriteHelpFrameset(3000010, folder);
  EXPECT_EQ(written, temp_.Path() + "/data/Pikra/tmpindex.html");
  const std::string bytes = Slurp(written);
  // The page now lies apart from the help, so its relative links need the base address. The blank
  // in the folder's name has to appear there as %20.
  EXPECT_NE(bytes.find("charset=Shift_JIS\">\r\n<base href=\"file://" + blocker + "/my%20help/\">\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("f0300.html#0010"), std::string::npos);
}

// An installed help folder is only read, even where the user could write into it: the frameset goes
// into the user's folder and points back at the pages.
TEST_F(HelpFrameset, InstalledHelpFolderIsOnlyRead) {
  const std::string folder = temp_.Path() + "/usr/share/pikra/help";
  std::filesystem::create_directories(folder);
  // With or without a closing slash, the base address must end in exactly one.
  for (const std::string& given : {folder, folder + "/"}) {
    const std::string written = WriteHelpFrameset(2000203, given);
    EXPECT_EQ(written, temp_.Path() + "/data/Pikra/tmpindex.html");
    const std::string bytes = Slurp(written);
    EXPECT_NE(bytes.find("<base href=\"file://" + folder + "/\">\r\n<title>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("f0200.html#0203"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << given;
  }
  // Without a user folder that takes it, the error names the user's file.
  const std::string blocker = temp_.Put("file");
  // Replaces the fixture's value for the rest of this test with a place where no folder can be
  // made.
  TScopedEnv data("XDG_DATA_HOME", blocker + "/data");
  try {
    WriteHelpFrameset(1, folder);
    FAIL() << "no error";
  } catch (const EUserError& e) {
    EXPECT_NE(std::string(e.what()).find(blocker + "/data/Pikra/tmpindex.html: "), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(HelpFrameset, NoWritableFolderRaisesNamingTheFile) {
  const std::string blocker = temp_.Put("file");
  TScopedEnv data("XDG_DATA_HOME", blocker + "/data");
  try {
    WriteHelpFrameset(1, blocker + "/help");
    FAIL() << "no error";
  } catch (const EUserError& e) {
    // When both places fail, the error names the file in the help folder, the first choice, unlike
    // the installed case above.
    EXPECT_NE(std::string(e.what()).find(blocker + "/help/tmpindex.html"), std::string::npos) << e.what();
  }
}

TEST_F(HelpFrameset, FolderFromTheSettingElseBesideTheProgram) {
  EXPECT_EQ(HelpFolder(), ProgramFolder() + "/help/");
  SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Help", "/opt/pikra-help");
  // The setting holds no closing slash; HelpFolder adds it, so that a file name can be appended
  // directly.
  EXPECT_EQ(HelpFolder(), "/opt/pikra-help/");
}

}  // namespace
