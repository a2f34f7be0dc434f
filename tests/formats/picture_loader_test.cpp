#include "formats/picture_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/global_memory.h"
#include "spi_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kJpeg = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg";  // 227 × 149
const std::string kBmp = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testimg.bmp";
const std::string kPng = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.png";

// A registry with the scripted plug-in "png" for "*.png" and "alpha" for every other pattern.
TSpiRegistry Plugins() {
  // "*.jpg" and "*.png" are registered although built-in readers exist, so the tests can see
  // whether a plug-in is asked before, after or not at all.
  return {{"*.png", "FakePng(*.png)", TestPlugin("png")},
          {"*.jpe", "Alpha(*.jpe)", TestPlugin("alpha")},
          {"*.jpg", "Alpha(*.jpe)(*.jpg)", TestPlugin("alpha")},
          {"*.rtk", "Alpha(*.rtk)", TestPlugin("alpha")}};
}

// Each test gets its own folder. Main and Preview run the two loaders on the same registry, and
// since the log belongs to the file, calls from both add up in it in order.
class PictureLoader : public testing::Test {
 protected:
  // A copy of source named name, with script lines appended for the plug-ins.
  std::string Copy(const std::string& source, const std::string& name, const std::string& script = {}) {
    return folder_.Put(name, ReadText(source) + script);
  }
  void Main(TLoaded& p, const std::string& file) { p.Result = LoadPictureFileWith(Plugins(), file, p.Header, p.Bits); }
  void Preview(TLoaded& p, const std::string& file, bool quick = false) {
    p.Result = LoadPreviewPictureWith(Plugins(), file, p.Header, p.Bits, {.Quick = quick});
  }
  std::string Log(const std::string& file) const { return ReadText(file + ".log"); }

  TTempFolder folder_;
};

TEST_F(PictureLoader, UpperCaseJpgIsReadByTheBuiltInReaderInBothLoaders) {
  // The script would let the plug-in succeed, so the empty log at the end, not the result alone,
  // proves that the built-in reader took the file.
  std::string photo = Copy(kJpeg, "photo.JPG", "\nalpha: info=0 picture=0\n");
  TLoaded main, preview;
  Main(main, photo);
  Preview(preview, photo);
  for (const TLoaded* p : {&main, &preview}) {
    ASSERT_EQ(p->Result, kLoadOk);
    EXPECT_EQ(p->Width(), 227);
    EXPECT_EQ(p->Height(), 149);
    EXPECT_EQ(p->Header->biBitCount, 24);
  }
  EXPECT_EQ(Log(photo), "");
}

// A name no built-in reader takes goes to the plug-ins first; when they refuse, the main loader
// reads the file as the JPEG its bytes say it is (also without any plug-in); the preview does not.
TEST_F(PictureLoader, JpeGoesToThePluginsThenTheMainLoaderReadsItByContent) {
  std::string photo = Copy(kJpeg, "photo.jpe");
  TLoaded main, preview;
  Main(main, photo);
  ASSERT_EQ(main.Result, kLoadOk);
  EXPECT_EQ(main.Width(), 227);
  Preview(preview, photo);
  EXPECT_EQ(preview.Result, kLoadRefusedByPlugin);
  EXPECT_EQ(Log(photo), "alpha info@0\nalpha info@128\nalpha info@0\nalpha info@128\n");
  TLoaded none;
  none.Result = LoadPictureFileWith({}, photo, none.Header, none.Bits);
  ASSERT_EQ(none.Result, kLoadOk);
  EXPECT_EQ(none.Width(), 227);
}

// A file whose name lies is read by its content in the main loader, without a plug-in; the
// preview loader hands it to the plug-in of its name.
TEST_F(PictureLoader, PngThatIsAJpegIsReadAsJpegByTheMainLoaderAndByAPluginForThePreview) {
  std::string fake = Copy(kJpeg, "fake.png", "\npng: info=0 picture=0\n");
  TLoaded main, preview;
  Main(main, fake);
  ASSERT_EQ(main.Result, kLoadOk);
  EXPECT_EQ(main.Width(), 227);
  EXPECT_EQ(Log(fake), "");
  Preview(preview, fake);
  ASSERT_EQ(preview.Result, kLoadOk);
  EXPECT_EQ(preview.Width(), 4);  // the scripted plug-in's picture
  EXPECT_EQ(Log(fake), "png info@0\npng picture@0\n");
}

// Files read by content: every signature leads to its reader whatever the name; a file of no
// known signature that its named reader refuses keeps that reader's reason.
TEST_F(PictureLoader, TheMainLoaderReadsEveryBuiltInKindByContent) {
  const std::string cases[] = {Copy(kBmp, "bmp.jpg"), Copy(kPng, "png.bmp"), Copy(kJpeg, "jpeg.bmp"),
                               Copy(kPng, "noextension"), Copy(kJpeg, "photo.JPEG.tmp")};
  for (const std::string& file : cases) {
    TLoaded main;
    main.Result = LoadPictureFileWith({}, file, main.Header, main.Bits);
    ASSERT_EQ(main.Result, kLoadOk) << file;
    EXPECT_EQ(main.Width(), 227) << file;
  }
  TLoaded text;
  text.Result = LoadPictureFileWith({}, folder_.Put("notes.bmp", "BM but no bitmap"), text.Header, text.Bits);
  EXPECT_NE(text.Result, kLoadOk);
  EXPECT_EQ(text.Header, nullptr);
}

TEST_F(PictureLoader, BuiltInReadersOfBothLoaders) {
  struct TCase {
    std::string File;
    int Width;
  } cases[] = {{Copy(kBmp, "a.bmp"), 227}, {Copy(kPng, "a.Png"), 227}, {Copy(kJpeg, "a.jpeg"), 227}};
  for (const TCase& c : cases) {
    TLoaded main, preview;
    Main(main, c.File);
    Preview(preview, c.File);
    EXPECT_EQ(main.Result, kLoadOk) << c.File;
    EXPECT_EQ(preview.Result, kLoadOk) << c.File;
    EXPECT_EQ(main.Width(), c.Width) << c.File;
    EXPECT_EQ(preview.Width(), c.Width) << c.File;
  }
  TLoaded missing;
  Main(missing, folder_.Path() + "/missing.bmp");
  EXPECT_EQ(missing.Result, kLoadNotFound);
}

TEST_F(PictureLoader, RtkIsAJpegByNameForThePreviewAndByContentForTheMainLoader) {
  std::string rtk = Copy(kJpeg, "a.rtk");
  TLoaded main, preview;
  Main(main, rtk);
  ASSERT_EQ(main.Result, kLoadOk);
  EXPECT_EQ(Log(rtk), "alpha info@0\nalpha info@128\n");
  Preview(preview, rtk);
  ASSERT_EQ(preview.Result, kLoadOk);
  EXPECT_EQ(preview.Width(), 227);
}

TEST_F(PictureLoader, QuickPreviewDecodesJpegAtOneEighth) {
  std::string photo = Copy(kJpeg, "photo.jpg");
  TLoaded quick, full;
  Preview(quick, photo, true);
  Preview(full, photo, false);
  ASSERT_EQ(quick.Result, kLoadOk);
  // 227 / 8 = 28.375 and 149 / 8 = 18.625, both rounded up.
  EXPECT_EQ(quick.Width(), 29);
  EXPECT_EQ(quick.Height(), 19);
  EXPECT_EQ(full.Width(), 227);
}

// A file its named reader refuses and whose bytes name no kind is offered to every plug-in, which
// say themselves whether they read it; the preview asks the plug-ins of its name.
TEST_F(PictureLoader, ABrokenBuiltInFileFallsThroughToThePluginsThatTakeIt) {
  std::string broken = folder_.Put("broken.jpg", "not a JPEG\nalpha: info=0 picture=0\n");
  TLoaded main, preview;
  Main(main, broken);
  ASSERT_EQ(main.Result, kLoadOk);
  EXPECT_EQ(Log(broken), "png info@0\npng info@128\nalpha info@0\nalpha picture@0\n");
  Preview(preview, broken);
  EXPECT_EQ(preview.Result, kLoadOk);
  EXPECT_EQ(Log(broken), "png info@0\npng info@128\nalpha info@0\nalpha picture@0\nalpha info@0\nalpha picture@0\n");
}

TEST(SpiMasksAndFilter, WithoutPlugins) {
  EXPECT_EQ(SpiMasksOf({}), "*.bmp;*.png;*.jpeg;*.jpg");
  EXPECT_EQ(SpiFilterOf({}),
            "全ての画像|*.bmp;*.png;*.jpeg;*.jpg|ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|PNG(*.png)|*.png|JPEG|*.jpeg;*.jpg");
}

TEST(SpiMasksAndFilter, WithPluginsInRegistryOrder) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, PIKRA_TEST_SPI_DIR);
  // Repeated masks are kept, one for each registry entry: "*.pic" appears three times and "*.png"
  // twice. The expected order is that of the scan.
  EXPECT_EQ(SpiMasksOf(registry), "*.bmp;*.png;*.jpeg;*.jpg;*.pic;*.alp;*.pic;*.pic;*.png");
  EXPECT_EQ(SpiFilterOf(registry),
            "全ての画像|*.bmp;*.png;*.jpeg;*.jpg;*.pic;*.alp;*.pic;*.pic;*.png|"
            "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|PNG(*.png)|*.png|JPEG|*.jpeg;*.jpg"
            "|Alpha(*.pic)|*.pic|Alpha(*.pic)(*.alp)|*.alp|Beta(*.pic)|*.pic|InfoOnly(*.pic)|*.pic|FakePng(*.png)|*.png");
}

// The program's own registries: the shipped plug-ins beside the program come first. The settings
// are pointed at empty folders so that no user setting takes part.
TEST(ProgramRegistries, FindTheShippedPluginsBesideTheProgram) {
  TTempFolder home;
  TScopedEnv config("XDG_CONFIG_HOME", home.Path() + "/config");
  TScopedEnv data("XDG_DATA_HOME", home.Path() + "/data");
  EXPECT_EQ(GetSpiMasks().rfind("*.bmp;*.png;*.jpeg;*.jpg;*.avif;*.gif;*.tif;*.tiff;*.webp", 0), 0u) << GetSpiMasks();
  EXPECT_NE(GetSpiFilter().find("|AVIF(*.avif)|*.avif|GIF(*.gif)|*.gif|TIFF(*.tif)|*.tif|TIFF(*.tif)(*.tiff)|*.tiff|WebP(*.webp)|*.webp"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home.Path() + "/data/Quillo/CommSet.ini"));
  TLoaded gif;
  gif.Result = LoadPictureFile(std::string(PIKRA_TESTDATA_DIR) + "/gif/giflib/porsche.gif", gif.Header, gif.Bits);
  EXPECT_EQ(gif.Result, kLoadOk);
  EXPECT_EQ(gif.Width(), 320);
}

}  // namespace
