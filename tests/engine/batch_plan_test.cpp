/*
 * Checks how a batch is planned before anything is converted. MakeDestinationNames works out the
 * names from the settings and the sources' order; PlanBatch and PlanBatchOfExtensions compare such
 * names with the sources, which gives the refusals, and with the files on disk, which gives the
 * warnings. ConfirmationLines then turns a plan into the text shown to the user, the warnings
 * first and the pairs of names after them.
 */
#include "engine/batch_plan.h"

#include <gtest/gtest.h>

#include "common/temp_folder.h"

// The whole path is compared without regard to case, folders included, and the first match wins:
// B.jpg finds b.JPG at 1, not the closer b.jpg at 2.
TEST(BatchPlan, IndexOfFileNameIgnoresCaseOfLetters) {
  const std::vector<std::string> list = {"/p/A.jpg", "/p/b.JPG", "/p/b.jpg"};
  EXPECT_EQ(IndexOfFileName(list, "/p/a.JPG"), 0);
  EXPECT_EQ(IndexOfFileName(list, "/p/B.jpg"), 1);
  EXPECT_EQ(IndexOfFileName(list, "/P/a.jpg"), 0);
  EXPECT_EQ(IndexOfFileName(list, "/p/c.jpg"), -1);
  EXPECT_EQ(IndexOfFileName({}, "x"), -1);
}

TEST(BatchPlan, DestinationNames) {
  struct Case {
    const char* what;
    TrecConvert conv;
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
  };
  // After the source folder and the flag for sub-folders come the flag for another destination,
  // that folder, the flag for mirroring the tree, the format, the prefix and the suffix.
  TrecConvert prefixed{"/src", true, false, "", false, gkPng, "s_", "_x"};
  TrecConvert jpeg{"/src", true, false, "", false, gkJpeg, "", ""};
  TrecConvert sameFolder{"/src", true, false, "", false, gkPng, "", ""};
  TrecConvert tree{"/src", true, true, "/dst/", true, gkGif, "", ""};
  TrecConvert flat{"/src", true, true, "/dst", false, gkBmp, "p", ""};
  // The first source keeps the plain name and later ones that clash get four digits from 0000 on.
  // As case is ignored, A.jpeg clashes with a.jpg, and then A0000.jpg with a0000.jpg, so it
  // becomes A0001.jpg. The paths need not exist, because only the strings matter here.
  const Case cases[] = {
      {"prefix and suffix", prefixed, {"/src/photo.jpg"}, {"/src/s_photo_x.png"}},
      {"numbering in search order", jpeg, {"/src/a.bmp", "/src/a.png", "/src/A.jpeg"},
       {"/src/a.jpg", "/src/a0000.jpg", "/src/A0001.jpg"}},
      {"numbering keeps prefix and suffix around", prefixed, {"/src/a.bmp", "/src/a.png"},
       {"/src/s_a_x.png", "/src/s_a0000_x.png"}},
      {"sub-folder files go into the source folder", sameFolder, {"/src/sub/b.bmp", "/src/b"},
       {"/src/b.png", "/src/b0000.png"}},
      {"mirrored tree below the destination", tree, {"/src/a.png", "/src/x/y/b.png"}, {"/dst/a.gif", "/dst/x/y/b.gif"}},
      {"another folder, flat", flat, {"/src/x/a.png", "/src/a.png"}, {"/dst/pa.bmp", "/dst/pa0000.bmp"}},
      {"no extension, dotted base", sameFolder, {"/src/noext", "/src/v1.2.jpg"}, {"/src/noext.png", "/src/v1.2.png"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDestinationNames(c.conv, c.sources), c.destinations) << c.what;
}

TEST(BatchPlan, RefusesToOverwriteSources) {
  TTempFolder dir;
  std::string a = dir.Put("a.png");
  // PNG to PNG in the same folder without prefix or suffix gives back the source's own name; the
  // suffix set further down turns it into a_s.png.
  TrecConvert conv{dir.Path(), true, false, "", false, gkPng, "", ""};
  TBatchPlan plan = PlanBatch(conv, {a}, false, false);
  EXPECT_EQ(plan.refused, std::vector<std::string>{a});
  EXPECT_TRUE(plan.warnings.empty());
  conv.Suffix = "_s";
  EXPECT_TRUE(PlanBatch(conv, {a}, false, false).refused.empty());
}

TEST(BatchPlan, RefusesAnotherSourceAsDestination) {
  // x.png comes first and takes x.jpg, which is itself a source still to be read.
  TTempFolder dir;
  std::string png = dir.Put("x.png"), jpg = dir.Put("x.jpg");
  TrecConvert conv{dir.Path(), true, false, "", false, gkJpeg, "", ""};
  TBatchPlan plan = PlanBatch(conv, {png, jpg}, false, false);
  EXPECT_EQ(plan.destinations, (std::vector<std::string>{jpg, dir.Path() + "/x0000.jpg"}));
  // The refusal lists the source that would be lost, x.jpg, and not x.png whose result would
  // replace it.
  EXPECT_EQ(plan.refused, std::vector<std::string>{jpg});
}

TEST(BatchPlan, WarningsAndConfirmationListing) {
  TTempFolder dir;
  std::string a = dir.Put("in/a.bmp"), b = dir.Put("in/b.bmp");
  std::string old = dir.Put("out/b.png");
  TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/out", false, gkPng, "", ""};
  TBatchPlan plan = PlanBatch(conv, {a, b}, true, true);
  EXPECT_TRUE(plan.refused.empty());
  EXPECT_EQ(plan.warnings, (std::vector<std::string>{"<<< 注意 >>>", "    透過部の設定は無視されます。",
                                                     "    切り取り範囲（トリム）の内容は無視されます。", "",
                                                     "●以下のファイルは既に存在します。上書きされます。",
                                                     "    " + old, ""}));
  std::vector<std::string> lines = ConfirmationLines(plan);
  // The three extra lines are the heading and one pair for each of the two sources.
  ASSERT_EQ(lines.size(), plan.warnings.size() + 3);
  EXPECT_EQ(lines[plan.warnings.size()], "●変換前と変換後のファイル名");
  EXPECT_EQ(lines.back(), "    " + b + "\t-> " + old);

  TBatchPlan quiet = PlanBatch(conv, {a}, false, false);
  EXPECT_TRUE(quiet.warnings.empty());
  EXPECT_EQ(ConfirmationLines(quiet).front(), "●変換前と変換後のファイル名");
}

// A run that chooses each file's format names its destinations without an extension, so that two
// sources of one base never meet under any format; a destination that is a source under any of
// the extensions is refused, one that exists under any of them is warned of, and the listing
// shows the extensions it may get.
TEST(BatchPlan, PlanOfExtensionsKeepsEveryFormatsNamesApart) {
  TTempFolder dir;
  const std::string png = dir.Put("a.png"), bmp = dir.Put("a.bmp"), b = dir.Put("b.bmp"), old = dir.Put("b.webp");
  TrecConvert conv{dir.Path(), true, false, "", false, gkPng, "", ""};
  const TBatchPlan plan = PlanBatchOfExtensions(conv, {png, bmp, b}, {".png", ".webp"});
  // Both a.png and a.bmp have the base a, so the second is numbered although their extensions
  // differ.
  EXPECT_EQ(plan.destinations, (std::vector<std::string>{dir.Path() + "/a", dir.Path() + "/a0000", dir.Path() + "/b"}));
  // The name a with .png added is the source a.png, which is enough for a refusal even if the run
  // might choose WebP.
  EXPECT_EQ(plan.refused, std::vector<std::string>{png});
  EXPECT_EQ(plan.warnings, (std::vector<std::string>{"<<< 注意 >>>", "", "●以下のファイルは既に存在します。上書きされます。",
                                                     "    " + old, ""}));
  // Several possible extensions are listed in braces; a single one, as in the plan below, is
  // written as an ordinary name.
  EXPECT_EQ(ConfirmationLines(plan).back(), "    " + b + "\t-> " + dir.Path() + "/b.{png,webp}");

  conv.Suffix = "_s";
  const TBatchPlan one = PlanBatchOfExtensions(conv, {png}, {".png"});
  EXPECT_TRUE(one.refused.empty());
  EXPECT_EQ(ConfirmationLines(one).back(), "    " + png + "\t-> " + dir.Path() + "/a_s.png");
}
