#include "formats/preview_picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "formats/jpeg_file.h"
#include "formats/picture_loader.h"
#include "formats/preview_worker.h"
#include "formats/bmp_builder.h"
#include "picture/rec_picture.h"

namespace {

// The program's own preview loader; the stores it reads are kept in the test's folder.
class PreviewPicture : public testing::Test {
 protected:
  PreviewPicture() : config_("XDG_CONFIG_HOME", folder_.Path()), data_("XDG_DATA_HOME", folder_.Path()) {}
  ~PreviewPicture() override { RecPictureFree(picture_); }

  bool Make(const std::string& path, bool quick = false, bool paletteDisplay = false) {
    RecPictureFree(picture_);
    return MakePreviewPicture({path, quick, paletteDisplay}, LoadPreviewPicture, nullptr, 0, picture_);
  }
  std::string PutBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return folder_.Put(name, std::string(bytes.begin(), bytes.end()));
  }
  uint8_t Index(int x, int y) { return *BmpPixelAddress(picture_.pBIHeader, picture_.pBits, x, y); }
  uint32_t TableEntry(int i) { return reinterpret_cast<const uint32_t*>(picture_.pBIHeader + 1)[i]; }

  TTempFolder folder_;
  TScopedEnv config_, data_;
  TrecPicture picture_{};
};

// 1- and 4-bit pictures become one index per byte with their own colour table.
TEST_F(PreviewPicture, OneAndFourBitPicturesBecomeEightBit) {
  // 3 × 2, 1 bit: top row 1,0,1; bottom row 0,1,1 (rows stored bottom-up, padded to 4 bytes).
  std::string one = PutBytes("one.bmp", MakeBmp(3, 2, 1, 0, {0x000000, 0xFF8040}, {0x60, 0, 0, 0, 0xA0, 0, 0, 0}));
  ASSERT_TRUE(Make(one));
  EXPECT_EQ(picture_.pBIHeader->biBitCount, 8);
  EXPECT_EQ(picture_.pBIHeader->biClrUsed, 2u);
  EXPECT_EQ(TableEntry(1), 0xFF8040u);
  EXPECT_EQ((std::vector<int>{Index(0, 0), Index(1, 0), Index(2, 0), Index(0, 1), Index(1, 1), Index(2, 1)}),
            (std::vector<int>{1, 0, 1, 0, 1, 1}));

  std::vector<uint32_t> table(16);
  for (int i = 0; i < 16; ++i) table[i] = 0x111111u * i;
  // 3 × 1, 4 bit: 15, 2, 9.
  std::string four = PutBytes("four.bmp", MakeBmp(3, 1, 4, 0, table, {0xF2, 0x90, 0, 0}));
  ASSERT_TRUE(Make(four));
  EXPECT_EQ(picture_.pBIHeader->biBitCount, 8);
  EXPECT_EQ(picture_.pBIHeader->biClrUsed, 16u);
  EXPECT_EQ(TableEntry(9), 0x999999u);
  EXPECT_EQ((std::vector<int>{Index(0, 0), Index(1, 0), Index(2, 0)}), (std::vector<int>{15, 2, 9}));
}

// 16-bit pixels are widened to 24 bits; a palette display gets 256 colours at most.
TEST_F(PreviewPicture, DepthsTheDrawingTakes) {
  // 2 × 1, 16 bit 5-5-5: full red, full blue.
  std::string sixteen = PutBytes("s.bmp", MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}));
  ASSERT_TRUE(Make(sixteen));
  ASSERT_EQ(picture_.pBIHeader->biBitCount, 24);
  const uint8_t* px = BmpPixelAddress(picture_.pBIHeader, picture_.pBits, 0, 0);
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3], px[4], px[5]}), (std::vector<int>{0, 0, 248, 248, 0, 0}));  // 5 bits shifted up

  std::string photo = PutGradientBmp(folder_, "g.bmp", 40, 30);
  ASSERT_TRUE(Make(photo, false, true));
  EXPECT_EQ(picture_.pBIHeader->biBitCount, 8);
  EXPECT_EQ(RecPictureWidth(picture_), 40);
}

// The quick preview decodes a JPEG at one eighth of its size, the careful one at full size.
TEST_F(PreviewPicture, QuickOptionChoosesTheEighthScaleDecode) {
  std::string bmp = PutGradientBmp(folder_, "src.bmp", 64, 48);
  ASSERT_TRUE(Make(bmp));
  std::string jpeg = folder_.Path() + "/photo.JPG";
  bool cancel = false;
  WriteJpegFile(jpeg, picture_.pBIHeader, picture_.pBits, 90, false, 0, {}, cancel);
  ASSERT_TRUE(Make(jpeg, true));
  EXPECT_EQ(RecPictureWidth(picture_), 8);
  EXPECT_EQ(RecPictureHeight(picture_), 6);
  ASSERT_TRUE(Make(jpeg, false));
  EXPECT_EQ(RecPictureWidth(picture_), 64);
  EXPECT_EQ(RecPictureHeight(picture_), 48);
}

// What cannot be read gives no picture and raises nothing.
TEST_F(PreviewPicture, UnreadableFilesGiveNoPicture) {
  std::string truncated = PutBytes("cut.bmp", MakeBmp(3, 2, 1, 0, {0, 0xFFFFFF}, {0x60}));
  for (const std::string& path : {folder_.Put("bad.png", "not a picture"), folder_.Put("bad.jpg", "\xFF\xD8\xFF"),
                                  truncated, folder_.Path() + "/missing.bmp", folder_.Path()}) {
    EXPECT_FALSE(Make(path)) << path;
    EXPECT_TRUE(RecPictureIsEmpty(picture_)) << path;
  }
  TPreviewLoad throwing = [](const std::string&, BITMAPINFOHEADER*&, uint8_t*&, bool, SpiProgress, intptr_t) -> int {
    throw std::runtime_error("reader failed");
  };
  EXPECT_FALSE(MakePreviewPicture({truncated, false, false}, throwing, nullptr, 0, picture_));
}

// A stand-in loader: "slow" files report progress until told to stop; every file gives a 1 × 1 picture.
struct TScriptedLoad {
  std::atomic<bool> slowStarted{false}, slowStopped{false};
  int operator()(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, bool, SpiProgress progress,
                 intptr_t data) {
    if (name.find("slow") != std::string::npos) {
      slowStarted = true;
      for (int i = 0; i < 2000 && !slowStopped; ++i) {
        if (progress(i % 10, 10, data) != 0) slowStopped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (slowStopped) return kLoadNoReader;
    }
    TrecPicture p{};
    RecPictureCreate(p, {}, 1, 1, 24, false);
    header = p.pBIHeader;
    bits = p.pBits;
    return kLoadOk;
  }
};

// A newer request stops the plug-in still reading the older file; only the newer result arrives.
TEST(PreviewWorker, NewerRequestStopsTheOlderLoad) {
  TTempFolder folder;
  std::string slow = folder.Put("slow.pic"), fast = folder.Put("fast.pic");
  TScriptedLoad script;
  std::atomic<int> ready{0}, reports{0};
  {
    TPreviewWorker worker([&](auto&&... a) { return script(a...); });
    worker.Ready = [&] { ++ready; };
    worker.Progress = [&](int, int) { ++reports; };
    worker.Request({slow, false, false});
    while (!script.slowStarted) std::this_thread::yield();
    worker.Request({fast, false, false});
    worker.WaitIdle();
    EXPECT_TRUE(script.slowStopped);
    std::optional<TPreviewResult> result = worker.Take();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Path, fast);
    EXPECT_TRUE(result->Loaded);
    EXPECT_EQ(RecPictureWidth(result->Picture), 1);
    RecPictureFree(result->Picture);
    EXPECT_FALSE(worker.Take());
    EXPECT_EQ(ready, 1);
    EXPECT_GT(reports, 0);

    // A result nobody takes is freed with the worker, and a load still running is stopped.
    worker.Request({fast, false, false});
    worker.WaitIdle();
    script.slowStopped = false;
    script.slowStarted = false;
    worker.Request({folder.Put("slow2.pic"), false, false});
    while (!script.slowStarted) std::this_thread::yield();
  }
  EXPECT_TRUE(script.slowStopped);
}

}  // namespace
