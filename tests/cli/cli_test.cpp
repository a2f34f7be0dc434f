/*
 * Runs the built pikra-cli as a child process and judges it from outside, by exit code, standard
 * output, standard error and the files it leaves. Cli quotes the arguments into a shell command,
 * sends both streams to files and reads them back into a TRun. The convert tests often run info on
 * the written file, so one command checks the other, and compare raw bytes where info cannot tell
 * the difference. The expected exit codes are 0 for success, 1 for a file that cannot be read or
 * written, 2 for wrong arguments and 130 after an interrupt.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "common/temp_folder.h"

namespace {

// Ends in a slash, so the tables below append names such as "g/pal1.bmp" directly.
const std::string kSuite = std::string(PIKRA_TESTDATA_DIR) + "/bmpsuite/";

// The code stays -1 unless the command ended by a normal exit, so it cannot be mistaken for one of
// the expected codes.
struct TRun {
  int code = -1;
  std::string out, err;
};

// Inside single quotes the shell takes every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty string becomes '' and still counts as an argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened gives an empty string, not an error, so a result of "" does not
// prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs pikra-cli with the arguments in a locale (English unless asked) and collects its exit code
// and both outputs.
TRun Cli(const std::vector<std::string>& args, const std::string& locale = "C") {
  TTempFolder temp;
  // The assignment before the program name holds for this child only. The rest of the environment
  // is inherited, which is how variables set by a test reach pikra-cli.
  std::string command = "LC_ALL=" + Quote(locale) + " " + Quote(PIKRA_CLI);
  for (const std::string& a : args) command += " " + Quote(a);
  const std::string out = temp.Path() + "/out", err = temp.Path() + "/err";
  // Separate files keep the two streams apart, and output of any length cannot block the child as
  // an unread pipe would.
  command += " >" + Quote(out) + " 2>" + Quote(err);
  TRun run;
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
  // from which WEXITSTATUS takes the 2.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// The colour count is that of the colours in use, not what the depth allows: 12 at 4 bits, 151 at
// 8 bits. The whole output is compared, so an extra line fails too.
TEST(PikraCliInfo, PrintsSizeOwnDepthAndColourCount) {
  struct Case { const char* file; const char* line; };
  const Case cases[] = {
      {"g/pal1.bmp", "width=127 height=64 bits=1 colors=2\n"},
      {"g/pal4rle.bmp", "width=127 height=64 bits=4 colors=12\n"},
      {"g/pal8.bmp", "width=127 height=64 bits=8 colors=151\n"},
      {"g/rgb16.bmp", "width=127 height=64 bits=16 colors=2551\n"},
      {"g/rgb24.bmp", "width=127 height=64 bits=24 colors=6835\n"},
      {"g/pal8w125.bmp", "width=125 height=62 bits=8 colors=151\n"},
      {"q/pal2.bmp", "width=127 height=64 bits=2 colors=4\n"},
  };
  for (const Case& c : cases) {
    TRun run = Cli({"info", kSuite + c.file});
    EXPECT_EQ(run.code, 0) << c.file;
    EXPECT_EQ(run.out, c.line) << c.file;
    EXPECT_EQ(run.err, "") << c.file;
  }
}

// Covers damaged, unsupported and absent files. Standard error is compared as a whole, so the
// path, the reason and the single line break must all match.
TEST(PikraCliInfo, FileThatDoesNotLoadGivesOneLineNamingIt) {
  struct Case { std::string file; const char* reason; };
  const Case cases[] = {
      {kSuite + "b/shortfile.bmp", "pixel data truncated"},
      {kSuite + "b/badrle.bmp", "pixel data damaged"},
      {kSuite + "q/rgb24jpeg.bmp", "unsupported BMP format"},
      {kSuite + "missing.bmp", "the file does not exist"},
  };
  for (const Case& c : cases) {
    TRun run = Cli({"info", c.file});
    EXPECT_EQ(run.code, 1) << c.file;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pikra-cli: " + c.file + ": " + c.reason + "\n");
  }
}

// Sources of different depth and row order must keep their size and colour count; only the depth
// may change, to 24.
TEST(PikraCliConvert, WritesA24BitBmpWithTheSameColours) {
  TTempFolder temp;
  const std::string out = temp.Path() + "/out.bmp";
  for (const char* file : {"g/pal8rle.bmp", "q/rgb32-7187.bmp", "g/pal8topdown.bmp"}) {
    TRun before = Cli({"info", kSuite + file});
    TRun run = Cli({"convert", kSuite + file, out});
    EXPECT_EQ(run.code, 0) << file << run.err;
    TRun after = Cli({"info", out});
    EXPECT_EQ(after.code, 0);
    std::string expected = before.out;
    // Turns the source's line into the expected one by replacing the text from "bits=" up to the
    // blank before "colors": "bits=8 colors=151" becomes "bits=24 colors=151".
    expected.replace(expected.find("bits="), expected.find(" colors") - expected.find("bits="), "bits=24");
    EXPECT_EQ(after.out, expected) << file;
  }
  // Each pass overwrites the same file, so this measures the last one, 54 header bytes and 64 rows
  // of 384, 24630 bytes in all.
  EXPECT_EQ(std::filesystem::file_size(out), 54u + 384 * 64);  // rows of 381 pixel bytes + 3 padding
}

TEST(PikraCliConvert, FailureLeavesTheDestinationAndExitsOne) {
  TTempFolder temp;
  // Known old content makes any truncation or partial write visible after the failed convert.
  const std::string out = temp.Put("keep.bmp", "old");
  TRun run = Cli({"convert", kSuite + "b/badrle.bmp", out});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Slurp(out), "old");
  // Here the source is good and the destination's folder is absent, so the failure comes from
  // writing, and the system's own reason must appear in the message.
  TRun unwritable = Cli({"convert", kSuite + "g/pal1.bmp", temp.Path() + "/no/such/folder/x.bmp"});
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_NE(unwritable.err.find("ファイルを保存できませんでした"), std::string::npos) << unwritable.err;
  EXPECT_NE(unwritable.err.find("No such file or directory"), std::string::npos) << unwritable.err;
}

TEST(PikraCliConvert, SizeOptionResamplesBeforeWriting) {
  TTempFolder temp;
  const std::string in = kSuite + "g/rgb24.bmp";  // 127 × 64
  // The blank that ends each size string closes the number: without it "height=32" would also
  // match "height=320".
  struct Case { std::vector<std::string> options; const char* size; };
  // A percentage applies to each side and the result is rounded: 12.5% of 127 is 15.875, giving
  // 16, and of 64 is 8. A side never falls below 1, as 0.01% shows. Without --size the picture
  // keeps 127 × 64.
  const Case cases[] = {
      {{"--size=50%"}, "width=64 height=32 "},  // 63.5 rounds away from zero
      {{"--size", "50%x200%"}, "width=64 height=128 "},
      {{"--size=12.5%"}, "width=16 height=8 "},
      {{"--size=300x20"}, "width=300 height=20 "},
      {{"--size=0.01%"}, "width=1 height=1 "},
      {{}, "width=127 height=64 "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", in, temp.Path() + "/out.bmp"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TRun run = Cli(args);
    EXPECT_EQ(run.code, 0) << run.err;
    TRun info = Cli({"info", temp.Path() + "/out.bmp"});
    // rfind with position 0 is a prefix test. Depth and colours are left out, since resampling may
    // mix new colours.
    EXPECT_EQ(info.out.rfind(c.size, 0), 0u) << info.out;
  }
  // Each quality gives its own pixels.
  std::vector<std::string> outputs;
  // The first element names its type because a list made only of nested braces gives the loop
  // nothing to deduce from.
  for (std::vector<std::string> q : {std::vector<std::string>{"--size=33%", "--reduce-quality=low"},
                                     {"--size=33%", "--reduce-quality=high"},
                                     {"--size=250%", "--expand-quality=low"},
                                     {"--size=250%", "--expand-quality=middle"},
                                     {"--size=250%", "--expand-quality", "high"}}) {
    // The count so far numbers the files q0 to q4, the same indexes the comparisons below use.
    const std::string out = temp.Path() + "/q" + std::to_string(outputs.size()) + ".bmp";
    std::vector<std::string> args = {"convert", in, out};
    args.insert(args.end(), q.begin(), q.end());
    EXPECT_EQ(Cli(args).code, 0);
    outputs.push_back(Slurp(out));
  }
  // 0 and 1 are the reductions, 2 to 4 the enlargements, where all three pairs are compared.
  // Across the groups the sizes differ anyway, so a comparison would prove nothing.
  EXPECT_NE(outputs[0], outputs[1]);
  EXPECT_NE(outputs[2], outputs[3]);
  EXPECT_NE(outputs[3], outputs[4]);
  EXPECT_NE(outputs[2], outputs[4]);
}

TEST(PikraCli, HelpAndWrongArguments) {
  TRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("info FILE"), std::string::npos);
  EXPECT_NE(help.out.find("convert IN OUT"), std::string::npos);
  TRun version = Cli({"--version"});
  EXPECT_EQ(version.code, 0);
  // regex_match must cover the whole output: four numbers joined by dots, one line break and
  // nothing more.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("pikra-cli [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  struct Case { std::vector<std::string> args; const char* usage; };
  // The test makes no files a or b. Code 2 instead of 1 therefore shows that arguments are judged
  // before any file is opened. For --size, a bare number, a percentage mixed with pixels, zero and
  // a negative side are refused, as is 1.234%, while two decimals (0.01%) are taken elsewhere.
  const Case cases[] = {
      {{}, "usage: pikra-cli COMMAND"},
      {{"frobnicate"}, "usage: pikra-cli COMMAND"},
      {{"info"}, "usage: pikra-cli info FILE... [--json] [--no-auto-orient]"},
      {{"info", "--size=3", "a"}, "usage: pikra-cli info FILE... [--json] [--no-auto-orient]"},
      {{"convert", "a"}, "usage: pikra-cli convert IN OUT [--size"},
      {{"convert", "a", "b", "--size=0%"}, "invalid --size '0%'"},
      {{"convert", "a", "b", "--size=50"}, "invalid --size '50'"},
      {{"convert", "a", "b", "--size=50%x20"}, "invalid --size"},
      {{"convert", "a", "b", "--size=1.234%"}, "invalid --size"},
      {{"convert", "a", "b", "--size", "-3x4"}, "invalid --size"},
      {{"convert", "a", "b", "--reduce-quality=middle"}, "invalid --reduce-quality 'middle'"},
      {{"convert", "a", "b", "--expand-quality=best"}, "invalid --expand-quality 'best'"},
  };
  for (const Case& c : cases) {
    TRun run = Cli(c.args);
    EXPECT_EQ(run.code, 2) << c.usage;
    EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
  }
}

// Types other than BMP, PNG and JPEG come through the plug-ins beside the program. The settings are
// pointed at an empty folder so that no user's plug-in folder takes part.
class PikraCliPlugins : public testing::Test {
 protected:
  // Must stay the first member: members are initialised in order of declaration and the two below
  // use its path. They are also destroyed before it.
  TTempFolder home_;
  TScopedEnv config_{"XDG_CONFIG_HOME", home_.Path() + "/config"};
  TScopedEnv data_{"XDG_DATA_HOME", home_.Path() + "/data"};
};

TEST_F(PikraCliPlugins, FormatsListsTheShippedPluginsAndTheMasks) {
  TRun run = Cli({"formats"});
  EXPECT_EQ(run.code, 0);
  // A prefix test, so further lines may follow. Each line is a name, a tab and a mask; TIFF has
  // one line for each of its two extensions.
  EXPECT_EQ(run.out.rfind("AVIF(*.avif)\t*.avif\nGIF(*.gif)\t*.gif\nTIFF(*.tif)\t*.tif\nTIFF(*.tif)(*.tiff)\t*.tiff\nWebP(*.webp)\t*.webp\n", 0), 0u)
      << run.out;
  // The built-in types come first in the joined mask, then those of the plug-ins in the order
  // listed above.
  EXPECT_NE(run.out.find("masks=*.bmp;*.png;*.jpeg;*.jpg;*.avif;*.gif;*.tif;*.tiff;*.webp"), std::string::npos) << run.out;
  EXPECT_EQ(Cli({"formats", "x"}).code, 2);
}

TEST_F(PikraCliPlugins, InfoAndConvertReadEveryType) {
  const std::string data = PIKRA_TEST_FIXTURES;
  struct Case { std::string file; const char* line; };
  const Case cases[] = {
      {std::string(PIKRA_TESTDATA_DIR) + "/gif/giflib/porsche.gif", "width=320 height=200 bits=8 colors=30\n"},
      {data + "/plugins/rgb.tif", "width=6 height=4 bits=24 colors=24\n"},
      {data + "/plugins/rgb.webp", "width=6 height=4 bits=24 colors=24\n"},
      {std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.png", "width=227 height=149 bits=8 colors=219\n"},
      {std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg", "width=227 height=149 bits=24 colors=20315\n"},
  };
  for (const Case& c : cases) {
    TRun run = Cli({"info", c.file});
    EXPECT_EQ(run.code, 0) << c.file << run.err;
    EXPECT_EQ(run.out, c.line) << c.file;
    const std::string bmp = home_.Path() + "/out.bmp";
    EXPECT_EQ(Cli({"convert", c.file, bmp}).code, 0) << c.file;
    // Compares the size only, as the BMP may have another depth: "width=320 height=200" is exactly
    // 20 characters, and for "width=6 height=4" the cut falls within the word "bits", before its
    // value.
    EXPECT_EQ(Cli({"info", bmp}).out.substr(0, 20), std::string(c.line).substr(0, 20)) << c.file;
  }
  TRun unknown = Cli({"info", home_.Put("picture.xyz", "nothing")});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("no reader could read it"), std::string::npos) << unknown.err;
}

// The plug-ins are opened only for a file that no built-in reader takes: the dynamic loader's
// report (LD_DEBUG=files, on standard error) names no plug-in for BMP, PNG and JPEG files.
TEST_F(PikraCliPlugins, BuiltInTypesOpenNoPlugin) {
  // Inherited by each child, whose loader then reports every file it opens into the captured
  // standard error.
  TScopedEnv debug("LD_DEBUG", "files");
  const std::string bmp = home_.Path() + "/out.bmp";
  for (const std::string& file : {kSuite + "g/rgb24.bmp", std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.png",
                                  std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg"}) {
    TRun info = Cli({"info", file});
    EXPECT_EQ(info.code, 0) << file;
    EXPECT_EQ(info.err.find(".spi"), std::string::npos) << file;
    EXPECT_EQ(Cli({"convert", file, bmp}).err.find(".spi"), std::string::npos) << file;
  }
  // The counter-check: a GIF must show its plug-in in the report. Without it the searches above
  // would also succeed if the loader reported nothing.
  TRun gif = Cli({"info", std::string(PIKRA_TESTDATA_DIR) + "/gif/giflib/porsche.gif"});
  EXPECT_EQ(gif.code, 0);
  EXPECT_NE(gif.err.find("gif.spi"), std::string::npos);
}

}  // namespace

namespace {

// A 24-bit BMP file of a smooth picture with a little noise, large enough for a reduction to take
// a noticeable time.
void WritePhotoBmp(const std::string& path, int width, int height) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 127 takes 381 bytes and gets 384, a
  // width of 3000 needs no padding.
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  // The zero fill also supplies the row padding and the header fields not set below, among them
  // compression 0, plain pixels.
  std::string data(54 + stride * size_t(height), '\0');
  // BMP numbers are little-endian, so the lowest byte goes first whatever the host's byte order:
  // 54 is stored as 54, 0, 0, 0.
  auto put32 = [&data](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = char(v >> (8 * i));
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, uint32_t(data.size()));
  // Pixels start right after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  // A positive height means that the bottom row is stored first, so y counts upwards here.
  put32(22, uint32_t(height));
  data[26] = 1;
  data[28] = 24;
  // A fixed start value gives the same file in every run.
  uint32_t state = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on; a
      // signed state would overflow.
      state = state * 1103515245u + 12345u;
      // Takes the top four bits, 0 to 15, for noise of -8 to 7. The low bits of such a generator
      // repeat after short cycles.
      const int noise = int(state >> 28) - 8;
      char* p = &data[54 + size_t(y) * stride + 3 * size_t(x)];
      // Noise can leave the byte range at the edges: at x = 2999 of 3000 the ramp gives 254, and
      // 254 + 7 = 261 would wrap to a dark 5 without the clamp.
      p[0] = char(std::clamp(x * 255 / width + noise, 0, 255));
      p[1] = char(std::clamp(y * 255 / height + noise, 0, 255));
      p[2] = char(std::clamp((x + y) * 127 / (width + height) + 64 + noise, 0, 255));
    }
  std::ofstream(path, std::ios::binary) << data;
}

TEST(PikraCliConvert, ReducesAndPacksAsTheSaveCommand) {
  TTempFolder temp;
  const std::string out = temp.Path() + "/out.bmp";
  // maxColours is an upper limit, since a reduction may end with fewer colours than asked for;
  // bits is the depth the written file must have.
  struct Case { std::vector<std::string> options; const char* bits; int maxColours; };
  // Two colours are still stored at 4 bits, and 32, 64 or 100 colours at 8. 16M asks for no
  // reduction, so its limit is the source's own 6835 colours.
  const Case cases[] = {
      {{"--colors", "2"}, "bits=4", 2},
      {{"--colors=16", "--dither"}, "bits=4", 16},
      {{"--colors", "32", "--criterion", "variance", "--nearest"}, "bits=8", 32},
      {{"--colors", "256", "--dither", "--progress"}, "bits=8", 256},
      {{"--colors", "16", "--refine", "--dither", "--dither-mode", "clamped"}, "bits=4", 16},
      {{"--colors", "64", "--refine", "3", "--dither-mode=classic"}, "bits=8", 64},
      {{"--colors", "100", "--refine", "--dither", "--dither-mode", "fine"}, "bits=8", 100},
      {{"--colors", "16M"}, "bits=24", 6835},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", kSuite + "g/rgb24.bmp", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TRun run = Cli(args);
    ASSERT_EQ(run.code, 0) << c.options[0] << run.err;
    TRun info = Cli({"info", out});
    EXPECT_NE(info.out.find(c.bits), std::string::npos) << info.out;
    // Skips the 7 characters of "colors="; stoi stops at the line break after the number.
    int colours = std::stoi(info.out.substr(info.out.find("colors=") + 7));
    EXPECT_LE(colours, c.maxColours) << info.out;
    // The lower limit catches a picture that collapsed into a single colour, which the upper one
    // would let pass.
    EXPECT_GE(colours, 2) << info.out;
  }
  // 12 listed colours to 16: exactly the picture's own colours.
  ASSERT_EQ(Cli({"convert", kSuite + "g/pal4.bmp", out, "--colors", "16"}).code, 0);
  EXPECT_EQ(Cli({"info", out}).out, "width=127 height=64 bits=4 colors=12\n");
}

TEST(PikraCliConvert, WrongReductionOptionsAreUsageErrors) {
  for (std::vector<std::string> options :
       {std::vector<std::string>{"--colors", "257"}, {"--colors", "512"}, {"--colors", "1"}, {"--colors", "0x10"}, {"--criterion", "median"},
        {"--colors"}, {"--refine", "x"}, {"--refine=101"}, {"--refine=-1"}, {"--dither-mode", "soft"}}) {
    // The destination's folder should not exist, so an option accepted by mistake would fail with
    // code 1 and write nothing, instead of giving the expected 2.
    std::vector<std::string> args = {"convert", kSuite + "g/rgb24.bmp", "/nonexistent/x.bmp"};
    args.insert(args.end(), options.begin(), options.end());
    TRun run = Cli(args);
    EXPECT_EQ(run.code, 2) << options[0];
    EXPECT_NE(run.err.find("usage: pikra-cli convert IN OUT"), std::string::npos) << run.err;
  }
}

// --refine 0 is the plain reduction byte for byte; the default five iterations move the palette.
TEST(PikraCliConvert, RefineZeroIsThePlainReduction) {
  TTempFolder temp;
  // Returns the written file's bytes. Each call uses its own name, so a result cannot come from an
  // earlier run's file.
  auto convert = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {"convert", kSuite + "g/rgb24.bmp", temp.Path() + "/" + name, "--colors", "16"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Cli(args).code, 0) << name;
    std::ifstream in(temp.Path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string plain = convert("plain.png", {});
  EXPECT_EQ(convert("zero.png", {"--refine=0"}), plain);
  // Shows that --refine has an effect at all; otherwise the equality above would hold even if the
  // option were ignored.
  EXPECT_NE(convert("five.png", {"--refine"}), plain);
}

// Ctrl-C during the reduction cancels it: exit code 130 and no file.
TEST(PikraCliConvert, InterruptCancelsWithoutOutput) {
  TTempFolder temp;
  const std::string in = temp.Path() + "/big.bmp", out = temp.Path() + "/out.bmp";
  // Nine million pixels, so that the reduction is still running when the signal comes. If it
  // finished sooner, the exit code would be 0 and the test would fail.
  WritePhotoBmp(in, 3000, 3000);
  // Built by hand because Cli puts pikra-cli first in its command. timeout sends SIGINT after 0.3
  // seconds, and --preserve-status passes on the program's own exit code in place of timeout's
  // 124.
  const std::string command = "timeout --preserve-status -s INT 0.3 " + Quote(PIKRA_CLI) + " convert " + Quote(in) + " " + Quote(out) +
                              " --colors 256 --dither --nearest >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 + 2, the number of SIGINT, as shells report an interrupted command.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_FALSE(std::filesystem::exists(out));
}

const std::string kCorpus = std::string(PIKRA_TESTDATA_DIR) + "/";

// The depth follows the picture, not the file type: the grey JPEG counts as 8 bits, the
// full-colour PNG as 24.
TEST(PikraCliInfo, ReadsPngAndJpegFiles) {
  struct Case { const char* file; const char* line; };
  const Case cases[] = {
      {"pngsuite/basn3p08.png", "width=32 height=32 bits=8 colors=256\n"},
      {"pngsuite/basn2c08.png", "width=32 height=32 bits=24 colors=1021\n"},
      {"jpeg/libjpeg-turbo/testimggray.jpg", "width=227 height=149 bits=8 colors=219\n"},
  };
  for (const Case& c : cases) {
    TRun run = Cli({"info", kCorpus + c.file});
    EXPECT_EQ(run.code, 0) << c.file << run.err;
    EXPECT_EQ(run.out, c.line) << c.file;
  }
}

// The format follows OUT's extension: PNG keeps the colours of a palette or full-colour picture,
// GIF takes palette pictures, JPEG the full-colour picture whatever --colors says.
TEST(PikraCliConvert, WritesByExtension) {
  TTempFolder temp;
  // magic holds the bytes the file must start with. A null info skips the comparison with an exact
  // info line.
  struct Case { const char* in; const char* out; std::vector<std::string> options; const char* magic; const char* info; };
  const Case cases[] = {
      {"bmpsuite/g/rgb24.bmp", "a.png", {}, "\x89PNG", "width=127 height=64 bits=24 colors=6835\n"},
      {"bmpsuite/g/rgb24.bmp", "b.png", {"--colors", "16", "--interlace"}, "\x89PNG", "width=127 height=64 bits=4 colors=16\n"},
      {"bmpsuite/g/pal8.bmp", "c.png", {"--colors", "256"}, "\x89PNG", "width=127 height=64 bits=8 colors=151\n"},
      {"bmpsuite/g/pal8.bmp", "d.gif", {"--colors", "256"}, "GIF87a", nullptr},
      {"bmpsuite/g/rgb24.bmp", "e.JPG", {"--quality", "50", "--colors", "4"}, "\xFF\xD8\xFF\xE0", nullptr},
      {"jpeg/libjpeg-turbo/testorig.png", "f.jpeg", {"--progressive"}, "\xFF\xD8\xFF\xE0", nullptr},
      {"jpeg/libjpeg-turbo/testorig.jpg", "g.bmp", {}, "BM", "width=227 height=149 bits=24 colors=20315\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const std::string out = temp.Path() + "/" + c.out;
    std::vector<std::string> args = {"convert", kCorpus + c.in, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TRun run = Cli(args);
    ASSERT_EQ(run.code, 0) << run.err;
    // Checks the real file type by content, so a file with the right extension but another format
    // inside fails. The upper-case e.JPG must be taken as JPEG too.
    EXPECT_EQ(Slurp(out).rfind(c.magic, 0), 0u);
    if (c.info) {
      EXPECT_EQ(Cli({"info", out}).out, c.info);
    }
  }
  // 8 signature bytes, 4 of chunk length and 4 of chunk type put the width at 16 and the height at
  // 20; depth, colour type, compression and filter follow at 24 to 27, leaving 28.
  EXPECT_EQ(Slurp(temp.Path() + "/b.png")[28], 1);  // IHDR interlace method
  // FF C2 marks the frame header of a progressive JPEG; a baseline file has FF C0 there.
  EXPECT_NE(Slurp(temp.Path() + "/f.jpeg").find("\xFF\xC2"), std::string::npos);
  TRun jpeg = Cli({"info", temp.Path() + "/e.JPG"});
  EXPECT_EQ(jpeg.out.rfind("width=127 height=64 bits=24 colors=", 0), 0u);
  // More than 4 colours proves that --colors 4 did not reduce the picture before it was saved as
  // JPEG.
  EXPECT_GT(std::stoi(jpeg.out.substr(jpeg.out.find("colors=") + 7)), 4);
}

TEST(PikraCliConvert, GifRefusesFullColourAndFormatOptionsAreChecked) {
  TTempFolder temp;
  const std::string out = temp.Put("keep.gif", "old");
  // The source has a palette, yet without --colors it is converted as full colour, which GIF
  // cannot hold. The Japanese locale checks the translated message.
  TRun run = Cli({"convert", kCorpus + "bmpsuite/g/pal8.bmp", out}, "ja_JP.UTF-8");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pikra-cli: " + out + ": 1600万色画像は、GIF 形式では保存できません。\n");
  EXPECT_EQ(Slurp(out), "old");
  // All of these are refused as arguments, with code 2. TIFF can be read through a plug-in but is
  // not taken as an output type, and quality must lie within 1 to 100.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", "a.bmp", "b.tif"}, {"convert", "a.bmp", "b.jpg", "--quality=0"},
        {"convert", "a.bmp", "b.jpg", "--quality=101"}, {"convert", "a.bmp", "b.jpg", "--quality", "high"}}) {
    TRun wrong = Cli(args);
    EXPECT_EQ(wrong.code, 2) << args.back();
    EXPECT_NE(wrong.err.find("usage: pikra-cli convert IN OUT"), std::string::npos) << wrong.err;
  }
}

}  // namespace

namespace {

// Characters of a UTF-8 line.
size_t Columns(const std::string& line) {
  size_t n = 0;
  // Counts the bytes that do not continue a character; continuation bytes have 10 as their top
  // bits. "é" is C3 A9 and counts once. A double-width character also counts as one.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(PikraCli, EveryHelpFitsTheTerminalWidth) {
  // Standard output goes to a file, which has no width to ask for, so COLUMNS supplies it.
  TScopedEnv columns("COLUMNS", "60");
  // Help must win over the other arguments, as with variants, where a file name comes first.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "usage: pikra-cli [--max-pixels N] [--max-memory N]"},
      {{"info", "--help"}, "usage: pikra-cli info FILE"},
      {{"convert", "-h"}, "usage: pikra-cli convert IN OUT"},
      {{"variants", "a.png", "--help"}, "usage: pikra-cli variants IN"},
      {{"batch", "--help"}, "usage: pikra-cli batch SRC"},
      {{"formats", "--help"}, "usage: pikra-cli formats"},
  };
  for (const auto& [args, start] : cases) {
    TRun run = Cli(args);
    EXPECT_EQ(run.code, 0) << start;
    EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(Columns(line), 60u) << line;
      // Equal counts on each line mean that no optional group in brackets was split by the
      // wrapping.
      EXPECT_EQ(std::count(line.begin(), line.end(), '['), std::count(line.begin(), line.end(), ']')) << line;
    }
  }
  // A wrong argument still gives the wrapped usage on standard error, with exit code 2.
  TRun wrong = Cli({"convert", "a", "b", "--colors=3"});
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.err.find("usage: pikra-cli convert IN OUT"), std::string::npos);
}

}  // namespace
