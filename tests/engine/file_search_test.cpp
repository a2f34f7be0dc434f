/*
 * Fills temporary folders and checks which files FindImageFiles lists, in sorted full paths, and
 * that each call replaces the list's earlier content.
 */
#include "engine/file_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/batch_plan.h"
#include "common/temp_folder.h"

TEST(FileSearch, MasksRecursionAndOrder) {
  TTempFolder dir;
  const std::string root = dir.Path();
  for (const char* name : {"b.PNG", "a.bmp", "c.jpeg", "d.jpg", "e.gif", "noext", ".hidden.png", "sub/z.bmp",
                           "sub/deeper/y.png", "a2.png", ".hid/x.png"})
    dir.Put(name);
  // The link must not be followed, or the files of sub would be listed twice.
  std::filesystem::create_directory_symlink(root + "/sub", root + "/link");
  std::vector<std::string> list = {"stale"};
  FindImageFiles(list, root, kBatchMasks, true);
  EXPECT_EQ(list, (std::vector<std::string>{root + "/a.bmp", root + "/a2.png", root + "/b.PNG", root + "/c.jpeg",
                                            root + "/d.jpg", root + "/sub/deeper/y.png", root + "/sub/z.bmp"}));
  // The empty mask between the semicolons matches nothing, and "no*." matches a name without an
  // extension.
  FindImageFiles(list, root + "/", "*.gif;;no*.", false);
  EXPECT_EQ(list, (std::vector<std::string>{root + "/e.gif", root + "/noext"}));
}

TEST(FileSearch, EmptyOrMissingFolderFindsNothing) {
  TTempFolder dir;
  dir.Put("readme.txt");
  std::vector<std::string> list = {"stale"};
  FindImageFiles(list, dir.Path(), kBatchMasks, true);
  EXPECT_TRUE(list.empty());
  FindImageFiles(list, dir.Path() + "/missing", kBatchMasks, true);
  EXPECT_TRUE(list.empty());
}
