/*
 * Checks how a folder scan turns plug-in files into registry entries, one for each pattern a
 * plug-in offers. Scans append to the registry they are given, so several folders can be collected
 * in turn, and entries follow the order of the file names within a folder. The expected texts
 * depend on the plug-ins in the two test folders.
 */
#include "formats/spi_registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "spi_test_support.h"

namespace {

namespace fs = std::filesystem;

// Only the file name of the path is kept, so expectations do not depend on where the build or the
// temporary folder lies.
std::vector<std::string> Labels(const TSpiRegistry& registry) {
  std::vector<std::string> labels;
  for (const TSpiEntry& e : registry) labels.push_back(e.Pattern + " " + e.Label + " " + fs::path(e.Path).filename().string());
  return labels;
}

// Each label holds all patterns up to its own: alpha's first entry ends in "(*.pic)", its second
// in "(*.pic)(*.alp)".
TEST(ScanSpiFolder, RegistersEveryPatternWithTheGrowingLabelInNameOrder) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, PIKRA_TEST_SPI_DIR);
  EXPECT_EQ(Labels(registry), (std::vector<std::string>{
                                  "*.pic Alpha(*.pic) alpha.spi",
                                  "*.alp Alpha(*.pic)(*.alp) alpha.spi",
                                  "*.pic Beta(*.pic) beta.spi",
                                  "*.pic InfoOnly(*.pic) infoonly.spi",
                                  "*.png FakePng(*.png) png.spi",
                              }));
  EXPECT_EQ(registry[0].Path, TestPlugin("alpha"));
}

TEST(ScanSpiFolder, SkipsWhatIsNoPluginAndRegistersTheSamePluginTwice) {
  TTempFolder first, second;
  // The upper-case extension must be accepted, whereas the hidden file, the .dll, the folder and
  // the two unloadable files below must leave no entry.
  fs::copy_file(TestPlugin("beta"), (first.Path() + "/Beta.SPI"));
  fs::copy_file(TestPlugin("beta"), (second.Path() + "/beta.spi"));
  first.Put("junk.spi", "not a shared object");
  first.Put("empty.spi", "");
  fs::copy_file(TestPlugin("alpha"), (first.Path() + "/.hidden.spi"));
  fs::copy_file(TestPlugin("alpha"), (first.Path() + "/alpha.dll"));
  fs::create_directory((first.Path() + "/folder.spi"));

  TSpiRegistry registry;
  ScanSpiFolder(registry, first.Path() + "/");
  ScanSpiFolder(registry, second.Path());
  EXPECT_EQ(Labels(registry), (std::vector<std::string>{"*.pic Beta(*.pic) Beta.SPI", "*.pic Beta(*.pic) beta.spi"}));
  EXPECT_EQ(registry[0].Path, (first.Path() + "/Beta.SPI"));
}

TEST(ScanSpiFolder, TextsAreBoundedByTheBufferAndEmptyPatternsSkipped) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, PIKRA_TEST_ODD_SPI_DIR);
  // The bound of 260 characters holds for the name alone; the patterns are appended after it and
  // make the label longer.
  std::string name(260, 'W');
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry[0].Pattern, "*.w1");
  EXPECT_EQ(registry[0].Label, name + "(*.w1)");
  EXPECT_EQ(registry[1].Pattern, "*.w2");
  EXPECT_EQ(registry[1].Label, name + "(*.w1)(*.w2)");
}

TEST(ScanSpiFolder, EmptyOrMissingFolderAddsNothing) {
  TSpiRegistry registry;
  ScanSpiFolder(registry, "");
  ScanSpiFolder(registry, "/nonexistent/pikra/spi");
  EXPECT_TRUE(registry.empty());
}

TEST(WithoutTrailingSeparator, RemovesOneSeparator) {
  EXPECT_EQ(WithoutTrailingSeparator("/opt/spi/"), "/opt/spi");
  EXPECT_EQ(WithoutTrailingSeparator("/opt/spi"), "/opt/spi");
  // The root folder keeps its slash, since removing it would leave an empty path, which a scan
  // treats as no folder.
  EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
}

}  // namespace
