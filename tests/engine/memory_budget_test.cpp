// The memory budget: sizes as the setting and the option write them, a picture refused by its
// reader when the operation's estimate exceeds the budget (with need and budget in both languages),
// and the batch's pool that admits a file only beside what the files in progress leave.
#include "engine/memory_admission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "common/gradient_bmp.h"
#include "common/temp_folder.h"
#include "engine/batch_convert.h"
#include "engine/picture_file.h"
#include "engine/variant_engine.h"
#include "formats/bmp_file.h"

namespace {

TEST(MemoryBudget, SizesWithUnits) {
  const struct {
    const char* text;
    bool ok;
    uint64_t bytes;
  } cases[] = {
      {"1", true, 1},          {"512K", true, 512u << 10}, {"3m", true, 3u << 20},  {"2G", true, uint64_t(2) << 30},
      {"0", false, 0},         {"", false, 0},             {"K", false, 0},         {"1T", false, 0},
      {"-5M", false, 0},       {"1.5G", false, 0},         {" 1G", false, 0},       {"17179869184G", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(ParseMemorySize(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;  // untouched when malformed
  }
  EXPECT_GT(DefaultMemoryBudget(), 0u);
  SetMemoryBudget(0);
  EXPECT_EQ(MemoryBudget(), DefaultMemoryBudget());
}

// Restores the default budget at the end of a test.
struct TBudget {
  explicit TBudget(uint64_t bytes) { SetMemoryBudget(bytes); }
  ~TBudget() { SetMemoryBudget(0); }
};

TEST(MemoryBudget, AReaderRefusesAPictureWhoseWorkWouldExceedIt) {
  TTempFolder dir;
  const std::string file = PutGradientBmp(dir, "p.bmp", 100, 50);  // 5000 pixels
  TrecPicture picture{};
  TReadFailure failure;
  {
    TBudget budget(5000 * kReadBytesPerPixel);
    TMemoryNeed need(kReadBytesPerPixel);
    TPictureAdmissionScope admission(&need);
    EXPECT_TRUE(LoadPicture24(file, picture, failure));
    SetMemoryBudget(5000 * kReadBytesPerPixel - 1);
    EXPECT_FALSE(LoadPicture24(file, picture, failure));
  }
  EXPECT_EQ(failure.English,
            "picture too large for the memory budget: 100 x 50 pixels need about 20 KB, more than the budget of 20 KB");
  EXPECT_EQ(failure.Japanese, "メモリが足りません: 100 x 50 画素の画像には約 20 KB が必要で、上限の 20 KB を超えます");
  // Outside the scope nothing but the pixel limit holds.
  TBudget tiny(1);
  EXPECT_TRUE(LoadPicture24(file, picture, failure));
  RecPictureFree(picture);

  // The engine checks what its visible panels will need before it reads the file.
  TVariantEngine engine;
  SetMemoryBudget(5000 * engine.ExpectedBytesPerPixel() - 1);
  std::string reason;
  EXPECT_FALSE(engine.OpenFile(file, &reason));
  EXPECT_EQ(reason.rfind("picture too large for the memory budget: 100 x 50 pixels", 0), 0u) << reason;
  SetMemoryBudget(5000 * engine.ExpectedBytesPerPixel());
  EXPECT_TRUE(engine.OpenFile(file, &reason)) << reason;
  EXPECT_EQ(PanelsBytesPerPixel(8, true), kOneVariantBytesPerPixel + 8 * 4);
  // Every AVIF panel adds its encoder's buffers: what admitted the default panels refuses two of
  // them AVIF.
  TVariantSelection withAvif = engine.Selection();
  withAvif.SetChecked(37, false);
  withAvif.SetChecked(36, false);
  withAvif.SetChecked(kFirstAvifTag, true);
  withAvif.SetChecked(kLastAvifTag, true);
  engine.SetSelection(withAvif);
  EXPECT_EQ(engine.ExpectedBytesPerPixel(), PanelsBytesPerPixel(8, false) + 2 * kAvifEncoderBytesPerPixel);
  EXPECT_FALSE(engine.OpenFile(file, &reason));
  EXPECT_EQ(reason.rfind("picture too large for the memory budget: 100 x 50 pixels", 0), 0u) << reason;
}

TEST(MemoryBudget, MemoryTextsRoundToTheirUnit) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 bytes"},    {1023, "1023 bytes"}, {1024, "1.0 KB"},         {1536, "1.5 KB"},
      {10240, "10 KB"},  {uint64_t(9) << 30, "9.0 GB"}, {uint64_t(12) << 40, "12 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(MemorySizeText(bytes), text) << bytes;
}

// A file whose share does not fit beside another's waits until that one is done; a file that needs
// more than the whole pool is refused at once.
TEST(MemoryBudget, ThePoolAdmitsFilesOnlyBesideWhatOthersLeave) {
  auto run = std::async(std::launch::async, [] {
    TMemoryPool pool(1000);
    uint64_t need = 0, budget = 0;
    TMemoryPool::TFile alone(pool, 10);
    EXPECT_FALSE(alone.Admit(101, need, budget));
    EXPECT_EQ(need, 1010u);
    EXPECT_EQ(budget, 1000u);
    EXPECT_EQ(pool.InFlight(), 0u);

    std::atomic<bool> firstDone{false};
    bool secondSawFirstDone = false;
    auto first = std::make_unique<TMemoryPool::TFile>(pool, 10);
    ASSERT_TRUE(first->Admit(60, need, budget));
    EXPECT_TRUE(first->Admit(60, need, budget));  // the same picture asked again costs nothing more
    EXPECT_EQ(pool.InFlight(), 600u);
    std::thread second([&] {
      TMemoryPool::TFile file(pool, 10);
      uint64_t n = 0, b = 0;
      EXPECT_TRUE(file.Admit(50, n, b));
      secondSawFirstDone = firstDone.load();
      EXPECT_EQ(pool.InFlight(), 500u);
    });
    firstDone = true;
    first.reset();
    second.join();
    EXPECT_TRUE(secondSawFirstDone);
    EXPECT_EQ(pool.InFlight(), 0u);
  });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the pool's admission hung";
}

int LoadBmp(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  return ReadBmpFile(name, header, bits);
}

// However many jobs, a batch converts every file that fits the budget alone, and lists the one
// that does not with the reason.
TEST(MemoryBudget, ABatchConvertsWithinIt) {
  TTempFolder dir;
  std::vector<std::string> sources;
  for (int i = 0; i < 6; ++i) sources.push_back(PutGradientBmp(dir, "in/f" + std::to_string(i) + ".bmp", 40, 25, i));
  const std::string large = PutGradientBmp(dir, "in/large.bmp", 80, 50);
  sources.push_back(large);
  TrecConvert conv{dir.Path() + "/in", false, true, dir.Path() + "/out", false, gkPng, "", ""};
  TBatchPlan plan;
  plan.sources = sources;
  for (const std::string& s : sources)
    plan.destinations.push_back(dir.Path() + "/out/" + std::filesystem::path(s).stem().string() + ".png");
  TBatchCondition condition;
  condition.Tag = 4;
  // Room for two of the small files at once, not for the large one.
  TBudget budget(2 * 1000 * kOneVariantBytesPerPixel);
  auto run = std::async(std::launch::async, [&] { return RunBatchConversion(plan, conv, condition, LoadBmp, nullptr, 6); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the batch hung on its budget";
  const TBatchOutcome outcome = run.get();
  EXPECT_EQ(outcome.Converted, 7);
  EXPECT_EQ(outcome.Errors, std::vector<std::string>{large + " の読み込みに失敗しました。 (メモリが足りません: 80 x 50 画素の画像には約 31 KB が必要で、上限の 16 KB を超えます)"});
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::filesystem::exists(plan.destinations[size_t(i)])) << i;
}

// An AVIF condition counts its encoder's buffers: a file that fits the budget for PNG does not for AVIF.
TEST(MemoryBudget, AnAvifBatchCountsItsEncoder) {
  TTempFolder dir;
  const std::string source = PutGradientBmp(dir, "in/f.bmp", 40, 25);
  TrecConvert conv{dir.Path() + "/in", false, true, dir.Path() + "/out", false, gkAvif, "", ""};
  TBatchPlan plan;
  plan.sources = {source};
  plan.destinations = {dir.Path() + "/out/f.avif"};
  TBatchCondition condition;
  condition.Tag = kFirstAvifTag + 8;  // AVIF 50 %
  TBudget budget(2 * 1000 * kOneVariantBytesPerPixel);
  const TBatchOutcome outcome = RunBatchConversion(plan, conv, condition, LoadBmp, nullptr, 1);
  EXPECT_EQ(outcome.Errors, std::vector<std::string>{source + " の読み込みに失敗しました。 (メモリが足りません: 40 x 25 画素の画像には約 70 KB が必要で、上限の 16 KB を超えます)"});
  EXPECT_FALSE(std::filesystem::exists(plan.destinations[0]));
  SetMemoryBudget(1000 * (kOneVariantBytesPerPixel + kAvifEncoderBytesPerPixel));
  EXPECT_TRUE(RunBatchConversion(plan, conv, condition, LoadBmp, nullptr, 1).Errors.empty());
  EXPECT_TRUE(std::filesystem::exists(plan.destinations[0]));
}

}  // namespace
