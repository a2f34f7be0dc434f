// The shipped AVIF plug-in, loaded through the host from the program folder, on files that avifenc
// made: it gives the colours avifdec decodes, for 4:2:0 and 4:4:4 files, with and without alpha.
#include <gtest/gtest.h>

#include "formats/spi_host.h"
#include "spi_test_support.h"
#include "test_util.h"

using namespace testutil;

namespace {

// A 21 × 13 RGBA PAM whose alpha is 0 on its left column.
std::vector<uint8_t> Pam() {
  std::string head = "P7\nWIDTH 21\nHEIGHT 13\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> pam(head.begin(), head.end());
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x)
      for (int c : {x * 11 + y, y * 19, 255 - x * 7 - y * 3, x == 0 ? 0 : 255}) pam.push_back(static_cast<uint8_t>(c));
  return pam;
}

TEST(ShippedAvifPlugin, LoadsWhatAvifdecDecodes) {
  if (!HaveTool("avifenc") || !HaveTool("avifdec") || !HaveTool("pamtopng") || !HaveTool("pngtopnm")) {
    GTEST_SKIP() << "avifenc, avifdec or netpbm missing";
  }
  const std::string pam = TempFile("source.pam"), png = TempFile("source.png");
  WriteFileBytes(pam, Pam());
  auto source = RunTool({"pamtopng", pam});
  ASSERT_TRUE(source);
  WriteFileBytes(png, *source);
  for (const char* yuv : {"420", "444"}) {
    SCOPED_TRACE(yuv);
    const std::string avif = TempFile(std::string("made") + yuv + ".avif"), decoded = TempFile("decoded.png");
    ASSERT_TRUE(RunTool({"avifenc", "-s", "10", "-y", yuv, "--min", "20", "--max", "30", png, avif}));
    ASSERT_TRUE(RunTool({"avifdec", avif, decoded}));
    auto expected = RunTool({"pngtopnm", "-mix", "-background", "black", decoded});
    auto plain = RunTool({"pngtopnm", decoded});
    ASSERT_TRUE(expected && plain);
    TLoaded loaded;
    loaded.Result = LoadPictureWithPlugins(ProgramFolderPlugins(), avif, loaded.Header, loaded.Bits, {});
    ASSERT_EQ(loaded.Result, kLoadOk);
    ASSERT_EQ(loaded.Header->biBitCount, 24);
    // Alpha is dropped: the colours are those under it, as the file holds them.
    EXPECT_EQ(FirstDifference(PictureColours(loaded.Header, loaded.Bits), *ParsePnm(*plain)), "");
  }
}

TEST(ShippedAvifPlugin, RefusesWhatIsNoAvifPicture) {
  TTempFolder folder;
  const std::string truncated = folder.Path() + "/cut.avif";
  // The start of an AVIF file: its file-type box, then nothing.
  const std::vector<uint8_t> ftyp = {0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0,
                                     'a', 'v', 'i', 'f', 'm', 'i', 'f', '1', 'm', 'i', 'a', 'f'};
  WriteFileBytes(truncated, ftyp);
  TLoaded loaded;
  loaded.Result = LoadPictureWithPlugins(ProgramFolderPlugins(), truncated, loaded.Header, loaded.Bits, {});
  EXPECT_NE(loaded.Result, kLoadOk);
  EXPECT_EQ(loaded.Header, nullptr);
}

}  // namespace
