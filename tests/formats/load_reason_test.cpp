// The reasons of failed loads, as the loaders find them and the messages say them: the library's
// own words for damaged PNG and JPEG data, a file that ends early, what the file system says about
// the name, and the plug-in that refused; in English and in Japanese.
#include "formats/load_reason.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/picture_loader.h"
#include "spi_test_support.h"

namespace {

const std::string kCorpora = std::string(PIKRA_TESTDATA_DIR) + "/";

struct TReasonCase {
  std::string name;   // the file's name in the test folder, or a path outside it
  std::string bytes;  // its content (none: the name is used as it is)
  std::string english, japanese;
};

TEST(LoadReason, EachFailureSaysWhatWasFound) {
  TTempFolder folder;
  const std::string png = ReadText(kCorpora + "pngsuite/basn2c08.png");
  std::string badCrc = png;
  badCrc[29] = static_cast<char>(badCrc[29] ^ 1);  // the last byte of the IHDR chunk's CRC
  const std::string jpeg = ReadText(kCorpora + "jpeg/libjpeg-turbo/testorig.jpg");
  const std::string webp = ReadText(std::string(PIKRA_TEST_FIXTURES) + "/plugins/rgb.webp");
  ASSERT_EQ(symlink("loop-b.png", (folder.Path() + "/loop-a.png").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.png", (folder.Path() + "/loop-b.png").c_str()), 0);
  // A reason belongs to the load that found it: another result code has none.
  TLoaded none;
  none.Result = LoadPictureFileWith(ProgramFolderPlugins(), "", none.Header, none.Bits);
  EXPECT_EQ(LastLoadReason(none.Result).Cause, TLoadCause::NoName);
  EXPECT_EQ(LastLoadReason(kLoadNoReader).Cause, TLoadCause::None);
  const TReasonCase cases[] = {
      {"cut.png", png.substr(0, png.size() - 30), "the file ends before the picture's data",
       "画像データの途中でファイルが終わっています"},
      {"crc.png", badCrc, "the picture's data is damaged: libpng: IHDR: CRC error",
       "画像データが壊れています: libpng: IHDR: CRC error"},
      {"cut.jpg", jpeg.substr(0, 200), "the picture's data is damaged: libjpeg: Invalid JPEG file structure: missing SOS marker",
       "画像データが壊れています: libjpeg: Invalid JPEG file structure: missing SOS marker"},
      {"cut.webp", webp.substr(0, webp.size() / 2), "the picture's data is damaged: webp.spi",
       "画像データが壊れています: webp.spi"},
      {"text.gif", "GIF is not here", "refused by the plug-in for its type: gif.spi",
       "その種類のプラグインが読込みを拒否しました: gif.spi"},
      {"loop-a.png", {}, "a loop of symbolic links (ELOOP)", "シンボリックリンクが循環しています (ELOOP)"},
      {"/proc/self/status", {}, "not a regular file (a file of /proc or /sys)",
       "通常のファイルではありません (/proc または /sys のファイル)"},
      {"", {}, "no file name", "ファイル名がありません"},
      {"none.png", {}, "the file does not exist", "ファイルが存在しません"},
  };
  for (const TReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = c.name;
    if (!c.bytes.empty()) file = folder.Put(c.name, c.bytes);
    else if (!c.name.empty() && c.name[0] != '/') file = folder.Path() + "/" + c.name;
    TLoaded p;
    p.Result = LoadPictureFileWith(ProgramFolderPlugins(), file, p.Header, p.Bits);
    ASSERT_NE(p.Result, kLoadOk);
    EXPECT_EQ(LoadResultText(p.Result, LastLoadReason(p.Result)), c.english);
    EXPECT_EQ(LoadResultTextJapanese(p.Result, LastLoadReason(p.Result)), c.japanese);
    // The preview loader finds the same (it hands a failed ".jpg" on to the plug-ins).
    if (c.name.find(".jpg") != std::string::npos) continue;
    TLoaded q;
    q.Result = LoadPreviewPictureWith(ProgramFolderPlugins(), file, q.Header, q.Bits, {});
    EXPECT_EQ(LoadResultText(q.Result, LastLoadReason(q.Result)), c.english);
  }
}

}  // namespace
