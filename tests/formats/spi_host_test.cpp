/*
 * Loads pictures through test plug-ins whose behaviour is scripted by the picture file itself.
 * Each line of the file tells a named plug-in at which offset it accepts the info, preview or
 * picture call. The plug-ins log their calls beside the file, so a test can compare both the
 * result and the exact order in which LoadPictureWithPlugins asked. Further cases make plug-ins
 * give false answers, fail to load as libraries, or get stopped by the progress callback.
 */
#include "formats/spi_host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/global_memory.h"
#include "spi_test_support.h"

namespace {

// The colours differ so that the loaded picture tells which of the two plug-ins delivered it.
constexpr uint32_t kAlphaColor = 0x0000FF, kBetaColor = 0x00FF00;

// All plug-ins get the same pattern, and their order in the list is the order in which the host
// asks them.
TSpiRegistry PicRegistry(std::vector<std::string> plugins) {
  TSpiRegistry registry;
  for (const std::string& name : plugins) registry.push_back({"*.pic", name, TestPlugin(name)});
  return registry;
}

class SpiHost : public testing::Test {
 protected:
  // Keeps the path in file_, where Log looks for the log. A test that loads more than once uses a
  // new name each time, so that each log starts empty.
  void Load(TLoaded& out, const TSpiRegistry& registry, const std::string& script, const TSpiLoadOptions& options = {},
            const std::string& name = "picture.pic") {
    file_ = folder_.Put(name, script);
    out.Result = LoadPictureWithPlugins(registry, file_, out.Header, out.Bits, options);
  }
  std::string Log() const { return ReadText(file_ + ".log"); }

  TTempFolder folder_;
  std::string file_;
};

TEST_F(SpiHost, PluginAcceptingOnlyOffset128IsAskedForThePictureAt0Then128) {
  TLoaded p;
  Load(p, PicRegistry({"alpha"}), "alpha: info=128 picture=128\n");
  ASSERT_EQ(p.Result, kLoadOk);
  // The offset accepted for the info call is not carried over: the picture call starts again at 0.
  EXPECT_EQ(Log(), "alpha info@0\nalpha info@128\nalpha picture@0\nalpha picture@128\n");
  EXPECT_EQ(p.Header->biXPelsPerMeter, 128);
  EXPECT_EQ(p.Color(), kAlphaColor);
}

TEST_F(SpiHost, DeliveredPictureIsCopiedWithAFullColourTable) {
  TLoaded p;
  Load(p, PicRegistry({"alpha"}), "alpha: info=0 picture=0\n");
  ASSERT_EQ(p.Result, kLoadOk);
  // Room for 256 colours although only two are used, so every possible 8-bit index has an entry.
  // The unused ones must be black.
  EXPECT_EQ(GlobalSizeV(p.Header), 40u + 4 * 256);
  // Two rows of four one-byte pixels, which need no padding.
  EXPECT_EQ(GlobalSizeV(p.Bits), 8u);
  EXPECT_EQ(p.Header->biSizeImage, 8u);
  EXPECT_EQ(p.Header->biClrUsed, 2u);
  const RGBQUAD* table = BmpColorTable(p.Header);
  EXPECT_EQ(table[1].rgbRed + table[1].rgbGreen + table[1].rgbBlue, 3 * 255);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(table[i].rgbRed | table[i].rgbGreen | table[i].rgbBlue, 0) << i;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*BmpPixelAddress(p.Header, p.Bits, x, y), (x + y) % 2);
  }
}

struct TOrderCase {
  const char* Script;
  int Result;
  uint32_t Color;  // of the delivered picture
  const char* Log;
};

// A plug-in is asked for info at 0 and then 128, and for the picture only after it accepted one of
// them. When nothing is delivered, a single plug-in that refused both info calls is enough for
// kLoadRefusedByPlugin; kLoadNoReader means that all accepted the file and then failed to deliver
// it.
const TOrderCase kOrderCases[] = {
    {"alpha: info=0 picture=0\nbeta: info=0 picture=0\n", kLoadOk, kAlphaColor, "alpha info@0\nalpha picture@0\n"},
    {"beta: info=0 picture=0\n", kLoadOk, kBetaColor,
     "alpha info@0\nalpha info@128\nbeta info@0\nbeta picture@0\n"},
    {"alpha: info=0\nbeta: info=128 picture=0\n", kLoadOk, kBetaColor,
     "alpha info@0\nalpha picture@0\nalpha picture@128\nbeta info@0\nbeta info@128\nbeta picture@0\n"},
    {"", kLoadRefusedByPlugin, 0, "alpha info@0\nalpha info@128\nbeta info@0\nbeta info@128\n"},
    {"alpha: info=0\n", kLoadRefusedByPlugin, 0,
     "alpha info@0\nalpha picture@0\nalpha picture@128\nbeta info@0\nbeta info@128\n"},
    {"beta: info=0\n", kLoadRefusedByPlugin, 0,
     "alpha info@0\nalpha info@128\nbeta info@0\nbeta picture@0\nbeta picture@128\n"},
    {"alpha: info=0\nbeta: info=0\n", kLoadNoReader, 0,
     "alpha info@0\nalpha picture@0\nalpha picture@128\nbeta info@0\nbeta picture@0\nbeta picture@128\n"},
};

TEST_F(SpiHost, TwoPluginsOfOnePatternAreAskedInRegistryOrder) {
  for (const TOrderCase& c : kOrderCases) {
    // A new folder for each case lets the file name stay the same without mixing the logs.
    TTempFolder caseFolder;
    file_ = caseFolder.Put("picture.pic", c.Script);
    TLoaded p;
    p.Result = LoadPictureWithPlugins(PicRegistry({"alpha", "beta"}), file_, p.Header, p.Bits, {});
    EXPECT_EQ(p.Result, c.Result) << c.Script;
    EXPECT_EQ(Log(), c.Log) << c.Script;
    if (p.Result == kLoadOk) {
      EXPECT_EQ(p.Color(), c.Color) << c.Script;
    }
  }
}

TEST_F(SpiHost, OnlyMatchingPatternsAreTried) {
  TLoaded p;
  Load(p, PicRegistry({"alpha"}), "alpha: info=0 picture=0\n", {}, "picture.xyz");
  EXPECT_EQ(p.Result, kLoadNoReader);
  // An empty log shows that the plug-in was not even asked for info.
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(p.Header, nullptr);
}

TEST_F(SpiHost, QuickAsksForThePreviewFirst) {
  TLoaded quick;
  Load(quick, PicRegistry({"alpha"}), "alpha: info=0 preview=128 picture=0\n", {.Quick = true});
  ASSERT_EQ(quick.Result, kLoadOk);
  // Once the preview is delivered, the full picture is no longer requested.
  EXPECT_EQ(Log(), "alpha info@0\nalpha preview@0\nalpha preview@128\n");
  EXPECT_EQ(quick.Header->biYPelsPerMeter, 1);

  TLoaded full;
  Load(full, PicRegistry({"alpha"}), "alpha: info=0 preview=128 picture=0\n", {.Quick = false}, "full.pic");
  ASSERT_EQ(full.Result, kLoadOk);
  EXPECT_EQ(Log(), "alpha info@0\nalpha picture@0\n");
  EXPECT_EQ(full.Header->biYPelsPerMeter, 0);

  TLoaded fallback;
  Load(fallback, PicRegistry({"alpha"}), "alpha: info=0 picture=128\n", {.Quick = true}, "fallback.pic");
  ASSERT_EQ(fallback.Result, kLoadOk);
  // Both preview offsets must fail before the host turns to the full picture.
  EXPECT_EQ(Log(), "alpha info@0\nalpha preview@0\nalpha preview@128\nalpha picture@0\nalpha picture@128\n");
}

TEST_F(SpiHost, FalseAnswersAreRefusedAndTheNextPluginIsTried) {
  // Each word makes alpha accept the file and then return one kind of wrong data. It is tried
  // twice: with beta behind it, which must rescue the load, and alone, where the result must be a
  // failure with both pointers null.
  const char* kLies[] = {"table",  "clrused", "pixels", "width0", "height0",     "negative",   "topdown",    "absurd",
                         "huge",   "depth",   "rle",    "bitfields8", "bisize", "shortheader", "nullheader", "nullpixels"};
  for (const char* lie : kLies) {
    TTempFolder caseFolder;
    std::string script = std::string("alpha: info=0 picture=0 lie=") + lie + "\n";
    file_ = caseFolder.Put("picture.pic", script + "beta: info=0 picture=0\n");
    TLoaded rescued;
    rescued.Result = LoadPictureWithPlugins(PicRegistry({"alpha", "beta"}), file_, rescued.Header, rescued.Bits, {});
    ASSERT_EQ(rescued.Result, kLoadOk) << lie;
    EXPECT_EQ(rescued.Color(), kBetaColor) << lie;

    file_ = caseFolder.Put("alone.pic", script);
    TLoaded alone;
    alone.Result = LoadPictureWithPlugins(PicRegistry({"alpha"}), file_, alone.Header, alone.Bits, {});
    EXPECT_EQ(alone.Result, kLoadNoReader) << lie;
    EXPECT_EQ(alone.Header, nullptr) << lie;
    EXPECT_EQ(alone.Bits, nullptr) << lie;
  }
}

TEST_F(SpiHost, FilesThatAreNoUsablePluginAreSkipped) {
  // Three unusable entries stand before beta: a plug-in whose calls never appear in the log, a
  // text file that is no library, and a path that does not exist. Beta is reached only if none of
  // them ends the search.
  TSpiRegistry registry = PicRegistry({"infoonly"});
  registry.push_back({"*.pic", "junk", folder_.Put("junk.spi", "not a shared object")});
  registry.push_back({"*.pic", "missing", (folder_.Path() + "/missing.spi")});
  registry.push_back({"*.pic", "beta", TestPlugin("beta")});
  TLoaded p;
  Load(p, registry, "infoonly: info=0 picture=0\nbeta: info=0 picture=0\n");
  ASSERT_EQ(p.Result, kLoadOk);
  EXPECT_EQ(Log(), "beta info@0\nbeta picture@0\n");
}

struct TProgressLog {
  std::vector<int> Done;
  int StopAt = -1;
  bool Throw = false;
};

int RecordProgress(int done, int total, intptr_t data) {
  auto* log = reinterpret_cast<TProgressLog*>(data);
  // A wrong total stops the plug-in before anything is recorded, so it shows up as a missing entry
  // in Done.
  if (total != 10) return 1;
  log->Done.push_back(done);
  // Thrown after the value is stored, so the list proves that the callback was reached.
  if (log->Throw) throw std::runtime_error("progress");
  return done == log->StopAt ? 1 : 0;
}

TEST_F(SpiHost, ProgressReachesTheCallerAndCanStopThePlugin) {
  TProgressLog all;
  TLoaded p;
  Load(p, PicRegistry({"alpha"}), "alpha: info=0 picture=0 progress\n",
       {.Progress = RecordProgress, .Data = reinterpret_cast<intptr_t>(&all)});
  EXPECT_EQ(p.Result, kLoadOk);
  EXPECT_EQ(all.Done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  TProgressLog stopped;
  stopped.StopAt = 3;
  TLoaded q;
  Load(q, PicRegistry({"alpha"}), "alpha: info=0 picture=0 progress\n",
       {.Progress = RecordProgress, .Data = reinterpret_cast<intptr_t>(&stopped)}, "stopped.pic");
  EXPECT_EQ(q.Result, kLoadNoReader);
  EXPECT_EQ(stopped.Done, (std::vector<int>{0, 1, 2, 3}));
  // Stopping ends only the current call: the host still asks at offset 128, but no further
  // progress is recorded.
  EXPECT_EQ(Log(), "alpha info@0\nalpha picture@0\nalpha stopped@0\nalpha picture@128\n");

  TProgressLog throwing;
  throwing.Throw = true;
  TLoaded r;
  Load(r, PicRegistry({"alpha"}), "alpha: info=0 picture=0 progress\n",
       {.Progress = RecordProgress, .Data = reinterpret_cast<intptr_t>(&throwing)}, "throwing.pic");
  // An exception in the callback does not leave the host; the load ends like a stopped one.
  EXPECT_EQ(r.Result, kLoadNoReader);
  EXPECT_EQ(throwing.Done, (std::vector<int>{0}));
}

}  // namespace
