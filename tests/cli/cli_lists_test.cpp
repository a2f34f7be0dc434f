// pikra-cli for scripts and job runners: batch file lists (lines or NUL-separated) name and number
// files as the folder batch does, --update resumes an interrupted run, --json gives one valid JSON
// object a line whatever the file names hold (read back with Python's json module), the locale
// chooses one language for the whole run, and a run sharded over GNU parallel writes what one
// batch writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cli/cli_run.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = Bytes(entry.path().string());
  return files;
}

// The JSON lines as Python's json module reads them: for each object its keys in order, then
// key=value lines (texts as the hex of their file-system bytes, so that every name compares
// exactly); "invalid" for a line that does not parse.
std::string ReadJsonLines(const TTempFolder& dir, const std::string& lines) {
  const std::string file = dir.Put("lines.jsonl", lines);
  const std::string script =
      "import json, os, sys\n"
      "for line in open(sys.argv[1], encoding='utf-8', errors='surrogateescape'):\n"
      "    try:\n"
      "        o = json.loads(line)\n"
      "    except ValueError:\n"
      "        print('invalid'); continue\n"
      "    print(','.join(o))\n"
      "    for k, v in o.items():\n"
      "        print(k + '=' + (os.fsencode(v).hex() if isinstance(v, str) else json.dumps(v)))\n";
  const std::string py = dir.Put("read.py", script);
  FILE* pipe = popen(("python3 " + ShellQuote(py) + " " + ShellQuote(file) + " 2>&1").c_str(), "r");
  std::string out = pipe ? ReadAll(pipe) : "";
  if (pipe) pclose(pipe);
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += std::string{digits[c >> 4], digits[c & 15]};
  return hex;
}

bool HasJapanese(const std::string& text) {
  // Kana, kanji and full-width forms are three-byte sequences led by E3 … E9 or EF.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0xE3 && b <= 0xE9) || b == 0xEF;
  });
}

class CliLists : public ::testing::Test {
 protected:
  void SetUp() override {
    int seed = 0;
    for (const char* name : {"a/x.bmp", "b/x.bmp", "b/c/y.bmp", "z.bmp"}) sources_.push_back(PutGradientBmp(src_, name, 9, 7, ++seed));
  }
  TCliResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunCli(args, config_.Path(), input);
  }
  std::vector<std::string> Batch(const std::string& dst, std::vector<std::string> more) {
    std::vector<std::string> args = {"--condition", "16", "--format", "png", "--dst", dst, "--yes"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  TTempFolder src_, dir_, config_;
  std::vector<std::string> sources_;
};

// A list gives the destinations of the folder: the same tree below --root with --keep-tree, the
// same numbering of colliding names without it; lines and NUL-separated names alike.
TEST_F(CliLists, FileListsNameAndNumberAsTheFolderDoes) {
  std::string lines, nul;
  for (const std::string& s : sources_) lines += s + "\n", nul += s + '\0';
  const std::string listFile = dir_.Put("list.txt", lines), nulFile = dir_.Put("list0", nul);
  for (bool keepTree : {true, false}) {
    SCOPED_TRACE(keepTree ? "keep tree" : "flat");
    const std::vector<std::string> tree = keepTree ? std::vector<std::string>{"--keep-tree"} : std::vector<std::string>{};
    const std::string out = dir_.Path() + (keepTree ? "/tree-" : "/flat-");
    std::vector<std::string> folder = {"batch", src_.Path()};
    for (const std::string& a : Batch(out + "folder", tree)) folder.push_back(a);
    ASSERT_EQ(Run(folder).code, 0);
    const auto expected = Tree(out + "folder");
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected.count(keepTree ? "b/c/y.png" : "x0000.png"), 1u);

    std::vector<std::string> more = tree;
    if (keepTree) more.insert(more.end(), {"--root", src_.Path()});
    std::vector<std::string> fromLines = {"batch", "--files-from", listFile};
    for (const std::string& a : Batch(out + "lines", more)) fromLines.push_back(a);
    ASSERT_EQ(Run(fromLines).code, 0);
    EXPECT_EQ(Tree(out + "lines"), expected);
    std::vector<std::string> fromNul = {"batch", "-0", "--files-from", "-"};
    for (const std::string& a : Batch(out + "nul", more)) fromNul.push_back(a);
    ASSERT_EQ(RunCliFrom(nulFile, fromNul, config_.Path()).code, 0);
    EXPECT_EQ(Tree(out + "nul"), expected);
  }
}

TEST_F(CliLists, WrongListOptionsAreUsageErrors) {
  const std::string list = dir_.Put("list.txt", sources_[0] + "\n");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* error;
  } cases[] = {
      {{"batch", "--files-from", "-", "--dst", dir_.Path()}, 2, "a list read from standard input needs --yes or --dry-run"},
      {{"batch", "--files-from", list, "--dst", dir_.Path(), "--keep-tree"}, 2, "--keep-tree with --files-from needs --root"},
      {{"batch", "--files-from", list}, 2, "--files-from needs --dst"},
      {{"batch", src_.Path(), "-0"}, 2, "-0 needs --files-from"},
      {{"batch", src_.Path(), "--root", src_.Path()}, 2, "--root needs --files-from"},
      {{"batch", "--files-from", list, src_.Path(), "--dst", dir_.Path()}, 2, "too many arguments"},
      {{"batch", "--files-from", dir_.Path() + "/none", "--dst", dir_.Path(), "--yes"}, 1, "the file list cannot be read"},
  };
  for (const auto& c : cases) {
    const TCliResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// --update leaves a destination newer than its source as it is and converts the rest; the JSON
// lines say which.
TEST_F(CliLists, UpdateResumesAnInterruptedRun) {
  const std::string dst = dir_.Path() + "/out";
  std::vector<std::string> first = {"batch", src_.Path(), "--keep-tree"};
  for (const std::string& a : Batch(dst, {})) first.push_back(a);
  ASSERT_EQ(Run(first).code, 0);
  const auto complete = Tree(dst);
  // "Interrupted": one file never written, one left from before the source changed, one newer.
  fs::remove(dst + "/z.png");
  const std::string stale = dst + "/a/x.png", newer = dst + "/b/x.png";
  std::ofstream(stale) << "stale";
  std::ofstream(newer) << "newer";
  const auto now = fs::last_write_time(sources_[0]);
  fs::last_write_time(stale, now - std::chrono::hours(1));
  for (const std::string& s : sources_) fs::last_write_time(s, now);
  fs::last_write_time(newer, now + std::chrono::hours(1));
  fs::last_write_time(dst + "/b/c/y.png", now + std::chrono::hours(1));
  std::vector<std::string> again = first;
  again.insert(again.end(), {"--update", "--json", "--jobs", "1"});
  const TCliResult r = Run(again);
  ASSERT_EQ(r.code, 0) << r.err;
  auto expected = complete;
  expected["b/x.png"] = "newer";
  EXPECT_EQ(Tree(dst), expected);
  const std::string read = ReadJsonLines(dir_, r.out);
  const auto status = [&](const std::string& source) {
    const std::string key = "source=" + Hex(source) + "\n";
    const size_t at = read.find(key);
    return at == std::string::npos ? std::string() : read.substr(at + key.size(), read.find('\n', at + key.size()) - at - key.size());
  };
  EXPECT_EQ(status(sources_[0]), "destination=" + Hex(stale)) << read;
  EXPECT_EQ(status(sources_[1]), "status=" + Hex("up-to-date")) << read;
  EXPECT_EQ(status(sources_[2]), "status=" + Hex("up-to-date")) << read;
  EXPECT_EQ(status(sources_[3]), "destination=" + Hex(dst + "/z.png")) << read;
}

// Names with quotes, backslashes, control characters and bytes that are no UTF-8 come back exactly
// from every JSON line; the fields of batch, convert, smallest and info are there in their order.
TEST_F(CliLists, JsonLinesAreValidForAnyName) {
  const std::string odd = "q\"b\\s\tc\x01" "\xff\xfe" "é";
  const std::string in = PutGradientBmp(dir_, "in/" + odd + ".bmp", 6, 5);
  const std::string broken = dir_.Put("in/broken.bmp", "BM not really");
  const std::string out = dir_.Path() + "/out";
  // 256 colours keep the picture's own 30: the file is lossless.
  TCliResult r = Run({"batch", dir_.Path() + "/in", "--condition", "256", "--format", "png", "--dst", out, "--yes", "--json"});
  EXPECT_EQ(r.code, 1);
  const std::string written = out + "/" + odd + ".png";
  EXPECT_EQ(ReadJsonLines(dir_, r.out),
            "source,destination,status,bytes_before,bytes_after,psnr,width,height,format,reason\n"
            "source=" + Hex(broken) + "\ndestination=" + Hex(out + "/broken.png") + "\nstatus=" + Hex("failed") +
                "\nbytes_before=13\nbytes_after=null\npsnr=null\nwidth=null\nheight=null\nformat=" + Hex("png") +
                "\nreason=" + Hex(broken + ": could not be read (shorter than a BMP file header).") + "\n"
            "source,destination,status,bytes_before,bytes_after,psnr,width,height,format\n"
            "source=" + Hex(in) + "\ndestination=" + Hex(written) + "\nstatus=" + Hex("written") + "\nbytes_before=" +
                std::to_string(fs::file_size(in)) + "\nbytes_after=" + std::to_string(fs::file_size(written)) +
                "\npsnr=" + Hex("lossless") + "\nwidth=6\nheight=5\nformat=" + Hex("png") + "\n");

  r = Run({"convert", in, dir_.Path() + "/c.jpg", "--json", "--quality", "90"});
  EXPECT_EQ(r.code, 0);
  const std::string convert = ReadJsonLines(dir_, r.out);
  EXPECT_EQ(convert.rfind("source,destination,status,bytes_before,bytes_after,psnr,width,height,format\nsource=" + Hex(in), 0), 0u)
      << convert;
  EXPECT_NE(convert.find("bytes_after=" + std::to_string(fs::file_size(dir_.Path() + "/c.jpg")) + "\n"), std::string::npos);
  EXPECT_NE(convert.find("\npsnr=3"), std::string::npos) << convert;  // a JPEG figure in decibels, in the 30s

  fs::create_directories(dir_.Path() + "/sm");
  r = Run({"smallest", in, dir_.Path() + "/sm", "--min-psnr", "30", "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string smallest = ReadJsonLines(dir_, r.out);
  EXPECT_EQ(smallest.rfind("file,format,parameter,size,psnr\nfile=" + Hex(dir_.Path() + "/sm/" + odd + "."), 0), 0u)
      << smallest;

  r = Run({"info", "--json", in, broken});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadJsonLines(dir_, r.out), "source,status,width,height,bits,colors,bytes\nsource=" + Hex(in) +
                                            "\nstatus=" + Hex("read") + "\nwidth=6\nheight=5\nbits=24\ncolors=30\nbytes=" +
                                            std::to_string(fs::file_size(in)) + "\nsource,status,reason\nsource=" +
                                            Hex(broken) + "\nstatus=" + Hex("failed") + "\nreason=" +
                                            Hex("shorter than a BMP file header") + "\n");
}

// The locale gives one language to everything a run prints: LC_ALL before LC_MESSAGES before
// LANG, Japanese for "ja…", English otherwise.
TEST_F(CliLists, OneLanguagePerRun) {
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},
      {"batch", src_.Path(), "--dst", dir_.Path(), "--dry-run"},
      {"info", dir_.Path() + "/missing.png"},
      {"variants", sources_[0], "--tags", "4,9,34"},
      {"convert", sources_[0], "x.tif"},
  };
  const struct {
    const char* environment;
    bool japanese;
  } locales[] = {
      {"LC_ALL=C LANG=ja_JP.UTF-8", false},
      {"LC_ALL= LC_MESSAGES=ja_JP.UTF-8 LANG=C", true},
      {"LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8", true},
      {"LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8", false},
      {"LC_ALL=ja LANG=C", true},
  };
  for (const auto& locale : locales)
    for (const auto& args : runs) {
      std::string command = "env " + std::string(locale.environment) + " XDG_CONFIG_HOME=" + ShellQuote(config_.Path()) +
                            " " + ShellQuote(PIKRA_CLI);
      for (const std::string& a : args) command += " " + ShellQuote(a);
      FILE* pipe = popen((command + " 2>&1").c_str(), "r");
      ASSERT_TRUE(pipe);
      const std::string all = ReadAll(pipe);
      pclose(pipe);
      EXPECT_EQ(HasJapanese(all), locale.japanese) << locale.environment << " " << args[0] << ":\n" << all;
    }
}

// The README's recipe on one machine: the file list cut into pieces for several jobs of GNU
// parallel writes the same files as one batch, and the JSON lines of all jobs make one report.
TEST_F(CliLists, ShardedRunUnderGnuParallelEqualsOneBatch) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  for (int i = 0; i < 8; ++i) sources_.push_back(PutGradientBmp(src_, "more/p" + std::to_string(i) + ".bmp", 7, 6, 10 + i));
  std::vector<std::string> one = {"batch", src_.Path(), "--keep-tree"};
  for (const std::string& a : Batch(dir_.Path() + "/one", {})) one.push_back(a);
  ASSERT_EQ(Run(one).code, 0);
  const std::string report = dir_.Path() + "/report.jsonl";
  const std::string command =
      "cd " + ShellQuote(src_.Path()) + " && find . -type f -name '*.bmp' | sort | XDG_CONFIG_HOME=" +
      ShellQuote(config_.Path()) + " timeout 60 parallel --will-cite --pipe -N 3 -j 4 " + ShellQuote(PIKRA_CLI) +
      " batch --files-from - --root . --keep-tree --condition 16 --format png --dst " +
      ShellQuote(dir_.Path() + "/sharded") + " --yes --json --jobs 1 > " + ShellQuote(report);
  ASSERT_EQ(std::system(command.c_str()), 0) << "parallel failed or ran for more than 60 s";
  EXPECT_EQ(Tree(dir_.Path() + "/sharded"), Tree(dir_.Path() + "/one"));
  const std::string lines = Bytes(report);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 12);
  const std::string read = ReadJsonLines(dir_, lines);
  size_t written = 0;
  for (size_t at = 0; (at = read.find("status=" + Hex("written") + "\n", at)) != std::string::npos; ++at) ++written;
  EXPECT_EQ(written, 12u) << read;
}

}  // namespace
