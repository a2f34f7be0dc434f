/*
 * Runs whole batches over small gradient bitmaps in temporary folders and checks the files
 * written, the error lines, the counts and the progress reports. A test puts sources on disk,
 * describes the destination in a TrecConvert and the result wanted in a TBatchCondition, makes a
 * plan from the sources and hands all of it to RunBatchConversion with LoadBmp as the reader. The
 * last argument is the number of jobs: 1 where the order of reports is checked exactly, more where
 * parallel runs must give the same result. TCancelAt stands in for the progress window, recording
 * reports and cancelling at a chosen one.
 */
#include "engine/batch_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/variant_catalog.h"
#include "engine/variant_save.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/bmp_file.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "platform/stream.h"

namespace {

namespace fs = std::filesystem;

// Passes on the result of ReadBmpFile, where 0 means the picture was read; header and bits are
// then global memory blocks that the receiver has to free.
int LoadBmp(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  return ReadBmpFile(name, header, bits);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison of two files needs a check that one of them is not empty.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path must name a readable PNG, because the header is dereferenced straight after the read.
// The fixed part is copied out before both blocks are freed; a palette behind it is not part of
// the copy.
BITMAPINFOHEADER PngHeader(const std::string& path) {
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  bool cancel = false;
  ReadPngFile(path, header, bits, cancel);
  BITMAPINFOHEADER copy = *header;
  GlobalFreeV(header);
  GlobalFreeV(bits);
  return copy;
}

TBatchCondition Condition(int tag) {
  TBatchCondition c;
  c.Tag = tag;
  return c;
}

// Counts reports from 1 and asks for a cancel at the given one. With 0 it never cancels, since the
// count is at least 1 by the time it is compared. The vectors have no lock, so reports must come
// one at a time, also from a parallel run.
class TCancelAt : public TProgressHost {
 public:
  explicit TCancelAt(int report) : cancelAt_(report) {}
  void BeginRun(TProgressRunMode runMode, int runTotal, bool) override {
    mode = runMode;
    total = runTotal;
  }
  void SetMode(TProgressRunMode) override {}
  TProgressCallback Callback() override { return TProgressCallback::Of<TCancelAt, &TCancelAt::Report>(*this); }
  void EndRun() override {}
  // The report is stored before the count is compared, so the cancelling report itself is among
  // the recorded ones. The flag is only ever set, not cleared.
  void Report(int, int percent, const std::string& phase, bool& cancel) {
    phases.push_back(phase);
    percents.push_back(percent);
    if (static_cast<int>(phases.size()) == cancelAt_) cancel = true;
  }
  TProgressRunMode mode{};
  int total = 0;
  std::vector<std::string> phases;
  std::vector<int> percents;

 private:
  int cancelAt_;
};

// "f" + i + ext, built step by step (GCC 12 warns falsely about chained string sums).
std::string Numbered(const char* stem, int i, const char* ext) {
  std::string name = stem;
  name += std::to_string(i);
  name += ext;
  return name;
}

// With both flags false the plan carries no warnings about ignored transparency or trimming.
TBatchPlan Plan(const TrecConvert& conv, const std::vector<std::string>& sources) {
  return PlanBatch(conv, sources, false, false);
}

}  // namespace

TEST(BatchConvert, PaletteFilesGoBesideTheSourcesUnderTheNamingRules) {
  TTempFolder dir;
  std::string a = PutGradientBmp(dir, "photo.bmp", 20, 10), b = PutGradientBmp(dir, "sub/b.bmp", 8, 8);
  TrecConvert conv{dir.Path(), true, false, "", false, gkPng, "s_", "_x"};
  TBatchCondition condition = Condition(4);
  // Mode 0 takes the sizes as hundredths of a percent: 5000 is 50 %, so the 20 x 10 picture comes
  // out as 10 x 5.
  condition.Size = TSizeSetting{5000, 5000, 0, 1, 2};
  TCancelAt host(0);
  TBatchOutcome outcome = RunBatchConversion(Plan(conv, {a, b}), conv, condition, LoadBmp, &host, 1);
  EXPECT_FALSE(outcome.Cancelled);
  EXPECT_TRUE(outcome.Errors.empty());
  EXPECT_EQ(outcome.Converted, 2);
  BITMAPINFOHEADER h = PngHeader(dir.Path() + "/s_photo_x.png");
  EXPECT_EQ(h.biWidth, 10);
  EXPECT_EQ(h.biHeight, 5);
  EXPECT_LE(h.biClrUsed, 16u);
  EXPECT_TRUE(fs::exists(dir.Path() + "/s_b_x.png"));  // a sub-folder's file in the source folder
  EXPECT_EQ(host.mode, TProgressRunMode::Batch);
  // The run's total is 1 although two files are converted; the files are counted only in the
  // wording and the percent.
  EXPECT_EQ(host.total, 1);
  // Each file reports once, before its conversion, with the files finished so far: 0 of 2 gives 0
  // %, 1 of 2 gives 50 %.
  EXPECT_EQ(host.phases, (std::vector<std::string>{a + "を処理中 (0 / 2)", b + "を処理中 (1 / 2)"}));
  EXPECT_EQ(host.percents, (std::vector<int>{0, 50}));
}

TEST(BatchConvert, JpegIsWrittenStraightFromTheResampledPicture) {
  TTempFolder dir;
  std::string a = PutGradientBmp(dir, "in/a.bmp", 16, 12);
  // Neither new nor new/deep exists yet, so the run has to create both levels before it can write.
  TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/new/deep", false, gkJpeg, "", ""};
  TBatchCondition condition = Condition(34);
  EXPECT_TRUE(RunBatchConversion(Plan(conv, {a}), conv, condition, LoadBmp, nullptr, 1).Errors.empty());
  // The same bytes as compressing the picture at quality 80 into memory.
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  ASSERT_EQ(ReadBmpFile(a, header, bits), 0);
  TMemoryStream stream;
  bool cancel = false;
  JpegSaveToStream(stream, header, bits, 80, false, 0, TProgressCallback{}, cancel);
  GlobalFreeV(header);
  GlobalFreeV(bits);
  const std::vector<uint8_t>& expected = stream.Data();
  // Equal bytes also show that the default size setting passes the picture on as it was read,
  // since a resampled one would compress differently.
  EXPECT_EQ(Bytes(dir.Path() + "/new/deep/a.jpg"), std::string(expected.begin(), expected.end()));
}

TEST(BatchConvert, BmpDepthFollowsTheColourCount) {
  struct Case { int tag; int depth; };
  // For the palette tags up to 8 the colour count is two to the power of the tag. Tag 2 (4
  // colours) and tag 4 (16) fit in 4 bits, tag 5 (32) already needs 8, and tag 9 is full colour at
  // 24 bits.
  for (Case c : {Case{2, 4}, Case{4, 4}, Case{5, 8}, Case{8, 8}, Case{9, 24}}) {
    TTempFolder dir;
    // Only the last extension is exchanged, so this name stays a.png.bmp in the output folder.
    std::string a = PutGradientBmp(dir, "a.png.bmp", 40, 30);
    TrecConvert conv{dir.Path(), true, true, dir.Path() + "/out", false, gkBmp, "", ""};
    ASSERT_TRUE(RunBatchConversion(Plan(conv, {a}), conv, Condition(c.tag), LoadBmp, nullptr, 1).Errors.empty());
    std::string bytes = Bytes(dir.Path() + "/out/a.png.bmp");
    ASSERT_GE(bytes.size(), 54u);
    BITMAPINFOHEADER h;
    // The info header starts after the 14-byte file header and is 40 bytes long, which is why 54
    // bytes are required above. It is copied because that offset is not aligned for the structure.
    std::memcpy(&h, bytes.data() + 14, sizeof h);
    EXPECT_EQ(h.biBitCount, c.depth) << c.tag;
  }
}

TEST(BatchConvert, FailuresGoIntoTheErrorListAndLeaveDestinationsAlone) {
  TTempFolder dir;
  // These 13 bytes are one short of the 14-byte BMP file header, which gives the exact reason
  // expected below.
  std::string bad = dir.Put("in/bad.bmp", "not a picture");
  std::string good = PutGradientBmp(dir, "in/good.bmp", 4, 4);
  // This is the destination of bad.bmp. As the source cannot be read, its earlier content must
  // survive the run.
  std::string old = dir.Put("out/bad.gif", "old content");
  // A plain file in the place of a folder makes creating blocker/sub fail whatever rights the
  // tests run with, which a permission bit would not do for root.
  dir.Put("blocker", "a file where a folder should be");
  TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/out", false, gkGif, "", ""};
  TBatchOutcome outcome = RunBatchConversion(Plan(conv, {bad, good}), conv, Condition(3), LoadBmp, nullptr, 1);
  EXPECT_EQ(outcome.Errors,
            std::vector<std::string>{bad + " の読み込みに失敗しました。 (BMP のファイルヘッダーより短いファイルです)"});
  EXPECT_EQ(Bytes(old), "old content");
  EXPECT_TRUE(fs::exists(dir.Path() + "/out/good.gif"));

  // A folder that cannot be made, and then the file that cannot be written, BMP as the others; the
  // writer's reason follows the line.
  const std::string sub = dir.Path() + "/blocker/sub/";
  const struct {
    uint8_t kind;
    std::string reason;
  } writes[] = {{gkPng, "ファイルを保存できませんでした: " + sub + "good.png: Not a directory"},
                {gkBmp, "ファイルを保存できませんでした: " + sub + "good.bmp: Not a directory"},
                {gkJpeg, "ファイルを保存できませんでした: " + sub + "good.jpg: Not a directory"}};
  for (const auto& w : writes) {
    TrecConvert blocked{dir.Path() + "/in", true, true, dir.Path() + "/blocker/sub", false, w.kind, "", ""};
    // Tag 34 is JPEG at 80 %; tag 3 is a palette of 8 colours, for the two formats that can store
    // one.
    outcome = RunBatchConversion(Plan(blocked, {good}), blocked, Condition(w.kind == gkJpeg ? 34 : 3), LoadBmp, nullptr, 1);
    // The failed folder gives a line of its own and does not end the run: the file is still tried
    // and adds a second line with the system's reason.
    EXPECT_EQ(outcome.Errors, (std::vector<std::string>{"フォルダ " + dir.Path() + "/blocker/sub の作成に失敗しました。",
                                                        good + " 変換に失敗しました。 (" + w.reason + ")"}))
        << int(w.kind);
  }
  // A writer that works through a temporary file must not leave it behind, whether its file
  // succeeded or not.
  for (const auto& entry : fs::directory_iterator(dir.Path() + "/out"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Tag 9 keeps full colour, which a GIF palette of at most 256 entries cannot hold. The file is
// refused with a fixed text that has no path in front, and nothing is written.
TEST(BatchConvert, FullColourToGifIsRefused) {
  TTempFolder dir;
  std::string a = PutGradientBmp(dir, "a.bmp", 4, 4);
  TrecConvert conv{dir.Path(), true, false, "", false, gkGif, "", ""};
  TBatchOutcome outcome = RunBatchConversion(Plan(conv, {a}), conv, Condition(9), LoadBmp, nullptr, 1);
  EXPECT_EQ(outcome.Errors, std::vector<std::string>{kGifFullColourText});
  EXPECT_FALSE(fs::exists(dir.Path() + "/a.gif"));
}

TEST(BatchConvert, CancelStopsBeforeTheNextFile) {
  TTempFolder dir;
  std::vector<std::string> sources;
  for (int i = 0; i < 3; ++i) sources.push_back(PutGradientBmp(dir, Numbered("f", i, ".bmp"), 6, 6, i));
  TrecConvert conv{dir.Path(), true, false, "", false, gkPng, "", ""};
  // The second report comes after f0 is written and before f1 is begun, so exactly one file counts
  // as converted and a cancel is not an error.
  TCancelAt host(2);
  TBatchOutcome outcome = RunBatchConversion(Plan(conv, sources), conv, Condition(1), LoadBmp, &host, 1);
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_TRUE(outcome.Errors.empty());
  EXPECT_EQ(outcome.Converted, 1);
  EXPECT_TRUE(fs::exists(dir.Path() + "/f0.png"));
  EXPECT_FALSE(fs::exists(dir.Path() + "/f1.png"));
}

TEST(BatchConvert, ParallelRunWritesTheSameBytes) {
  TTempFolder dir;
  std::vector<std::string> sources;
  // Each picture has its own width and seed, so a result written under another file's name would
  // show as different bytes.
  for (int i = 0; i < 7; ++i) sources.push_back(PutGradientBmp(dir, Numbered("in/p", i, ".bmp"), 30 + i, 20, i));
  sources.push_back(dir.Put("in/broken.bmp", "BM"));
  std::vector<std::string> errors[2];
  for (int run = 0; run < 2; ++run) {
    TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + Numbered("/out", run, ""), false, gkPng, "", ""};
    TBatchCondition condition = Condition(6);
    // Diffusion hands the error of one pixel on to the next ones, so any working state shared
    // between jobs would change the output.
    condition.Dither = true;
    errors[run] = RunBatchConversion(Plan(conv, sources), conv, condition, LoadBmp, nullptr, run == 0 ? 1 : 4).Errors;
  }
  EXPECT_EQ(errors[0], errors[1]);
  // Rules out that the two lists are equal only because both are empty: the two-byte broken.bmp
  // has to be reported in each run.
  EXPECT_EQ(errors[0].size(), 1u);
  for (int i = 0; i < 7; ++i) {
    std::string name = Numbered("/p", i, ".png");
    std::string one = Bytes(dir.Path() + "/out0" + name);
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, Bytes(dir.Path() + "/out1" + name)) << name;
  }
}

// Side by side the run still reports a file being converted with the files done of all, and a
// cancel at the first report converts nothing.
TEST(BatchConvert, ParallelRunReportsProgressAndCancels) {
  TTempFolder dir;
  std::vector<std::string> sources;
  for (int i = 0; i < 6; ++i) sources.push_back(PutGradientBmp(dir, Numbered("in/f", i, ".bmp"), 12, 8, i));
  TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/out", false, gkPng, "", ""};
  TCancelAt never(0);
  TBatchOutcome outcome = RunBatchConversion(Plan(conv, sources), conv, Condition(3), LoadBmp, &never, 3);
  EXPECT_FALSE(outcome.Cancelled);
  EXPECT_EQ(outcome.Converted, 6);
  ASSERT_FALSE(never.phases.empty());
  EXPECT_EQ(never.phases[0], sources[0] + "を処理中 (0 / 6)");
  int last = 0;
  for (const std::string& phase : never.phases) {
    // Searched from the end, because the path at the front of the phase could hold the same two
    // characters.
    const size_t open = phase.rfind(" (");
    ASSERT_NE(open, std::string::npos) << phase;
    // What is left after cutting the wording, measured in bytes, must be the full path of one of
    // the sources. Which one is left open, since the order depends on the jobs.
    EXPECT_NE(std::find(sources.begin(), sources.end(), phase.substr(0, open - std::strlen("を処理中"))), sources.end())
        << phase;
    // The conversion stops at the blank after the number, so "3 / 6)" gives 3.
    const int done = std::stoi(phase.substr(open + 2));
    // The count may repeat, as several files are in progress at once, but it must not go back.
    EXPECT_GE(done, last) << phase;
    EXPECT_EQ(phase.substr(phase.size() - 5), " / 6)") << phase;
    last = done;
  }

  // The first run has already filled dir's output folder; only in a fresh one does a missing
  // f0.png prove that nothing was converted.
  TTempFolder other;
  TrecConvert conv2{dir.Path() + "/in", true, true, other.Path() + "/out", false, gkPng, "", ""};
  TCancelAt first(1);
  outcome = RunBatchConversion(Plan(conv2, sources), conv2, Condition(3), LoadBmp, &first, 3);
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_EQ(outcome.Converted, 0);
  EXPECT_FALSE(fs::exists(other.Path() + "/out/f0.png"));
}

namespace {

// Filling Smallest switches the run from one fixed condition to a search among the given formats.
// The floor is a PSNR in decibels.
TBatchCondition SmallestCondition(double floor, std::vector<TFileFormat> formats) {
  TBatchCondition c;
  c.Smallest = TBatchCondition::TSmallest{floor, std::move(formats)};
  return c;
}

}  // namespace

// With a quality floor every file becomes its smallest file reaching it, under its destination with
// the chosen format's extension; a file that no candidate reaches is an error naming the closest
// one and the others go on, one job or several alike. 64 colours fit a GIF palette exactly; the
// 3072 of the larger gradient do not come near 50 dB in 256.
TEST(BatchConvert, SmallestFileReachingTheFloorOrTheClosestNamed) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    TTempFolder dir;
    const std::string few = PutGradientBmp(dir, "in/few.bmp", 8, 8), many = PutGradientBmp(dir, "in/many.bmp", 64, 48);
    const std::string broken = dir.Put("in/broken.bmp", "BM");
    TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/out", false, gkPng, "", ""};
    const std::vector<std::string> sources = {broken, few, many};
    // The plan's names have no extension and the one of the chosen format is added on writing, so
    // the PNG named in conv plays no part in the result.
    const TBatchPlan plan = PlanBatchOfExtensions(conv, sources, {".gif"});
    const TBatchOutcome outcome =
        RunBatchConversion(plan, conv, SmallestCondition(50, {TFileFormat::Gif}), LoadBmp, nullptr, jobs);
    EXPECT_FALSE(outcome.Cancelled);
    // Converted counts the files the run has dealt with, the two failed ones included.
    EXPECT_EQ(outcome.Converted, 3);
    ASSERT_EQ(outcome.Errors.size(), 2u);
    EXPECT_EQ(outcome.Errors[0], broken + " の読み込みに失敗しました。 (BMP のファイルヘッダーより短いファイルです)");
    const std::string unreached = many + " PSNR 50.00 dB に届くファイルがありません。最良は ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The errors follow the order of the sources even with three jobs.
    EXPECT_EQ(outcome.Errors[1].rfind(unreached, 0), 0u) << outcome.Errors[1];
    EXPECT_NE(outcome.Errors[1].find(" dB (gif colors=256"), std::string::npos) << outcome.Errors[1];

    // Files has its entries in the order of the plan's sources: 0 is broken, 1 is few, 2 is many.
    const TBatchFileResult& written = outcome.Files[1];
    EXPECT_EQ(written.Status, TBatchFileStatus::Written);
    EXPECT_EQ(written.Destination, dir.Path() + "/out/few.gif");
    EXPECT_EQ(written.Format, TFileFormat::Gif);
    EXPECT_EQ(written.Parameter, "colors=64");
    ASSERT_TRUE(written.Quality);
    EXPECT_TRUE(written.Quality->Identical());
    // These four bytes are shared by the signatures GIF87a and GIF89a.
    EXPECT_EQ(Bytes(written.Destination).substr(0, 4), "GIF8");
    // A file that misses the floor still carries the quality of its closest candidate, but no
    // destination, because nothing was written for it.
    const TBatchFileResult& missed = outcome.Files[2];
    EXPECT_EQ(missed.Status, TBatchFileStatus::Failed);
    EXPECT_TRUE(missed.Destination.empty());
    ASSERT_TRUE(missed.Quality);
    EXPECT_LT(missed.Quality->Decibels(), 50);
    EXPECT_FALSE(fs::exists(dir.Path() + "/out/many.gif"));
  }
}

// The search reports within its file in the run's wording, the percent moving on through the
// file, and a cancel during it writes nothing and counts the file as not run.
TEST(BatchConvert, SmallestSearchReportsWithinItsFileAndCancels) {
  TTempFolder dir;
  const std::string a = PutGradientBmp(dir, "in/a.bmp", 24, 16);
  TrecConvert conv{dir.Path() + "/in", true, true, dir.Path() + "/out", false, gkPng, "", ""};
  const TBatchPlan plan = PlanBatchOfExtensions(conv, {a}, {".png", ".jpg"});
  const TBatchCondition condition = SmallestCondition(35, {TFileFormat::Png, TFileFormat::Jpeg});
  TCancelAt never(0);
  EXPECT_TRUE(RunBatchConversion(plan, conv, condition, LoadBmp, &never, 1).Errors.empty());
  ASSERT_GT(never.phases.size(), 2u);
  // With a single file the count stays at 0 of 1 until the end, so the wording does not change and
  // only the percent shows the search advancing.
  for (const std::string& phase : never.phases) EXPECT_EQ(phase, a + "を処理中 (0 / 1)");
  EXPECT_TRUE(std::is_sorted(never.percents.begin(), never.percents.end()));
  EXPECT_GT(never.percents.back(), 0);
  // Clears the first run's result, so that the check at the end sees only what the cancelled run
  // leaves.
  fs::remove_all(dir.Path() + "/out");

  TCancelAt second(2);  // the file's first report, then the search's first
  const TBatchOutcome outcome = RunBatchConversion(plan, conv, condition, LoadBmp, &second, 1);
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_EQ(outcome.Converted, 0);
  EXPECT_TRUE(outcome.Errors.empty());
  EXPECT_EQ(outcome.Files[0].Status, TBatchFileStatus::NotRun);
  // The folder itself must be back, since is_empty throws on a missing path: the run creates it
  // before the search is cancelled.
  EXPECT_TRUE(fs::is_empty(dir.Path() + "/out"));
}
