// pikra-cli convert in pipes and over many files: "-" as input and output gives the bytes of the
// file form, an error or a closed pipe leaves nothing partial and exits 1; several inputs with
// --out-dir give each the file a single convert gives it; --skip-if-larger, --no-clobber and
// --force decide what is replaced; options that do nothing are warned of; the progress bar is drawn
// only where asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_run.h"
#include "common/gradient_bmp.h"
#include "common/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The picture as an independent decoder (netpbm, djpeg) reads it, as PPM bytes.
std::string DecodedPixels(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  const std::string tool = ext == ".png" ? "pngtopnm" : ext == ".gif" ? "giftopnm" : ext == ".bmp" ? "bmptopnm" : "djpeg";
  FILE* pipe = popen((tool + " " + ShellQuote(path) + " 2>/dev/null").c_str(), "r");
  if (!pipe) return "";
  std::string pixels = ReadAll(pipe);
  pclose(pipe);
  return pixels;
}

class CliPipeline : public ::testing::Test {
 protected:
  TCliResult Run(const std::vector<std::string>& args) { return RunCli(args, config_.Path()); }
  TTempFolder dir_, config_;
};

// Every input type read from standard input by its content and every output type written to
// standard output: the bytes are those of the file form, which djpeg and netpbm decode.
TEST_F(CliPipeline, StandardInputAndOutputGiveTheFileFormsBytes) {
  const std::string bmp = PutGradientBmp(dir_, "in.bmp", 33, 21);
  ASSERT_EQ(Run({"convert", bmp, dir_.Path() + "/in.png"}).code, 0);
  ASSERT_EQ(Run({"convert", bmp, dir_.Path() + "/in.jpg"}).code, 0);
  ASSERT_EQ(Run({"convert", bmp, dir_.Path() + "/in.gif", "--colors", "64"}).code, 0);
  const struct {
    const char* input;
    const char* format;
    std::vector<std::string> options;
  } cases[] = {
      {"in.bmp", "png", {"--colors", "64"}}, {"in.png", "bmp", {}},
      {"in.jpg", "jpg", {"--quality", "60"}}, {"in.gif", "gif", {"--colors", "16", "--interlace"}},
      {"in.bmp", "jpeg", {"--progressive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " -> " + c.format);
    const std::string in = dir_.Path() + "/" + c.input;
    const std::string file = dir_.Path() + "/file-" + std::string(c.input) + "." + c.format;
    std::vector<std::string> fileArgs = {"convert", in, file};
    fileArgs.insert(fileArgs.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(fileArgs).code, 0);
    std::vector<std::string> pipeArgs = {"convert", "-", "-", "--format", c.format};
    pipeArgs.insert(pipeArgs.end(), c.options.begin(), c.options.end());
    const TCliResult piped = RunCliFrom(in, pipeArgs, config_.Path());
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, Bytes(file));
    const std::string copy = dir_.Put(std::string("piped.") + c.format, piped.out);
    EXPECT_EQ(DecodedPixels(copy), DecodedPixels(file));
    EXPECT_FALSE(DecodedPixels(copy).empty());
  }
  // Without --format standard output takes PNG.
  const TCliResult png = RunCliFrom(bmp, {"convert", "-", "-"}, config_.Path());
  EXPECT_EQ(png.out, Bytes(dir_.Path() + "/in.png"));
}

// Nothing reaches standard output when the input is no picture, the output is refused or the
// arguments are wrong; each gets its exit code and reason.
TEST_F(CliPipeline, ErrorsLeaveStandardOutputEmpty) {
  const std::string bmp = PutGradientBmp(dir_, "in.bmp", 8, 8);
  const std::string text = dir_.Put("notes.txt", "no picture at all");
  const struct {
    std::string input;
    std::vector<std::string> args;
    int code;
    const char* error;
  } cases[] = {
      {text, {"convert", "-", "-"}, 1, "pikra-cli: -: no reader could read it\n"},
      {bmp, {"convert", "-", "-", "--format", "gif"}, 1, "pikra-cli: -: a full-colour picture cannot be saved as GIF\n"},
      {bmp, {"convert", "-", "-", "--format", "tiff"}, 2, "pikra-cli: --format is jpg, png, bmp, gif"},
      {bmp, {"convert", "-", dir_.Path() + "/x.png", "--format", "jpg"}, 2, "--format names another type than the extension"},
      {bmp, {"convert", "-", "-", "--max-bytes", "10"}, 1, "pikra-cli: -: even 2 colours takes"},
      {bmp, {"convert", "-", "-", "--out-dir", dir_.Path(), "-"}, 2, "standard input (-) can be read only once"},
  };
  for (const auto& c : cases) {
    const TCliResult r = RunCliFrom(c.input, c.args, config_.Path());
    EXPECT_EQ(r.code, c.code) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// A reader that has gone away is a failed write: exit code 1, not a death by SIGPIPE, for the
// picture and for text lines alike.
TEST_F(CliPipeline, ClosedPipeIsExitCodeOne) {
  const std::string big = PutGradientBmp(dir_, "big.bmp", 300, 300);  // more than a pipe holds
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", big, "-", "--format", "bmp"}, {"info", "--json", big, big, big}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {PIKRA_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, PIKRA_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << args[0] << ": killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << args[0];
  }
}

// Several inputs with --out-dir: DIR/<base><suffix>.<format>, each file what a single convert of it
// writes, with the default format taken from the input's type.
TEST_F(CliPipeline, ManyInputsGiveWhatSingleConvertsGive) {
  const std::string a = PutGradientBmp(dir_, "a.bmp", 20, 10, 1), b = PutGradientBmp(dir_, "sub/b.bmp", 12, 9, 2);
  const std::string out = dir_.Path() + "/out";
  fs::create_directories(out);
  const TCliResult many = Run({"convert", a, b, "--out-dir", out, "--suffix", "_s", "--format", "png", "--colors", "16",
                               "--jobs", "2"});
  ASSERT_EQ(many.code, 0) << many.err;
  EXPECT_EQ(many.out, "");
  EXPECT_EQ(many.err, "");
  for (const auto& [in, name] : {std::pair{a, "a_s.png"}, std::pair{b, "b_s.png"}}) {
    const std::string single = dir_.Path() + "/single-" + name;
    ASSERT_EQ(Run({"convert", in, single, "--colors", "16"}).code, 0);
    EXPECT_EQ(Bytes(out + "/" + name), Bytes(single)) << name;
  }
  // The default format is the input's own; a missing folder is made.
  ASSERT_EQ(Run({"convert", a, b, "--out-dir", out + "/new/deeper"}).code, 0);
  EXPECT_EQ(Bytes(out + "/new/deeper/a.bmp").rfind("BM", 0), 0u);
  EXPECT_EQ(Run({"convert", a, b, "--suffix", "_s"}).code, 2);  // --suffix without --out-dir

  // Two inputs of one base name would write one file: refused before anything is written.
  const std::string other = PutGradientBmp(dir_, "other/a.bmp", 5, 5);
  TCliResult r = Run({"convert", a, other, "--out-dir", out + "/twice"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(out + "/twice/a.bmp: two inputs would write this file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out + "/twice"));
  // An output that is another input is refused; the other input is converted.
  const std::string input = out + "/a_s.png", kept = Bytes(input);
  r = Run({"convert", a, input, "--out-dir", out, "--suffix", "_s", "--format", "png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "pikra-cli: " + input + ": the output would replace an input\n");
  EXPECT_EQ(Bytes(input), kept);
  EXPECT_TRUE(fs::exists(out + "/a_s_s.png"));
}

// What is replaced: --skip-if-larger writes nothing not smaller (exit 0, listed), --no-clobber
// keeps an existing file (exit 1), a read-only file is replaced only with --force (keeping its
// mode), and an input is never replaced by its own output.
TEST_F(CliPipeline, ReplacingRulesAndTheirExitCodes) {
  const std::string photo = PutGradientBmp(dir_, "photo.bmp", 40, 30);
  // One pixel takes 58 bytes as BMP, more as PNG.
  const std::string tiny = PutGradientBmp(dir_, "tiny.bmp", 1, 1);
  const std::string out = dir_.Path() + "/out";
  fs::create_directories(out);
  TCliResult r = Run({"convert", photo, tiny, "--out-dir", out, "--format", "png", "--skip-if-larger"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "These files were not converted, as they would not have become smaller than their source.\n" + tiny +
                       "\n");
  EXPECT_TRUE(fs::exists(out + "/photo.png"));
  EXPECT_FALSE(fs::exists(out + "/tiny.png"));

  const std::string kept = dir_.Put("kept.png", "old");
  r = Run({"convert", photo, kept, "--no-clobber"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "pikra-cli: " + kept + ": the file exists (--no-clobber)\n");
  EXPECT_EQ(Bytes(kept), "old");

  const std::string locked = dir_.Put("locked.png", "old");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
  r = Run({"convert", photo, locked});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "pikra-cli: " + locked + ": the file exists and is read-only (--force replaces it)\n");
  EXPECT_EQ(Bytes(locked), "old");
  ASSERT_EQ(Run({"convert", photo, locked, "--force"}).code, 0);
  EXPECT_EQ(Bytes(locked).rfind("\x89PNG", 0), 0u);
  EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);

  EXPECT_EQ(Run({"convert", photo, locked, "--force", "--no-clobber"}).code, 2);
  const std::string before = Bytes(photo);
  r = Run({"convert", photo, photo});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "pikra-cli: " + photo + ": the output would replace an input\n");
  EXPECT_EQ(Bytes(photo), before);
}

// An option that does nothing for the output is a warning on stderr (none with --quiet); the
// file is written as without it.
TEST_F(CliPipeline, OptionsThatDoNothingAreWarnedOf) {
  const std::string in = PutGradientBmp(dir_, "in.bmp", 10, 10);
  const struct {
    const char* out;
    std::vector<std::string> options;
    const char* warnings;
  } cases[] = {
      {"a.png", {"--quality", "50"}, "pikra-cli: warning: --quality does nothing for PNG output\n"},
      {"a.gif", {"--colors", "16", "--progressive"}, "pikra-cli: warning: --progressive does nothing for GIF output\n"},
      {"b.jpg", {"--colors", "16"}, "pikra-cli: warning: --colors does nothing for JPG output\n"},
      {"c.jpg", {"--interlace"}, "pikra-cli: warning: --interlace does nothing for JPG output\n"},
      {"d.bmp", {"--interlace", "--colors", "16"}, "pikra-cli: warning: --interlace does nothing for BMP output\n"},
      {"e.png", {"--dither", "--refine"},
       "pikra-cli: warning: --dither does nothing for full-colour output\n"
       "pikra-cli: warning: --refine does nothing for full-colour output\n"},
      {"f.png", {"--colors", "16", "--dither"}, ""},
      {"g.jpg", {"--quality", "50", "--progressive"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert", in, dir_.Path() + "/" + c.out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TCliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << c.out;
    EXPECT_EQ(r.err, c.warnings) << c.out;
    args.push_back("--quiet");
    EXPECT_EQ(Run(args).err, "") << c.out;
  }
  // The batch names the condition an option does nothing for.
  const struct {
    std::vector<std::string> options;
    const char* warnings;
  } batches[] = {
      {{"--condition", "16M", "--format", "png", "--dither", "--progressive"},
       "pikra-cli: warning: --dither does nothing for the condition full colour\n"
       "pikra-cli: warning: --progressive does nothing for the condition full colour\n"},
      {{"--condition", "jpeg80", "--format", "jpg", "--interlace", "--refine"},
       "pikra-cli: warning: --refine does nothing for the condition JPEG 80%\n"
       "pikra-cli: warning: --interlace does nothing for JPG output\n"},
      {{"--condition", "16", "--format", "gif", "--dither", "--interlace"}, ""},
  };
  for (const auto& c : batches) {
    std::vector<std::string> args = {"batch", dir_.Path(), "--dst", dir_.Path() + "/out", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TCliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << c.options[1];
    EXPECT_EQ(r.err, c.warnings) << c.options[1];
  }
}

// The bar is drawn only on a terminal unless --progress asks for it; --quiet draws none.
TEST_F(CliPipeline, ProgressBarOnlyWhenAskedForOffATerminal) {
  const std::string in = PutGradientBmp(dir_, "in.bmp", 30, 30);
  const std::string out = dir_.Path() + "/o.png";
  EXPECT_EQ(Run({"convert", in, out, "--colors", "16"}).err, "");
  const std::string bar = Run({"convert", in, out, "--colors", "16", "--progress"}).err;
  EXPECT_NE(bar.find("\r["), std::string::npos) << bar;
  EXPECT_EQ(Run({"convert", in, out, "--colors", "16", "--progress", "--quiet"}).err, "");
  const TCliResult batch = RunCli({"batch", dir_.Path(), "--dst", dir_.Path() + "/b", "--yes", "--quiet"}, config_.Path());
  EXPECT_EQ(batch.code, 0);
  EXPECT_EQ(batch.out + batch.err, "");
}

}  // namespace
