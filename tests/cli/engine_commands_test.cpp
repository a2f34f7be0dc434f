#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_run.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "formats/bmp_file.h"
#include "picture/rec_picture.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, so two missing files would compare as equal; tests that
// rely on equal bytes check one side for content or get it from a run that succeeded.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the lines without their line ends. Text after the last line end is dropped: "a\nb" gives
// one line, "a\nb\n" two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// These runs are in Japanese, the language of the batch listings and the panel labels.
class CliEngine : public ::testing::Test {
 protected:
  TCliResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunCli(args, config_.Path(), input, "ja_JP.UTF-8");
  }
  TTempFolder dir_, config_;
};

}  // namespace

TEST_F(CliEngine, VariantsPrintOneLinePerPanel) {
  std::string in = PutGradientBmp(dir_, "photo.bmp", 40, 30);
  TCliResult r = Run({"variants", in});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("16色\t(未計算)\t", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" dB")) << lines[0];
  EXPECT_EQ(lines[3].rfind("128色\t(未計算)\t", 0), 0u);
  EXPECT_EQ(lines[4].rfind("JPEG:80%\t", 0), 0u);
  EXPECT_NE(lines[7].find_first_of("0123456789"), std::string::npos);

  r = Run({"variants", in, "--tags", "4,9,34", "--png-size", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The Japanese label beside the language-neutral fields; every size is known.
  EXPECT_EQ(r.out.find("[{\"panel\":0,\"tag\":4,\"label\":\"16色\",\"format\":\"png\",\"colors\":16,"
                       "\"quality\":null,\"dither\":false,\"size\":"),
            0u)
      << r.out;
  EXPECT_EQ(r.out.find("\"size\":null"), std::string::npos);
  EXPECT_NE(r.out.find("{\"panel\":1,\"tag\":9,\"label\":\"1600万色\",\"format\":\"png\",\"colors\":null,"
                       "\"quality\":null,\"dither\":false,\"size\":"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"panel\":2,\"tag\":34,\"label\":\"JPEG:80%\",\"format\":\"jpg\",\"colors\":null,"
                       "\"quality\":80,\"dither\":false,\"size\":"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"psnr\":\"lossless\",\"ssim\":1.000000}"), std::string::npos) << r.out;  // the full-colour copy

  r = Run({"variants", in, "--select", "00000001", "--size", "10%", "--save-dir", dir_.Path() + "/saved"});
  ASSERT_EQ(r.code, 0) << r.err;
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(lines[size_t(i)].rfind(std::string("パターン") + (const char*[]){"１", "２", "３", "４"}[i] + "\t(未計算)\t", 0), 0u)
        << lines[size_t(i)];
  EXPECT_TRUE(fs::exists(dir_.Path() + "/saved/photo_パターン４.png"));

  EXPECT_EQ(Run({"variants", in, "--tags", "4,5,6,7,8,9,20,21,22"}).code, 2);  // a ninth
  EXPECT_EQ(Run({"variants", dir_.Path() + "/missing.bmp"}).code, 1);
}

// A tiny two-colour PNG: its full-colour variant cannot be smaller than the file itself, so it is
// marked in the text ("▲" before the size) and in the JSON ("larger": true); the two-colour
// variant of a much larger BMP is not.
TEST_F(CliEngine, VariantsMarkFilesAtLeastAsLargeAsTheSource) {
  const std::string bmp = PutGradientBmp(dir_, "photo.bmp", 64, 48), png = dir_.Path() + "/two.png";
  // The PNG is the source of the next runs, so the test stops here if it was not written.
  ASSERT_EQ(Run({"convert", bmp, png, "--colors", "2", "--dither"}).code, 0);
  TCliResult r = Run({"variants", png, "--tags", "9", "--png-size"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("1600万色\t▲", 0), 0u) << r.out;
  // The same run as JSON, where the mark is a field of its own and not part of the size.
  r = Run({"variants", png, "--tags", "9", "--png-size", "--json"});
  EXPECT_NE(r.out.find("\"larger\":true"), std::string::npos) << r.out;
  r = Run({"variants", bmp, "--tags", "1", "--png-size", "--json"});
  EXPECT_NE(r.out.find("\"larger\":false"), std::string::npos) << r.out;
}

// --skip-if-larger writes no destination that would not be smaller than its source and lists the
// source as skipped, not as an error; the other files are written as usual.
TEST_F(CliEngine, BatchSkipsResultsNotSmallerThanTheSource) {
  // Both pictures lie in the folder "in", so one batch run meets a file that shrinks and one that
  // does not.
  const std::string bmp = PutGradientBmp(dir_, "in/photo.bmp", 64, 48), png = dir_.Path() + "/in/two.png";
  ASSERT_EQ(Run({"convert", bmp, png, "--colors", "2", "--dither"}).code, 0);
  TCliResult r = Run({"batch", dir_.Path() + "/in", "--condition", "16M", "--format", "png", "--dst",
                      dir_.Path() + "/out", "--yes", "--skip-if-larger"});
  // A skipped file is not a failure, so the exit code stays 0.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir_.Path() + "/out/two.png"));
  EXPECT_TRUE(fs::exists(dir_.Path() + "/out/photo.png"));
  // The skipped path must stand on standard output right below its heading, and the next check
  // keeps it off standard error.
  EXPECT_NE(r.out.find("変換しませんでした。\n" + png + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(png), std::string::npos) << r.err;
  // Without the option both are written.
  r = Run({"batch", dir_.Path() + "/in", "--condition", "16M", "--format", "png", "--dst", dir_.Path() + "/all", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  // A destination folder of its own, so files from the first run cannot satisfy this check.
  EXPECT_TRUE(fs::exists(dir_.Path() + "/all/two.png"));
}

// --max-bytes picks the highest JPEG quality and the most colours whose file fits, and writes
// nothing when even the smallest does not fit.
TEST_F(CliEngine, ConvertMaxBytesPicksTheBestThatFits) {
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 64, 48);
  auto sizeOf = [&](const std::vector<std::string>& options, const std::string& name) {
    std::vector<std::string> args = {"convert", in, dir_.Path() + "/" + name};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Run(args).code, 0);
    return int64_t(fs::file_size(dir_.Path() + "/" + name));
  };
  const int64_t q60 = sizeOf({"--quality", "60"}, "q60.jpg"), q65 = sizeOf({"--quality", "65"}, "q65.jpg");
  ASSERT_LT(q60, q65);
  TCliResult r = Run({"convert", in, dir_.Path() + "/fit.jpg", "--max-bytes", std::to_string(q65 - 1)});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "quality=60 size=" + std::to_string(q60) + "\n");
  EXPECT_EQ(Bytes(dir_.Path() + "/fit.jpg"), Bytes(dir_.Path() + "/q60.jpg"));

  const int64_t c2 = sizeOf({"--colors", "2", "--dither"}, "c2.png"), c16 = sizeOf({"--colors", "16", "--dither"}, "c16.png"),
                c32 = sizeOf({"--colors", "32", "--dither"}, "c32.png");
  ASSERT_LT(c16, c32);
  r = Run({"convert", in, dir_.Path() + "/fit.png", "--max-bytes", std::to_string(c32 - 1), "--dither"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "colors=16 size=" + std::to_string(c16) + "\n");
  EXPECT_EQ(Bytes(dir_.Path() + "/fit.png"), Bytes(dir_.Path() + "/c16.png"));

  r = Run({"convert", in, dir_.Path() + "/none.png", "--max-bytes", std::to_string(c2 - 1), "--dither"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("2色 でも " + std::to_string(c2) + " バイトで、" + std::to_string(c2 - 1) + " バイトを超えます"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_.Path() + "/none.png"));
  EXPECT_EQ(Run({"convert", in, dir_.Path() + "/x.gif", "--max-bytes", "2K"}).code, 2);
  EXPECT_EQ(Run({"convert", in, dir_.Path() + "/x.jpg", "--max-bytes", "2G"}).code, 2);
  EXPECT_EQ(Run({"convert", in, dir_.Path() + "/x.jpg", "--max-bytes", "1K", "--quality", "50"}).code, 2);
}

// The number of distinct colours of a PNG or GIF file as netpbm decodes it; -1 without netpbm.
int DecodedColours(const std::string& path) {
  const std::string decoder = path.ends_with(".gif") ? "giftopnm" : "pngtopnm";
  if (std::system(("command -v " + decoder + " ppmhist >/dev/null").c_str()) != 0) return -1;
  FILE* pipe = popen((decoder + " " + ShellQuote(path) + " | ppmhist -noheader | wc -l").c_str(), "r");
  if (!pipe) return -1;
  const std::string count = ReadAll(pipe);
  pclose(pipe);
  return std::stoi(count);
}

// variants --colors adds a line for a palette of exactly that many colours after the panels, whose
// quality lies between those of the powers of two around it; batch --condition 100 converts every
// file to 100 colours.
TEST_F(CliEngine, VariantsAndBatchTakeAnyColourCount) {
  const std::string in = PutGradientBmp(dir_, "in/photo.bmp", 64, 48);
  TCliResult r = Run({"variants", in, "--tags", "6,7", "--colors", "100"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  ASSERT_EQ(lines[2].rfind("100色\t(未計算)\t", 0), 0u) << lines[2];
  auto decibels = [](const std::string& line) { return std::stod(line.substr(line.rfind('\t') + 1)); };
  EXPECT_GT(decibels(lines[2]), decibels(lines[0]));
  EXPECT_LT(decibels(lines[2]), decibels(lines[1]));
  r = Run({"variants", in, "--tags", "6", "--colors", "100", "--json", "--png-size"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(",{\"panel\":null,\"tag\":null,\"label\":\"100色\",\"format\":\"png\",\"colors\":100,"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("null,\"larger\""), std::string::npos) << r.out;  // the size is measured
  EXPECT_EQ(Run({"variants", in, "--colors", "1"}).code, 2);

  r = Run({"batch", dir_.Path() + "/in", "--condition", "100", "--format", "gif", "--dst", dir_.Path() + "/out", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  const int decoded = DecodedColours(dir_.Path() + "/out/photo.gif");
  if (decoded < 0) GTEST_SKIP() << "netpbm missing: colour counts not checked by an independent decoder";
  EXPECT_EQ(decoded, 100);
}

// Every "size" of a variants --json array, in order.
std::vector<int64_t> JsonSizes(const std::string& json) {
  std::vector<int64_t> sizes;
  for (size_t at = 0; (at = json.find("\"size\":", at)) != std::string::npos; at += 7)
    sizes.push_back(std::stoll(json.substr(at + 7)));
  return sizes;
}

// The count variant of variants --colors is one more candidate of --max-bytes (chosen by the same
// rule as the panels: the highest quality figure that fits) and one more file of --save-dir, whose
// bytes are the size it reports, plain and optimised.
TEST_F(CliEngine, VariantsColourCountTakesPartInMaxBytesAndSaveDir) {
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 64, 48);
  for (const char* optimize : {"--png-size", "--optimize"}) {
    const std::string out = dir_.Path() + "/saved" + optimize;
    const TCliResult r = Run({"variants", in, "--tags", "6,7", "--colors", "100", "--png-size", optimize, "--json",
                              "--save-dir", out});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<int64_t> sizes = JsonSizes(r.out);
    ASSERT_EQ(sizes.size(), 3u) << r.out;
    EXPECT_EQ(int64_t(fs::file_size(out + "/photo_100色.png")), sizes[2]) << optimize;
    EXPECT_EQ(int64_t(fs::file_size(out + "/photo_128色.png")), sizes[1]) << optimize;
    const int decoded = DecodedColours(out + "/photo_100色.png");
    if (decoded >= 0) {
      EXPECT_EQ(decoded, 100) << optimize;
    }
  }
  const std::vector<int64_t> plain = JsonSizes(Run({"variants", in, "--tags", "6,7", "--colors", "100", "--png-size", "--json"}).out);
  const std::vector<int64_t> optimised =
      JsonSizes(Run({"variants", in, "--tags", "6,7", "--colors", "100", "--optimize", "--png-size", "--json"}).out);
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(optimised.size(), 3u);
  EXPECT_LT(optimised[2], plain[2]);  // the count variant is measured optimised too
  ASSERT_LT(plain[0], plain[2]);
  ASSERT_LT(plain[2], plain[1]);  // 64 < 100 < 128 colours in bytes, and so in quality
  const struct {
    int64_t limit;
    const char* line;
  } fits[] = {{plain[1], "128色\t"}, {plain[1] - 1, "100色\t"}, {plain[2], "100色\t"}, {plain[2] - 1, "64色\t"}};
  for (const auto& f : fits) {
    const TCliResult r = Run({"variants", in, "--tags", "6,7", "--colors", "100", "--max-bytes", std::to_string(f.limit)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    EXPECT_EQ(r.out.rfind(f.line, 0), 0u) << f.limit << ": " << r.out;
  }
  const TCliResult json = Run({"variants", in, "--tags", "6,7", "--colors", "100", "--max-bytes", std::to_string(plain[2]), "--json"});
  EXPECT_EQ(json.out.rfind("[{\"panel\":null,\"tag\":null,\"label\":\"100色\"", 0), 0u) << json.out;
  EXPECT_EQ(Run({"variants", in, "--tags", "6,7", "--colors", "100", "--max-bytes", std::to_string(plain[0] - 1)}).code, 1);
}

// The "ssim" of variants --json is what scikit-image's structural_similarity finds between the
// picture and the saved variant file.
TEST_F(CliEngine, VariantsSsimMatchesTheReferenceImplementation) {
  if (std::system("/usr/bin/python3 -c 'import skimage.metrics, PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "scikit-image missing: the structural similarity is not checked";
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 50, 150);  // rows for several bands
  TCliResult r = Run({"variants", in, "--tags", "4,34", "--json", "--save-dir", dir_.Path() + "/out"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* file : {"photo_16色.png", "photo_JPEG80%.jpg"}) {
    const std::string command =
        "/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; from skimage.metrics import "
        "structural_similarity as s; a, b = (numpy.asarray(Image.open(f).convert(\"RGB\")) for f in sys.argv[1:]); "
        "print(\"%.6f\" % s(a, b, channel_axis=2, data_range=255))' " +
        ShellQuote(in) + " " + ShellQuote(dir_.Path() + "/out/" + file);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected = ReadAll(pipe);
    pclose(pipe);
    ASSERT_FALSE(expected.empty()) << file;
    expected.pop_back();
    EXPECT_NE(r.out.find("\"ssim\":" + expected + "}"), std::string::npos) << file << " " << expected << "\n" << r.out;
  }
}

// Any colour count 2 … 256 makes a file of exactly that many colours (PNG and GIF), and
// --max-bytes --every-count bisects over every count, writing the file of the count it names.
TEST_F(CliEngine, ConvertMakesAnyColourCount) {
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 64, 48);
  for (const char* n : {"3", "7", "100", "255"}) {
    for (const char* ext : {".png", ".gif"}) {
      const std::string out = dir_.Path() + "/c" + n + ext;
      TCliResult r = Run({"convert", in, out, "--colors", n, "--dither"});
      ASSERT_EQ(r.code, 0) << r.err;
      const int decoded = DecodedColours(out);
      if (decoded < 0) GTEST_SKIP() << "netpbm missing: colour counts not checked by an independent decoder";
      EXPECT_EQ(decoded, std::stoi(n)) << out;
    }
  }
  const int64_t c100 = int64_t(fs::file_size(dir_.Path() + "/c100.png"));
  TCliResult r = Run({"convert", in, dir_.Path() + "/fit.png", "--max-bytes", std::to_string(c100), "--every-count",
                      "--dither"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.out.rfind("colors=", 0), 0u) << r.out;
  const std::string chosen = r.out.substr(7, r.out.find(' ') - 7);
  EXPECT_GE(std::stoi(chosen), 100) << r.out;
  EXPECT_NE(std::stoi(chosen) & (std::stoi(chosen) - 1), 0) << "a power of two: " << r.out;
  ASSERT_EQ(Run({"convert", in, dir_.Path() + "/again.png", "--colors", chosen, "--dither"}).code, 0);
  EXPECT_EQ(Bytes(dir_.Path() + "/fit.png"), Bytes(dir_.Path() + "/again.png"));
  EXPECT_LE(int64_t(fs::file_size(dir_.Path() + "/fit.png")), c100);
  EXPECT_EQ(Run({"convert", in, dir_.Path() + "/x.png", "--every-count"}).code, 2);
}

// variants --max-bytes answers the variant of the selection with the highest quality figure that
// fits: the lossless full-colour variant when everything fits, another one when it does not.
TEST_F(CliEngine, VariantsMaxBytesAnswersTheBestFittingVariant) {
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 64, 48);
  // One megabyte holds all three variants, so quality alone decides and the lossless one wins.
  TCliResult r = Run({"variants", in, "--tags", "4,9,34", "--max-bytes", "1M"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("1600万色\t", 0), 0u) << r.out;
  EXPECT_EQ(Lines(r.out).size(), 1u);
  r = Run({"variants", in, "--tags", "9", "--png-size", "--json"});
  // "size": with its quotes and colon is seven characters long; stoll then reads up to the comma.
  const size_t at = r.out.find("\"size\":") + 7;
  const int64_t fullSize = std::stoll(r.out.substr(at));
  // One byte below the full-colour file excludes that variant and must lead to another one.
  r = Run({"variants", in, "--tags", "4,9,34", "--max-bytes", std::to_string(fullSize - 1)});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("1600万色"), std::string::npos) << r.out;
  // No picture file fits into 10 bytes, so the command fails with 1.
  EXPECT_EQ(Run({"variants", in, "--tags", "4,9,34", "--max-bytes", "10"}).code, 1);
}

TEST_F(CliEngine, BatchNamesRefusalsAndErrors) {
  TCliResult r = Run({"batch", dir_.Path()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "指定されたフォルダに画像ファイルが１つも見つかりませんでした。\n");

  std::string a = PutGradientBmp(dir_, "a.bmp", 10, 8), b = PutGradientBmp(dir_, "sub/a.bmp", 6, 6);
  r = Run({"batch", dir_.Path(), "--condition", "jpeg80", "--dry-run"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("    " + a + "\t-> " + dir_.Path() + "/a.jpg\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    " + b + "\t-> " + dir_.Path() + "/a0000.jpg\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_.Path() + "/a.jpg"));

  // The same folder and format without prefix or suffix would overwrite the sources.
  r = Run({"batch", dir_.Path(), "--condition", "16", "--format", "bmp", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "現在の設定では、以下の変換元ファイルが上書きされます。実行できません。\n" + a + "\n");

  EXPECT_EQ(Run({"batch", dir_.Path(), "--condition", "16M", "--format", "gif", "--yes"}).code, 1);
  EXPECT_EQ(Run({"batch", dir_.Path(), "--condition", "jpeg80", "--format", "png", "--yes"}).code, 2);

  // Answering no converts nothing; yes converts.
  EXPECT_EQ(Run({"batch", dir_.Path(), "--condition", "16", "--prefix", "s_"}, "n").code, 0);
  EXPECT_FALSE(fs::exists(dir_.Path() + "/s_a.png"));
  r = Run({"batch", dir_.Path(), "--condition", "16", "--prefix", "s_", "--suffix", "_x"}, "y");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_.Path() + "/s_a_x.png"));
  EXPECT_TRUE(fs::exists(dir_.Path() + "/s_a0000_x.png"));

  dir_.Put("sub/broken.bmp", "BM");
  r = Run({"batch", dir_.Path() + "/sub", "--condition", "16", "--dst", dir_.Path() + "/out", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("エラーが発生しました。\n" + dir_.Path() + "/sub/broken.bmp の読み込みに失敗しました。 (BMP のファイルヘッダーより短いファイルです)\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(dir_.Path() + "/out/a.png"));
}

TEST_F(CliEngine, ParallelBatchWritesTheSameFiles) {
  // Nine pictures, more than the five jobs, with widths from 20 to 28, so results mixed up between
  // jobs would differ.
  for (int i = 0; i < 9; ++i) PutGradientBmp(dir_, "in/d" + std::to_string(i) + "/p.bmp", 20 + i, 16, i);
  for (const char* jobs : {"1", "5"}) {
    // All sources are called p.bmp; --keep-tree keeps them apart by folder, so a name does not
    // depend on which job ends first.
    TCliResult r = Run({"batch", dir_.Path() + "/in", "--condition", "64", "--dither", "--keep-tree", "--dst",
                        dir_.Path() + "/out" + jobs, "--yes", "--jobs", jobs});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  for (int i = 0; i < 9; ++i) {
    std::string name = "/d" + std::to_string(i) + "/p.png";
    std::string one = Bytes(dir_.Path() + "/out1" + name);
    // Without this, files missing from both folders would count as equal.
    EXPECT_FALSE(one.empty()) << name;
    EXPECT_EQ(one, Bytes(dir_.Path() + "/out5" + name)) << name;
  }
}

// --refine and --dither-mode reach the palette variants of variants and batch; a stored
// "Reduction" setting is their default, and --refine 0 overrides it.
TEST_F(CliEngine, ReductionQualityReachesVariantsAndBatch) {
  std::string in = PutGradientBmp(dir_, "in/photo.bmp", 60, 40);
  // Saves the 16-colour and the JPEG variant into a folder and returns the bytes of the first; the
  // JPEG is read from the folder later.
  auto saved = [&](const std::string& folder, std::vector<std::string> options) {
    std::vector<std::string> args = {"variants", in, "--tags", "4,34", "--save-dir", dir_.Path() + "/" + folder};
    args.insert(args.end(), options.begin(), options.end());
    TCliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return Bytes(dir_.Path() + "/" + folder + "/photo_16色.png");
  };
  const std::string plain = saved("plain", {}), refined = saved("refined", {"--refine", "--dither"});
  EXPECT_FALSE(plain.empty());
  EXPECT_NE(refined, plain);
  EXPECT_NE(saved("clamped", {"--refine", "--dither", "--dither-mode", "clamped"}), refined);
  const std::string jpeg = Bytes(dir_.Path() + "/plain/photo_JPEG80%.jpg");
  EXPECT_FALSE(jpeg.empty());
  // The reduction options concern palettes, so the JPEG must not change by a byte. The colon of
  // its label is left out of the file name.
  EXPECT_EQ(jpeg, Bytes(dir_.Path() + "/refined/photo_JPEG80%.jpg"));
  EXPECT_EQ(Run({"variants", in, "--dither-mode", "soft"}).code, 2);

  auto batch = [&](const std::string& folder, std::vector<std::string> options) {
    std::vector<std::string> args = {"batch", dir_.Path() + "/in", "--condition", "16", "--format", "png",
                                     "--dst",  dir_.Path() + "/" + folder, "--yes"};
    args.insert(args.end(), options.begin(), options.end());
    TCliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return Bytes(dir_.Path() + "/" + folder + "/photo.png");
  };
  const std::string batchPlain = batch("b0", {});
  // variants and batch must give the same file for the same condition, which ties the two commands
  // together.
  EXPECT_EQ(batchPlain, plain);
  const std::string batchRefined = batch("b1", {"--refine"});
  EXPECT_NE(batchRefined, batchPlain);
  {
    // The setting is written by the test process itself, so its own environment must point to the
    // folder that RunCli hands to the program.
    TScopedEnv settings("XDG_CONFIG_HOME", config_.Path());
    // With this value stored, a batch without options must equal the one with --refine, and an
    // explicit --refine=0 must bring back the plain file.
    SetRegistryVal(HKEY_CURRENT_USER, "SOFTWARE\\QUILLO\\Pikra", "Reduction", "5,0");
  }
  EXPECT_EQ(batch("b2", {}), batchRefined);
  EXPECT_EQ(batch("b3", {"--refine=0"}), batchPlain);
}

namespace {

// The number after "size": in the JSON object of a tag; -1 when it has none.
long SizeOfTag(const std::string& json, int tag) {
  const size_t object = json.find("\"tag\":" + std::to_string(tag) + ",");
  if (object == std::string::npos) return -1;
  const size_t size = json.find("\"size\":", object);
  return size == std::string::npos ? -1 : std::strtol(json.c_str() + size + 7, nullptr, 10);
}

}  // namespace

// WebP and AVIF variants are chosen by tag number or by the words a user types; their sizes are
// always known, saved under their formats' extensions, and they serve as batch conditions.
TEST_F(CliEngine, WebpAndAvifVariantsByTagsWordsAndAsBatchConditions) {
  const std::string in = PutGradientBmp(dir_, "photo.bmp", 40, 30);
  TCliResult r = Run({"variants", in, "--tags", "4,webp80,webp-lossless,avif50", "--json", "--save-dir", dir_.Path() + "/saved"});
  ASSERT_EQ(r.code, 0) << r.err;
  struct Case { int tag; const char* object; const char* file; const char* brand; size_t at; };
  const Case cases[] = {
      {54, "{\"panel\":1,\"tag\":54,\"label\":\"WebP:80%\",\"format\":\"webp\",\"colors\":null,\"quality\":80,",
       "photo_WebP80%.webp", "WEBP", 8},
      {59, "{\"panel\":2,\"tag\":59,\"label\":\"WebP:ロスレス\",\"format\":\"webp\",\"colors\":null,\"quality\":null,",
       "photo_WebPロスレス.webp", "WEBP", 8},
      {68, "{\"panel\":3,\"tag\":68,\"label\":\"AVIF:50%\",\"format\":\"avif\",\"colors\":null,\"quality\":50,",
       "photo_AVIF50%.avif", "ftypavif", 4},
  };
  for (const Case& c : cases) {
    EXPECT_NE(r.out.find(c.object), std::string::npos) << c.tag << "\n" << r.out;
    const std::string bytes = Bytes(dir_.Path() + "/saved/" + c.file);
    EXPECT_EQ(static_cast<long>(bytes.size()), SizeOfTag(r.out, c.tag)) << c.file;
    EXPECT_EQ(bytes.substr(c.at, std::strlen(c.brand)), c.brand) << c.file;
  }
  EXPECT_NE(r.out.find("\"psnr\":\"lossless\""), std::string::npos) << r.out;  // lossless WebP
  // The panels' files of a photograph are those convert writes with the same quality (lossless WebP
  // with convert's effort).
  const std::string photo = std::string(PIKRA_TESTDATA_DIR) + "/photos/chelsea-crop.png";
  ASSERT_EQ(Run({"variants", photo, "--tags", "webp80,webp-lossless,avif50", "--save-dir", dir_.Path() + "/photo"}).code, 0);
  for (const auto& [file, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"chelsea-crop_WebPロスレス.webp", {"--lossless"}}, {"chelsea-crop_WebP80%.webp", {"--quality", "80"}},
           {"chelsea-crop_AVIF50%.avif", {"--quality", "50"}}}) {
    std::vector<std::string> args = {"convert", photo, dir_.Path() + "/converted" + fs::path(file).extension().string()};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(Run(args).code, 0) << file;
    EXPECT_EQ(Bytes(args[2]), Bytes(dir_.Path() + "/photo/" + file)) << file;
  }
  // The same panels by their numbers, with their English labels.
  r = RunCli({"variants", in, "--tags", "54,59,68"}, config_.Path(), "", "C");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("WebP:80%\t" + std::to_string(SizeOfTag(Run({"variants", in, "--tags", "54", "--json"}).out, 54)) + "\t", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("WebP:lossless\t", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("AVIF:50%\t", 0), 0u) << lines[2];
  for (const char* wrong : {"webp82", "avif-lossless", "t79", "79"})
    EXPECT_EQ(Run({"variants", in, "--tags", wrong}).code, 2) << wrong;

  // As a batch condition: written in the condition's format, which is the only one it offers.
  fs::create_directories(dir_.Path() + "/in");
  fs::copy_file(in, dir_.Path() + "/in/photo.bmp");
  struct Batch { const char* condition; const char* written; const char* brand; size_t at; };
  for (const Batch& b : {Batch{"webp80", "photo.webp", "WEBP", 8}, Batch{"WebP:ロスレス", "photo.webp", "WEBP", 8},
                         Batch{"avif50", "photo.avif", "ftypavif", 4}}) {
    const std::string out = dir_.Path() + "/out_" + std::to_string(std::strlen(b.condition));
    r = Run({"batch", dir_.Path() + "/in", "--condition", b.condition, "--dst", out, "--yes", "--no-recursive"});
    ASSERT_EQ(r.code, 0) << b.condition << " " << r.err;
    EXPECT_EQ(Bytes(out + "/" + b.written).substr(b.at, std::strlen(b.brand)), b.brand) << b.condition;
  }
  r = Run({"batch", dir_.Path() + "/in", "--condition", "avif50", "--format", "png", "--dst", dir_.Path() + "/no", "--yes"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("変換条件 AVIF 50% は png で書き出せません"), std::string::npos) << r.err;
  // "40" stays a colour count, not a tag.
  r = Run({"batch", dir_.Path() + "/in", "--condition", "40", "--dst", dir_.Path() + "/forty", "--yes", "--no-recursive"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_.Path() + "/forty/photo.png"));
}
