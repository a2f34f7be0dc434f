/*
 * Runs MatchFileMask over a table of masks and names, then checks FileNameExtension alone. Name
 * and extension are matched separately, without regard to the case of ASCII letters, and folders
 * in the path play no part.
 */
#include "formats/spi_file_mask.h"

#include <gtest/gtest.h>

namespace {

struct TMaskCase {
  const char* Mask;
  const char* Name;
  bool Matches;
};

const TMaskCase kMaskCases[] = {
    {"*.*", "README", true},
    {"*.bmp", "a.BMP", true},
    {"a?c.txt", "abcd.txt", false},
    {"a?c.txt", "abc.txt", true},
    {"*.spi", "ifgif.SPI", true},
    {"*.gif", "/home/user/pictures/photo.gif", true},
    {"*.gif", "/home/user/pic.gif/photo", false},  // a "." in a folder is no extension
    {"*.jpg", "photo.jpeg", false},
    {"*.jp?", "photo.jpe", true},
    {"*.jp?", "photo.jp", false},
    {"*.", "README", true},
    {"*.", "a.txt", false},
    {"*", "a.txt", true},             // an empty mask extension accepts any
    {"a*z.txt", "abc.txt", true},     // "*" accepts whatever follows
    {"abc", "ab.txt", false},
    {"?.gif", "写.gif", true},         // a UTF-8 sequence is one character
    {"??.gif", "写.gif", false},
    {"写?.gif", "写真.GIF", true},
    {"写.gif", "冩.gif", false},
    {"*.pic", "", false},
};

TEST(MatchFileMask, TableOfCases) {
  // The mask and name are printed with a failure because the rows share one test and the loop goes
  // on after a mismatch.
  for (const TMaskCase& c : kMaskCases) {
    EXPECT_EQ(MatchFileMask(c.Mask, c.Name), c.Matches) << c.Mask << " / " << c.Name;
  }
}

// The extension keeps its dot and starts at the last one, so "photo.tar.gz" gives ".gz"; without a
// dot it is empty.
TEST(MatchFileMask, ExtensionIsTakenFromTheLastComponent) {
  EXPECT_EQ(FileNameExtension("/a/b.c/photo.JPG"), ".JPG");
  EXPECT_EQ(FileNameExtension("/a/b.c/photo"), "");
  EXPECT_EQ(FileNameExtension("photo.tar.gz"), ".gz");
}

}  // namespace
