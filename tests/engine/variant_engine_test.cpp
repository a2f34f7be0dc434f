#include "engine/variant_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "common/temp_folder.h"
#include "engine/variant_maker.h"
#include "picture/psnr.h"
#include "formats/bmp_file.h"
#include "formats/png_file.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

// A 24-bit picture whose pixel (x, y) has colour colourOf(x, y) (0x00BBGGRR).
template <class F>
TrecPicture MakePicture(int w, int h, F colourOf) {
  TrecPicture p{};
  RecPictureCreate(p, TPoint{}, w, h, 24, false);
  std::memset(p.pBits, 0, RecPictureImageSize(p));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = colourOf(x, y);
      uint8_t* px = BmpPixelAddress(p.pBIHeader, p.pBits, x, y);
      px[0] = (c >> 16) & 0xFF;
      px[1] = (c >> 8) & 0xFF;
      px[2] = c & 0xFF;
    }
  return p;
}

TrecPicture Gradient(int w, int h) {
  return MakePicture(w, h, [](int x, int y) { return uint32_t((x * 7) & 0xFF) | uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x * y) & 0xFF) << 16; });
}

// Twelve colours in stripes.
TrecPicture TwelveColours(int w, int h) {
  return MakePicture(w, h, [](int x, int) { return uint32_t(0x102030 * (x % 12 + 1)) & 0xFFFFFF; });
}

std::set<uint32_t> PaletteOf(const TrecPicture& p) {
  std::set<uint32_t> colours;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(p.pBIHeader + 1);
  for (uint32_t i = 0; i < p.pBIHeader->biClrUsed; ++i)
    colours.insert(table[i].rgbRed | table[i].rgbGreen << 8 | table[i].rgbBlue << 16);
  return colours;
}

// The picture of a made palette or full-colour variant of a tag, or an empty record.
const TrecPicture& Pic(const TVariantEngine& e, int tag) {
  static const TrecPicture none{};
  return e.Variant(tag) ? *e.Variant(tag) : none;
}

// What the slot of a tag holds (a picture's pixels or a lossy variant's file), to tell whether it
// was kept or made again; null when not made.
const void* Held(const TVariantEngine& e, int tag) {
  return e.Variant(tag) ? static_cast<const void*>(e.Variant(tag)->pBits) : e.VariantLossyFile(tag).bytes.get();
}

// The whole picture a panel paints of a made variant (a lossy file decoded).
const TrecPicture& Shown(const TVariantEngine& e, int tag) {
  const TrecPicture& t = e.TrimmedPicture();
  return *e.VariantPaintSource(tag, {0, 0, RecPictureWidth(t), RecPictureHeight(t)});
}

std::vector<std::string> Labels(const TVariantEngine& e) {
  std::vector<std::string> labels;
  for (int tag : e.Panels().tags) labels.push_back(PanelLabel(tag));
  return labels;
}

// Records the runs and cancels once a chosen phase is reported.
class TRecordingHost : public TProgressHost {
 public:
  void BeginRun(TProgressRunMode mode, int total, bool showNow) override {
    runs.push_back({mode, total, showNow});
  }
  void SetMode(TProgressRunMode mode) override { modes.push_back(mode); }
  TProgressCallback Callback() override { return TProgressCallback::Of<TRecordingHost, &TRecordingHost::Report>(*this); }
  void EndRun() override { ++ended; }
  void Report(int index, int, const std::string& phase, bool& cancel) {
    indices.insert(index);
    if (!cancelPhase.empty() && phase == cancelPhase) cancel = true;
  }
  struct Run { TProgressRunMode mode; int total; bool showNow; };
  std::vector<Run> runs;
  std::vector<TProgressRunMode> modes;
  std::set<int> indices;
  std::string cancelPhase;
  int ended = 0;
};

class VariantEngine : public ::testing::Test {
 protected:
  void Load(TrecPicture picture) { engine.TakeLoadedPicture(picture); }
  TVariantEngine engine;
};

}  // namespace

TEST_F(VariantEngine, DefaultPanelsAreMadeWithJpegSizes) {
  engine.LayoutVariants();
  EXPECT_EQ(Labels(engine), (std::vector<std::string>{"16色", "32色", "64色", "128色", "JPEG:80%", "JPEG:85%",
                                                      "JPEG:90%", "JPEG:95%"}));
  Load(Gradient(40, 30));
  for (int panel = 0; panel < 8; ++panel) {
    int tag = engine.Panels().tags[panel];
    EXPECT_TRUE(engine.PanelButtonsEnabled(panel)) << panel;
    EXPECT_EQ(engine.VariantSize(tag) >= 0, panel >= 4) << panel;
  }
  EXPECT_EQ(engine.SizeLabel(0), "(未計算)");
  EXPECT_EQ(engine.SizeLabel(4), "(" + GroupThousands(engine.VariantSize(34)) + "Byte)");
  // A JPEG variant holds its file, no picture.
  EXPECT_EQ(engine.Variant(34), nullptr);
  EXPECT_EQ(engine.VariantLossyFile(34).Size(), engine.VariantSize(34));
  EXPECT_EQ(RecPictureBitCount(Shown(engine, 34)), 24);
  EXPECT_LE(Pic(engine, 4).pBIHeader->biClrUsed, 16u);
  EXPECT_EQ(GroupThousands(12345), "12,345");
  EXPECT_EQ(GroupThousands(999), "999");
  EXPECT_EQ(GroupThousands(1000000), "1,000,000");
}

TEST_F(VariantEngine, JpegSizeIsTheEncodedLength) {
  engine.LayoutVariants();
  Load(Gradient(33, 17));
  TVariantSettings settings;
  settings.form = TVariantForm::Jpeg;
  settings.jpegQuality = 85;
  bool cancel = false;
  const TFileBytes bytes = LossyBytes(engine.TrimmedPicture(), settings, 0, {}, cancel);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(engine.VariantSize(35), static_cast<int32_t>(bytes->size()));
  EXPECT_EQ(*engine.VariantLossyFile(35).bytes, *bytes);
  // The copy command's block holds the decoded picture, its row padding defined (0).
  TrecPicture decoded = DecodeLossyPart(TFileFormat::Jpeg, *bytes, {0, 0, 33, 17}, {});
  TPictureGuard guard(decoded);
  void* block = engine.VariantClipboardBlock(35);
  ASSERT_NE(block, nullptr);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(block);
  EXPECT_EQ(header->biBitCount, 24);
  EXPECT_EQ(0, std::memcmp(reinterpret_cast<const uint8_t*>(header) + header->biSize, decoded.pBits,
                           RecPictureImageSize(decoded)));
  for (int y = 0; y < 17; ++y)
    EXPECT_EQ((reinterpret_cast<const uint8_t*>(header) + header->biSize)[size_t(y) * 100 + 99], 0) << y;
  GlobalFreeV(block);
}

// What a panel paints: a palette variant's own picture, the trimmed picture itself for full colour,
// and for JPEG a part decoded around the part asked for, holding the file's pixels there, which
// serves the paints within it.
TEST_F(VariantEngine, PanelsPaintFromTheirOneHeldForm) {
  engine.SetSelection(TVariantSelection::FromString("000100000000000000001000000001"));  // 16 colours, 16M, JPEG 70 %
  engine.LayoutVariants();
  Load(Gradient(400, 300));
  EXPECT_EQ(engine.VariantPaintSource(4, {0, 0, 1, 1}), engine.Variant(4));
  EXPECT_EQ(engine.Variant(9), &engine.TrimmedPicture());
  EXPECT_EQ(engine.VariantPaintSource(9, {0, 0, 1, 1}), &engine.TrimmedPicture());
  const TFileBytes bytes = engine.VariantLossyFile(32).bytes;
  ASSERT_TRUE(bytes);
  TrecPicture whole = DecodeLossyPart(TFileFormat::Jpeg, *bytes, {0, 0, 400, 300}, {});
  TPictureGuard guard(whole);
  const TRect part{150, 120, 250, 170};
  const TrecPicture* painted = engine.VariantPaintSource(32, part);
  ASSERT_NE(painted, nullptr);
  EXPECT_LT(RecPictureWidth(*painted) * RecPictureHeight(*painted), 400 * 300);
  for (int y = part.Top; y < part.Bottom; ++y)
    ASSERT_EQ(0, std::memcmp(RecPicturePixelAddress(*painted, part.Left, y), RecPicturePixelAddress(whole, part.Left, y),
                             size_t(3) * size_t(part.Right - part.Left)))
        << y;
  const uint8_t* kept = painted->pBits;
  EXPECT_EQ(engine.VariantPaintSource(32, {160, 125, 240, 165})->pBits, kept);
  const TrecPicture* corner = engine.VariantPaintSource(32, {350, 260, 400, 300});
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(0, std::memcmp(RecPicturePixelAddress(*corner, 399, 299), RecPicturePixelAddress(whole, 399, 299), 3));
  // Taken off the panels and back: kept, not made again, and painted as before.
  engine.ToggleVariant(32);
  EXPECT_TRUE(engine.VariantMade(32));
  engine.ToggleVariant(32);
  EXPECT_EQ(engine.VariantLossyFile(32).bytes, bytes);
  EXPECT_EQ(0, std::memcmp(RecPicturePixelAddress(*engine.VariantPaintSource(32, part), 200, 150),
                           RecPicturePixelAddress(whole, 200, 150), 3));
}

TEST_F(VariantEngine, OwnColoursAreKeptWhenTheyFit) {
  engine.SetSelection(TVariantSelection::FromString("00110"));  // 8 and 16 colours
  engine.LayoutVariants();
  Load(TwelveColours(24, 4));
  EXPECT_EQ(engine.SourceColorCount(), 12);
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 12色, サイズ = (24, 4)");
  std::set<uint32_t> own;
  for (int i = 0; i < engine.SourceColors().Count(); ++i) own.insert(static_cast<uint32_t>(engine.SourceColors().Items(i)));
  EXPECT_EQ(PaletteOf(Pic(engine, 4)), own);
  EXPECT_EQ(Pic(engine, 4).pBIHeader->biClrUsed, 12u);
  EXPECT_LE(Pic(engine, 3).pBIHeader->biClrUsed, 8u);
}

TEST_F(VariantEngine, TransparentPixelsCountOneMoreColour) {
  engine.LayoutVariants();
  Load(TwelveColours(24, 4));
  TrecPicture mask{}, view{};
  RecPictureCopy(mask, engine.Mask(), false);
  RecPictureCopy(view, engine.View(), true);
  *RecPicturePixelAddress(mask, 3, 1) = 255;
  engine.AcceptRange(mask, view, true, 0x000000FF, TRect{1, 1, 20, 2});
  EXPECT_EQ(mask.pBits, nullptr);
  EXPECT_EQ(engine.TrimmedPicture().ptOrigin, (TPoint{1, 1}));
  EXPECT_EQ(engine.SourceColorCount(), 13);
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 13色, サイズ = (20, 2)");
  // The palette variant reserves entry 0 for the transparent colour.
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(Pic(engine, 4).pBIHeader + 1);
  EXPECT_EQ(table[0].rgbRed, 0xFF);
  EXPECT_EQ(table[0].rgbBlue, 0x00);
  EXPECT_EQ(*BmpPixelAddress(Pic(engine, 4).pBIHeader, Pic(engine, 4).pBits, 2, 0), 0);
}

// JPEG keeps no transparency: the file holds the marked parts in the display colour, and the panel
// shows exactly what djpeg reads from the saved file.
TEST_F(VariantEngine, JpegOfAMarkedPictureHoldsWhatItsPanelShows) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg missing";
  engine.LayoutVariants();
  Load(Gradient(32, 24));
  TrecPicture mask{}, view{};
  RecPictureCopy(mask, engine.Mask(), false);
  RecPictureCopy(view, engine.View(), true);
  // The range dialog's result: a block marked, shown in magenta.
  for (int y = 4; y < 20; ++y)
    for (int x = 8; x < 24; ++x) {
      *RecPicturePixelAddress(mask, x, y) = 255;
      uint8_t* p = RecPicturePixelAddress(view, x, y);
      p[0] = 0xFF, p[1] = 0x00, p[2] = 0xFF;
    }
  engine.AcceptRange(mask, view, true, 0x00FF00FF, TRect{0, 0, 31, 23});
  TTempFolder folder;
  const std::string file = folder.Path() + "/marked.jpg", decoded = folder.Path() + "/marked.ppm";
  ASSERT_EQ(engine.SaveVariant(34, file), "");
  ASSERT_EQ(std::system(("djpeg -pnm -outfile '" + decoded + "' '" + file + "'").c_str()), 0);
  std::ifstream in(decoded, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxValue = 0;
  in >> magic >> w >> h >> maxValue;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 24);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  const TrecPicture& shown = Shown(engine, 34);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = RecPicturePixelAddress(shown, x, y);  // blue, green, red
      const unsigned char* q = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      differing += p[2] != q[0] || p[1] != q[1] || p[0] != q[2];
    }
  EXPECT_EQ(differing, 0);
  const unsigned char* centre = &rgb[(static_cast<size_t>(12) * w + 16) * 3];
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 60);
  EXPECT_GT(centre[2], 200);
}

TEST_F(VariantEngine, ManyColoursReadAsAtLeast4096) {
  engine.LayoutVariants();
  Load(MakePicture(80, 60, [](int x, int y) { return uint32_t(x + 80 * y) * 3; }));
  EXPECT_EQ(engine.SourceColorCount(), 4096);
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 4096色以上, サイズ = (80, 60)");
}

TEST_F(VariantEngine, TogglesDiscardExactlyWhatDependsOnThem) {
  engine.SetCalcPNGSize(true);
  engine.LayoutVariants();
  Load(Gradient(30, 20));
  for (int tag : engine.Panels().tags) EXPECT_GE(engine.VariantSize(tag), 0) << tag;
  const uint8_t* palette = Pic(engine, 4).pBits;
  const void* jpeg = Held(engine, 34);
  const int32_t jpegSize = engine.VariantSize(34);

  engine.SetCalcPNGSize(false);
  engine.ToggleInterlace();  // sizes of 0..19 only
  EXPECT_EQ(Pic(engine, 4).pBits, palette);
  EXPECT_EQ(engine.SizeLabel(0), "(未計算)");
  EXPECT_EQ(engine.VariantSize(34), jpegSize);
  EXPECT_EQ(Held(engine, 34), jpeg);

  engine.ToggleCalcPNGSize();  // on: the missing sizes are measured with interlace
  int32_t size = engine.VariantSize(4);
  bool cancel = false;
  EXPECT_EQ(size, PngByteSize(Pic(engine, 4), -1, true, 0, {}, cancel));

  engine.ToggleProgressive();  // JPEG variants remade progressive, palette untouched
  EXPECT_EQ(Pic(engine, 4).pBits, palette);
  EXPECT_NE(engine.VariantSize(34), -1);
  EXPECT_TRUE(engine.Selection().progressive);

  engine.ToggleDither();  // palette variants remade, JPEG kept
  EXPECT_TRUE(engine.Selection().dither);
  EXPECT_NE(Pic(engine, 4).pBits, nullptr);
  EXPECT_GE(engine.VariantSize(4), 0);
}

// The refined palette and the diffusion kind remake the palette variants and nothing else; the kind
// matters only while diffusing.
TEST_F(VariantEngine, ReductionQualityRemakesOnlyThePaletteVariants) {
  engine.LayoutVariants();
  Load(Gradient(60, 40));
  const void* jpeg = Held(engine, 34);
  const int32_t jpegSize = engine.VariantSize(34);
  const std::set<uint32_t> plain = PaletteOf(Pic(engine, 4));

  engine.SetReductionQuality({5, TDitherMode::Classic});
  EXPECT_EQ(Held(engine, 34), jpeg);
  EXPECT_EQ(engine.VariantSize(34), jpegSize);
  ASSERT_NE(Pic(engine, 4).pBits, nullptr);
  EXPECT_NE(PaletteOf(Pic(engine, 4)), plain);
  const uint8_t* refined = Pic(engine, 4).pBits;

  engine.SetReductionQuality({5, TDitherMode::Clamped});
  EXPECT_EQ(Pic(engine, 4).pBits, refined);
  engine.ToggleDither();
  std::vector<uint8_t> clamped(Pic(engine, 4).pBits,
                               Pic(engine, 4).pBits + RecPictureImageSize(Pic(engine, 4)));
  engine.SetReductionQuality({5, TDitherMode::Classic});
  EXPECT_EQ(Held(engine, 34), jpeg);
  EXPECT_FALSE(std::equal(clamped.begin(), clamped.end(), Pic(engine, 4).pBits));

  engine.ToggleDither();
  engine.SetReductionQuality({0, TDitherMode::Classic});
  EXPECT_EQ(PaletteOf(Pic(engine, 4)), plain);
}

TEST_F(VariantEngine, NinthSelectionIsRefusedAndPatternModeUsesFourPanels) {
  engine.LayoutVariants();
  Load(Gradient(30, 20));
  EXPECT_EQ(engine.ToggleVariant(8), TToggleResult::RefusedFull);
  EXPECT_FALSE(engine.Selection().IsChecked(8));
  // Leave 256 colours alone: four pattern panels with up to 256 colours each.
  for (int tag : std::vector<int>{4, 5, 6, 7, 34, 35, 36}) engine.ToggleVariant(tag);
  engine.ToggleVariant(8);
  engine.ToggleVariant(37);
  EXPECT_EQ(Labels(engine), (std::vector<std::string>{"パターン１", "パターン２", "パターン３", "パターン４"}));
  EXPECT_EQ(engine.PatternBits(), 8);
  for (int tag = 10; tag <= 13; ++tag) {
    ASSERT_NE(Pic(engine, tag).pBits, nullptr) << tag;
    EXPECT_LE(Pic(engine, tag).pBIHeader->biClrUsed, 256u);
  }
  // Pattern 1 is the ordinary palette variant.
  bool cancel = false;
  TrecPicture plain = MakeVariant(engine.TrimmedPicture(), engine.SettingsForTag(8), 0, {}, cancel).picture;
  EXPECT_EQ(0, std::memcmp(plain.pBits, Pic(engine, 10).pBits, RecPictureImageSize(plain)));
  RecPictureFree(plain);
  // Another colour count alone: the patterns are made anew with 2 colours.
  engine.ToggleVariant(1);
  engine.ToggleVariant(8);
  EXPECT_EQ(engine.PatternBits(), 1);
  EXPECT_LE(Pic(engine, 13).pBIHeader->biClrUsed, 2u);
}

// One variant after the other: a cancel stops the run at the variant being made.
TEST_F(VariantEngine, CancelDuringAJpegVariantStopsTheRunOfOneCore) {
  TRecordingHost host;
  engine.SetWorkerThreads(1);
  engine.Progress = &host;
  engine.LayoutVariants();
  host.cancelPhase = "JPEG 圧縮中";
  Load(Gradient(64, 64));
  EXPECT_TRUE(engine.Stopped());
  for (int panel = 0; panel < 8; ++panel) {
    int tag = engine.Panels().tags[panel];
    EXPECT_EQ(engine.PanelButtonsEnabled(panel), panel < 4) << panel;
    EXPECT_EQ(engine.VariantMade(tag), panel < 4) << panel;
    EXPECT_EQ(engine.SizeLabel(panel), "(未計算)") << panel;
  }
  // One run reporting the variants made before the one being made; none after the cancelled fifth.
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].mode, TProgressRunMode::ParallelVariants);
  EXPECT_EQ(host.runs[0].total, 8);
  EXPECT_FALSE(host.runs[0].showNow);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(host.indices, (std::set<int>{0, 1, 2, 3, 4}));
  // While stopped nothing is made; laying out again clears the stop and finishes.
  engine.GenerateVariants();
  EXPECT_FALSE(engine.VariantMade(34));
  host.cancelPhase.clear();
  engine.LayoutVariants();
  EXPECT_FALSE(engine.Stopped());
  EXPECT_TRUE(engine.PanelButtonsEnabled(7));
  EXPECT_EQ(host.runs.back().total, 4);
}

TEST_F(VariantEngine, PngSizeRunShowsAtOnceInMode4) {
  TRecordingHost host;
  engine.Progress = &host;
  engine.LayoutVariants();
  Load(Gradient(20, 20));
  engine.ToggleCalcPNGSize();
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[1].mode, TProgressRunMode::PngSizes);
  EXPECT_EQ(host.runs[1].total, 4);
  EXPECT_TRUE(host.runs[1].showNow);
  EXPECT_GE(engine.VariantSize(7), 0);
}

TEST_F(VariantEngine, FailedJpegIsReportedThroughTheHook) {
  std::vector<std::string> messages;
  engine.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
  engine.SetSelection(TVariantSelection::FromString("000000000000000000000000001"));  // JPEG 100 % alone
  engine.LayoutVariants();
  Load(Gradient(8, 8));
  ASSERT_TRUE(messages.empty());
  // JPEG takes at most 65500 pixels a side.
  Load(Gradient(65536, 1));
  EXPECT_EQ(messages, std::vector<std::string>{kJpegFailedText});
  EXPECT_TRUE(engine.Stopped());
  EXPECT_FALSE(engine.PanelButtonsEnabled(0));
}

// Two JPEG panels that both fail: side by side each reports its failure; one after the other the
// first failure ends the run, so the second is never tried. Both panels stay empty.
TEST(VariantEngineFailures, OneThreadStopsAtTheFirstFailedVariant) {
  for (unsigned threads : {1u, 0u}) {
    TVariantEngine engine;
    std::vector<std::string> messages;
    engine.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    engine.SetWorkerThreads(threads);
    engine.SetSelection(TVariantSelection::FromString("000000000000000000000000011"));  // JPEG 95 and 100 %
    engine.LayoutVariants();
    TrecPicture wide = Gradient(65536, 1);  // JPEG takes at most 65500 pixels a side
    engine.TakeLoadedPicture(wide);
    EXPECT_EQ(messages.size(), threads == 1 ? 1u : 2u) << threads;
    EXPECT_TRUE(engine.Stopped());
    for (int panel : {0, 1}) {
      EXPECT_FALSE(engine.PanelButtonsEnabled(panel)) << threads << " " << panel;
      EXPECT_EQ(engine.Variant(engine.PanelTag(panel)), nullptr) << threads << " " << panel;
    }
  }
}

TEST_F(VariantEngine, InvalidTagIsAUserError) {
  Load(Gradient(4, 4));
  for (int tag : {0, 14, 19, 39}) {
    try {
      engine.SettingsForTag(tag);
      ADD_FAILURE() << tag;
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), "TfrmPikra.MakeFarecPicture: Invalid iIndex");
    }
  }
}

TEST_F(VariantEngine, PalettePicturesAreTakenAt24Bits) {
  TrecPicture grey{};
  RecPictureCreate(grey, TPoint{}, 4, 2, 8, false);  // grey ramp palette
  std::memset(grey.pBits, 0, RecPictureImageSize(grey));
  *BmpPixelAddress(grey.pBIHeader, grey.pBits, 1, 0) = 200;
  engine.LayoutVariants();
  Load(grey);
  EXPECT_EQ(RecPictureBitCount(engine.LoadedPicture()), 24);
  EXPECT_EQ(engine.SourceColorCount(), 2);
  EXPECT_EQ(BmpPixelAddress(engine.TrimmedPicture().pBIHeader, engine.TrimmedPicture().pBits, 1, 0)[2], 200);
}

TEST_F(VariantEngine, SizeComesFromTheDefaultAndNeverReachesZero) {
  int replaced = 0;  // the working picture, replaced by the picture and by the new size
  engine.WorkPictureReplaced = [&] { ++replaced; };
  engine.SetDefaultSize(TSizeSetting{1000, 1000, 0, 1, 2});
  Load(Gradient(3, 1));
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(engine.CurrentSize(), engine.DefaultSize());
  EXPECT_EQ(RecPictureWidth(engine.WorkPicture()), 1);
  EXPECT_EQ(RecPictureHeight(engine.WorkPicture()), 1);
  EXPECT_EQ(RecPictureWidth(engine.Mask()), 1);
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 1色, サイズ = (1, 1)");
  engine.ApplySize(TSizeSetting{6, 2, 1, 1, 2});
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 6);
  EXPECT_EQ(RecPictureHeight(engine.TrimmedPicture()), 2);
  EXPECT_FALSE(engine.HasTrans());
  EXPECT_EQ(replaced, 2);
  EXPECT_FALSE(engine.ApplySize(TSizeSetting{6, 2, 1, 1, 2}));
  EXPECT_EQ(replaced, 2);
}

// One picture stands for the loaded, working, view and trimmed pictures until they differ.
TEST_F(VariantEngine, AtItsOwnSizeNoPictureIsCopied) {
  Load(Gradient(40, 30));
  const uint8_t* bits = engine.LoadedPicture().pBits;
  for (const TrecPicture* p : {&engine.WorkPicture(), &engine.View(), &engine.TrimmedPicture()})
    EXPECT_EQ(p->pBits, bits);
  engine.ApplySize(TSizeSetting{5000, 5000, 0, 1, 2});
  EXPECT_NE(engine.WorkPicture().pBits, bits);
  EXPECT_EQ(engine.TrimmedPicture().pBits, engine.WorkPicture().pBits);
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 20);
}

TEST_F(VariantEngine, OpenAndPasteKeepThePictureWhenTheyCannotRead) {
  engine.LayoutVariants();
  Load(Gradient(6, 4));
  std::string reason;
  EXPECT_FALSE(engine.OpenFile("/nonexistent/picture.png", &reason));
  EXPECT_FALSE(reason.empty());
  const uint8_t garbage[64] = {40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  void* block = GlobalAllocV(GMEM_FIXED, sizeof garbage);
  std::memcpy(block, garbage, sizeof garbage);
  EXPECT_FALSE(engine.PastePackedDib(block));
  GlobalFreeV(block);
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 6);
  EXPECT_TRUE(engine.PanelButtonsEnabled(0));
}

// Scans arrive as packed DIBs of 1, 8 or 24 bits (grey tables below 24) and become the 24-bit
// loaded picture pixel for pixel.
TEST_F(VariantEngine, ScannedDibsOfEveryDepthBecomeTheLoadedPicture) {
  struct TCase {
    uint16_t bits;
    std::vector<uint8_t> rows;      // bottom-up, padded to 4 bytes
    std::vector<uint8_t> expected;  // blue, green, red of the 3 x 2 pixels, top-down
  };
  const TCase cases[] = {
      {1, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {8, {10, 20, 30, 0, 0, 128, 255, 0}, {0, 0, 0, 128, 128, 128, 255, 255, 255, 10, 10, 10, 20, 20, 20, 30, 30, 30}},
      {24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
       {0, 0, 255, 0, 255, 0, 255, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bits);
    const size_t table = c.bits < 24 ? sizeof(RGBQUAD) << c.bits : 0;
    void* block = GlobalAllocV(GPTR, sizeof(BITMAPINFOHEADER) + table + c.rows.size());
    auto* h = static_cast<BITMAPINFOHEADER*>(block);
    *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, c.bits, BI_RGB, 0, 1969, 1969, 0, 0};
    auto* colours = reinterpret_cast<RGBQUAD*>(h + 1);
    for (int i = 0; c.bits < 24 && i < (1 << c.bits); ++i) {
      const auto v = static_cast<uint8_t>(i * 255 / ((1 << c.bits) - 1));
      colours[i] = RGBQUAD{v, v, v, 0};
    }
    std::memcpy(reinterpret_cast<uint8_t*>(colours) + table, c.rows.data(), c.rows.size());
    ASSERT_TRUE(engine.TakeScannedPicture(block));
    GlobalFreeV(block);
    const TrecPicture& loaded = engine.LoadedPicture();
    ASSERT_EQ(RecPictureBitCount(loaded), 24);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) pixels.insert(pixels.end(), RecPicturePixelAddress(loaded, x, y), RecPicturePixelAddress(loaded, x, y) + 3);
    EXPECT_EQ(pixels, c.expected);
  }
  EXPECT_FALSE(engine.TakeScannedPicture(nullptr));
}

// The command line's convert: one variant of the engine's picture, written by extension.
TEST_F(VariantEngine, WriteVariantAsMakesOneVariantOutsideTheSlots) {
  Load(TwelveColours(24, 4));
  bool cancel = false;
  const std::string folder = ::testing::TempDir();
  EXPECT_EQ(engine.WriteVariantAs(folder + "/v.gif", TVariantSettings{}, 0, {}, cancel), kGifFullColourText);
  EXPECT_EQ(engine.WriteVariantAs(folder + "/v.tif", engine.PaletteSettings(16), 0, {}, cancel), kExtensionText);
  EXPECT_EQ(engine.WriteVariantAs(folder + "/v.bmp", engine.PaletteSettings(16), 0, {}, cancel), "");
  EXPECT_FALSE(cancel);
  EXPECT_EQ(engine.Variant(4), nullptr);  // no slot was filled
  TrecPicture written{};
  ASSERT_EQ(ReadBmpFile(folder + "/v.bmp", written.pBIHeader, written.pBits, nullptr), 0);
  EXPECT_EQ(RecPictureBitCount(written), 4);
  EXPECT_EQ(written.pBIHeader->biClrUsed, 12u);  // the picture's own twelve colours
  RecPictureFree(written);
}

// A new picture that cannot be brought to the output size leaves nothing of the old one behind.
TEST_F(VariantEngine, NewPictureThatCannotBeResampledLeavesNoStaleVariant) {
  engine.LayoutVariants();
  Load(Gradient(8, 8));
  ASSERT_NE(engine.Variant(4), nullptr);
  engine.SetDefaultSize(TSizeSetting{INT32_MAX, INT32_MAX, 1, 1, 2});
  TrecPicture next = Gradient(4, 4);
  EXPECT_THROW(engine.TakeLoadedPicture(next), EUserError);
  EXPECT_FALSE(engine.HasPicture());
  for (int panel = 0; panel < 8; ++panel) {
    EXPECT_EQ(engine.Variant(engine.PanelTag(panel)), nullptr) << panel;
    EXPECT_FALSE(engine.PanelButtonsEnabled(panel)) << panel;
  }
}

TEST_F(VariantEngine, SizeCommandRebuildsOnlyForAChangedSetting) {
  TRecordingHost host;
  engine.Progress = &host;
  engine.LayoutVariants();
  Load(Gradient(40, 30));
  host.runs.clear();
  const void* work = engine.WorkPicture().pBits;
  EXPECT_FALSE(engine.ApplySize(engine.CurrentSize()));
  EXPECT_TRUE(host.runs.empty());
  EXPECT_EQ(engine.WorkPicture().pBits, work);
  TSizeSetting lower = engine.CurrentSize();
  lower.ReduceQuality = 0;  // only the quality: still everything is made again
  EXPECT_TRUE(engine.ApplySize(lower));
  EXPECT_EQ(engine.CurrentSize(), lower);
  EXPECT_FALSE(host.runs.empty());
  for (int panel = 4; panel < 8; ++panel) EXPECT_GE(engine.VariantSize(engine.PanelTag(panel)), 0) << panel;
  // A setting beyond the limits is held to them: 0 % is 1 %.
  EXPECT_TRUE(engine.ApplySize({0, 0, 0, 1, 2}));
  EXPECT_EQ(engine.CurrentSize(), (TSizeSetting{100, 100, 0, 1, 2}));
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture()), 1);
  engine.Progress = nullptr;
}

namespace {

// The whole picture record (header block and pixel rows) as bytes.
std::string Bytes(const TVariantEngine& e, int tag) {
  const TPreparedFile& file = e.VariantLossyFile(tag);
  if (file.bytes) return std::string(file.bytes->begin(), file.bytes->end());
  const TrecPicture& p = Pic(e, tag);
  if (!p.pBits) return {};
  const size_t header = GlobalSizeV(p.pBIHeader);
  return std::string(reinterpret_cast<const char*>(p.pBIHeader), header) +
         std::string(reinterpret_cast<const char*>(p.pBits), RecPictureImageSize(p));
}

// Variants, PNG sizes and quality figures made side by side equal those made one after the other,
// for pictures and selections of every kind (palette, own colours, patterns, full colour, JPEG),
// with and without diffusion and transparency.
TEST(VariantEngineSideBySide, GivesTheResultsOfOneCore) {
  struct TCase {
    const char* selection;
    bool twelve;  // the twelve-colour picture (own colours) instead of the gradient
    bool dither, interlace;
  };
  const TCase cases[] = {
      {"000111100000000000000011110000", false, false, false},  // the default eight
      {"110000010000000000000000001111", false, true, true},    // 2, 4, 256 colours, 16M, JPEG 100 %
      {"000000010000000000000000000000", false, false, false},  // 256 alone: the four patterns
      {"001111000000000000000000000001", true, true, false},    // own colours and 16M
  };
  for (const TCase& c : cases)
    for (bool masked : {false, true}) {
      std::string results[2];
      for (unsigned threads : {1u, 0u}) {
        TVariantEngine engine;
        engine.SetWorkerThreads(threads);
        TVariantSelection selection = TVariantSelection::FromString(c.selection);
        selection.dither = c.dither;
        engine.SetSelection(selection);
        engine.SetInterlace(c.interlace);
        engine.SetCalcPNGSize(true);
        engine.LayoutVariants();
        TrecPicture picture = c.twelve ? TwelveColours(90, 70) : Gradient(90, 70);
        engine.TakeLoadedPicture(picture);
        if (masked) {
          TrecPicture mask{}, view{};
          RecPictureCopy(view, engine.View(), false);
          RecPictureCreate(mask, TPoint{}, 90, 70, 8, false);
          for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x) *BmpPixelAddress(mask.pBIHeader, mask.pBits, x, y) = (x + y) % 5 ? 0 : 255;
          engine.AcceptRange(mask, view, true, 0x00FF00, TRect{3, 2, 80, 60});
        }
        std::string& all = results[threads == 1 ? 0 : 1];
        for (int tag : engine.Panels().tags) {
          const TPsnr* q = engine.VariantQuality(tag);
          ASSERT_NE(q, nullptr) << tag;
          all += std::to_string(tag) + ":" + std::to_string(engine.VariantSize(tag)) + ":" +
                 std::to_string(q->squaredError) + "/" + std::to_string(q->samples) + ":" + Bytes(engine, tag);
          EXPECT_GE(engine.VariantSize(tag), 0) << tag;
        }
      }
      EXPECT_TRUE(results[0] == results[1]) << c.selection << " masked " << masked;
    }
}

// Cancelled while measuring side by side: the sizes already measured stay (and equal those of one
// core), the others stay −1 and "(未計算)".
TEST(VariantEngineSideBySide, CancelDuringSizesKeepsTheMeasuredOnes) {
  class TCancelAfterFirst : public TRecordingHost {
   public:
    void Report2(int index, int, const std::string&, bool& cancel) {
      if (mode == TProgressRunMode::PngSizes && index >= 1) cancel = true;
    }
    void BeginRun(TProgressRunMode m, int total, bool showNow) override {
      mode = m;
      TRecordingHost::BeginRun(m, total, showNow);
    }
    TProgressCallback Callback() override {
      return TProgressCallback::Of<TCancelAfterFirst, &TCancelAfterFirst::Report2>(*this);
    }
    TProgressRunMode mode = TProgressRunMode::Batch;
  } host;
  TVariantEngine engine, oneCore;
  oneCore.SetWorkerThreads(1);
  engine.SetWorkerThreads(2);
  engine.Progress = &host;
  const char* eight = "001111100000000000000000000111";  // 2 … 128 colours and 16M
  for (TVariantEngine* e : {&engine, &oneCore}) {
    e->SetSelection(TVariantSelection::FromString(eight));
    e->LayoutVariants();
    TrecPicture picture = Gradient(400, 300);
    e->TakeLoadedPicture(picture);
  }
  oneCore.CalcPNGSizes();
  engine.CalcPNGSizes();
  int measured = 0, missing = 0;
  for (int panel = 0; panel < 8; ++panel) {
    const int tag = engine.Panels().tags[panel];
    if (engine.VariantSize(tag) < 0) {
      ++missing;
      EXPECT_EQ(engine.SizeLabel(panel), "(未計算)");
    } else {
      ++measured;
      EXPECT_EQ(engine.VariantSize(tag), oneCore.VariantSize(tag)) << tag;
    }
  }
  EXPECT_GE(measured, 1);
  EXPECT_GE(missing, 1);
}

// The quality figure of every variant against the trimmed picture: the full-colour copy is
// identical, a JPEG variant's is that of its decoded picture.
TEST(VariantEngineQuality, FiguresAndTexts) {
  TVariantEngine engine;
  engine.SetSelection(TVariantSelection::FromString("000100000000000000001000000001"));  // 16 colours, 16M, JPEG 70 %
  engine.LayoutVariants();
  EXPECT_EQ(engine.QualityText(0), "");
  TrecPicture picture = Gradient(50, 40);
  engine.TakeLoadedPicture(picture);
  const TrecPicture& trimmed = engine.TrimmedPicture();
  for (int tag : {4, 32}) {
    const TrecPicture& v = Shown(engine, tag);
    const TPsnr want = PicturePsnr(trimmed.pBIHeader, trimmed.pBits, v.pBIHeader, v.pBits, nullptr, 0);
    ASSERT_NE(engine.VariantQuality(tag), nullptr);
    EXPECT_EQ(engine.VariantQuality(tag)->squaredError, want.squaredError) << tag;
    EXPECT_FALSE(want.Identical());
  }
  EXPECT_TRUE(engine.VariantQuality(9)->Identical());
  // A picture that came from no file is never compared with one.
  engine.SetCalcPNGSize(true);
  EXPECT_EQ(engine.SourceFileBytes(), 0);
  EXPECT_FALSE(engine.VariantLarger(9));
  EXPECT_EQ(engine.PanelToolTip(1), "PSNR ∞ (劣化なし)");
  // The second option puts the figure after the size.
  EXPECT_EQ(engine.SizeLabel(2), "(" + GroupThousands(engine.VariantSize(32)) + "Byte)");
  engine.SetQualityInLabel(true);
  EXPECT_EQ(engine.SizeLabel(2),
            "(" + GroupThousands(engine.VariantSize(32)) + "Byte) " + PsnrText(*engine.VariantQuality(32)));
  EXPECT_EQ(engine.QualityText(1), "PSNR ∞ (劣化なし)");
  EXPECT_EQ(PsnrText(TPsnr{3, 3}), "48.13 dB");
}

TEST_F(VariantEngine, MaskPictureMarksItsLightPixelsAndTheRangeTrims) {
  engine.LayoutVariants();
  Load(TwelveColours(24, 4));
  std::string reason;
  TrecPicture wrong = MakePicture(5, 5, [](int, int) { return 0u; });
  EXPECT_FALSE(engine.AcceptMaskPicture(&wrong, 0, engine.TrimRect(), reason));
  EXPECT_EQ(reason, "the mask is 5 x 5, the picture 24 x 4");
  EXPECT_FALSE(engine.AcceptMaskPicture(nullptr, 0, TRect{0, 0, 24, 3}, reason));
  EXPECT_EQ(reason, "the range lies outside the 24 x 4 picture");
  EXPECT_FALSE(engine.HasTrans());
  // Light pixels (a mean of 128 or more) are transparent; (4, 1) is just too dark.
  TrecPicture mask = MakePicture(24, 4, [](int x, int y) {
    return x == 3 && y == 1 ? 0x808080u : x == 4 && y == 1 ? 0x7F7F80u : 0u;
  });
  ASSERT_TRUE(engine.AcceptMaskPicture(&mask, 0x0000FF, TRect{1, 1, 20, 2}, reason)) << reason;
  EXPECT_TRUE(engine.HasTrans());
  EXPECT_EQ(*RecPicturePixelAddress(engine.Mask(), 3, 1), 255);
  EXPECT_EQ(*RecPicturePixelAddress(engine.Mask(), 4, 1), 0);
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 13色, サイズ = (20, 2)");
  EXPECT_EQ(*BmpPixelAddress(Pic(engine, 4).pBIHeader, Pic(engine, 4).pBits, 2, 0), 0);
  // Without a mask nothing is transparent any more.
  ASSERT_TRUE(engine.AcceptMaskPicture(nullptr, 0, TRect{0, 0, 23, 3}, reason));
  EXPECT_FALSE(engine.HasTrans());
  EXPECT_EQ(engine.ConditionLine(), "選択部分の色数 = 12色, サイズ = (24, 4)");
  RecPictureFree(wrong);
  RecPictureFree(mask);
}

}  // namespace

namespace {

// The sizes of the panels, in panel order.
std::vector<int32_t> PanelSizes(const TVariantEngine& e) {
  std::vector<int32_t> sizes;
  for (int tag : e.Panels().tags) sizes.push_back(e.VariantSize(tag));
  return sizes;
}

// An engine that measures the sizes with the progress run, one core.
std::vector<int32_t> ForegroundSizes(const char* selection, bool dither, bool interlace, TrecPicture picture) {
  TVariantEngine e;
  e.SetWorkerThreads(1);
  TVariantSelection s = TVariantSelection::FromString(selection);
  s.dither = dither;
  e.SetSelection(s);
  e.SetInterlace(interlace);
  e.SetCalcPNGSize(true);
  e.LayoutVariants();
  e.TakeLoadedPicture(picture);
  return PanelSizes(e);
}

}  // namespace

// In the background the sizes fill in without a progress run and equal those the progress run
// measures; the panels are told as each size comes in.
TEST(VariantEngineBackground, SizesEqualThoseOfTheProgressRun) {
  struct TCase {
    const char* selection;
    bool twelve, interlace;
  };
  const TCase cases[] = {
      {"000111100000000000000011110000", false, false},  // the default eight
      {"110000010000000000000000001111", false, true},   // 2, 4, 256 colours, 16M, JPEG 100 %
      {"001111000000000000000000000001", true, false},   // own colours and 16M
  };
  for (const TCase& c : cases) {
    TRecordingHost host;
    TVariantEngine engine;
    engine.Progress = &host;
    std::atomic<int> woken{0};
    engine.BackgroundSizeReady = [&] { ++woken; };
    std::set<int> told;
    engine.PanelChanged = [&](int panel) {
      if (engine.VariantSize(engine.PanelTag(panel)) >= 0) told.insert(panel);
    };
    engine.SetSelection(TVariantSelection::FromString(c.selection));
    engine.SetInterlace(c.interlace);
    engine.SetSizesInBackground(true);
    engine.LayoutVariants();
    TrecPicture picture = c.twelve ? TwelveColours(120, 90) : Gradient(120, 90);
    engine.TakeLoadedPicture(picture);
    engine.WaitForBackgroundSizes();
    EXPECT_FALSE(engine.BackgroundSizesBusy());
    EXPECT_EQ(PanelSizes(engine), ForegroundSizes(c.selection, engine.Selection().dither, c.interlace,
                                                  c.twelve ? TwelveColours(120, 90) : Gradient(120, 90)))
        << c.selection;
    for (const auto& run : host.runs) EXPECT_NE(run.mode, TProgressRunMode::PngSizes);
    EXPECT_EQ(told.size(), engine.Panels().tags.size());
    EXPECT_GE(woken.load(), 1);
  }
}

// Whatever discards a variant or its size while it is being measured stops that measurement: no
// size of a discarded variant ever reaches a label, and the new variants get their own sizes.
TEST(VariantEngineBackground, DiscardedVariantsNeverGetAStaleSize) {
  const char* selection = "001111100000000000000000000001";  // 2 … 128 colours and 16M
  TVariantEngine engine;
  engine.SetSelection(TVariantSelection::FromString(selection));
  engine.SetSizesInBackground(true);
  engine.LayoutVariants();
  TrecPicture first = Gradient(900, 700);
  engine.TakeLoadedPicture(first);
  engine.SetDither(true);     // discards every palette variant while they are measured
  engine.SetInterlace(true);  // discards every palette and full-colour size
  engine.WaitForBackgroundSizes();
  EXPECT_EQ(PanelSizes(engine), ForegroundSizes(selection, true, true, Gradient(900, 700)));
  // A new picture while the old one's sizes are measured.
  TrecPicture second = TwelveColours(700, 500);
  engine.TakeLoadedPicture(second);
  engine.SetWorkerThreads(1);
  TrecPicture third = Gradient(300, 200);
  engine.TakeLoadedPicture(third);
  engine.WaitForBackgroundSizes();
  EXPECT_EQ(PanelSizes(engine), ForegroundSizes(selection, true, true, Gradient(300, 200)));
}

// The progress run takes over from the background: what is measured stays, the rest is measured
// with progress; turning the background on measures the missing sizes at once.
TEST(VariantEngineBackground, ProgressRunAndOptionTakeOver) {
  const char* selection = "001111100000000000000000000001";
  TVariantEngine engine;
  engine.SetSelection(TVariantSelection::FromString(selection));
  engine.LayoutVariants();
  TrecPicture picture = Gradient(600, 400);
  engine.TakeLoadedPicture(picture);
  EXPECT_EQ(engine.VariantSize(1), -1);  // off by default: nothing is measured
  engine.SetSizesInBackground(true);
  engine.CalcPNGSizes();
  EXPECT_FALSE(engine.BackgroundSizesBusy());
  EXPECT_EQ(PanelSizes(engine), ForegroundSizes(selection, false, false, Gradient(600, 400)));
}

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// Every size a label shows is the byte length of the file the panel's save command writes, with
// and without transparency (the full-colour PNG too, which carries no transparent colour), sizes
// measured with the progress run or in the background; and those bytes are what encoding the
// panel's picture anew gives.
TEST(VariantEngineSaving, EverySizeIsTheSavedFile) {
  for (bool background : {false, true})
    for (bool marked : {false, true}) {
      SCOPED_TRACE(testing::Message() << "background " << background << " marked " << marked);
      TTempFolder folder;
      TVariantEngine e;
      e.SetSelection(TVariantSelection::FromString("000011111000000000000000000011"));
      e.SetInterlace(true);
      e.SetCalcPNGSize(!background);
      e.SetSizesInBackground(background);
      e.LayoutVariants();
      TrecPicture picture = Gradient(90, 60);
      e.TakeLoadedPicture(picture);
      if (marked) {
        TrecPicture mask = MakePicture(90, 60, [](int x, int y) { return x < 20 && y < 10 ? 0xFFFFFFu : 0u; });
        std::string reason;
        ASSERT_TRUE(e.AcceptMaskPicture(&mask, 0xFF00FF, e.TrimRect(), reason)) << reason;
        RecPictureFree(mask);
      }
      if (background) e.WaitForBackgroundSizes();
      for (int panel = 0; panel < static_cast<int>(e.Panels().tags.size()); ++panel) {
        const int tag = e.PanelTag(panel);
        const bool jpeg = VariantKind(tag) == TVariantKind::Jpeg;
        const std::string name = folder.Path() + "/p" + std::to_string(tag) + (jpeg ? ".jpg" : ".png");
        ASSERT_GE(e.VariantSize(tag), 0) << tag;
        ASSERT_EQ(e.SaveVariant(tag, name), "") << tag;
        const std::string bytes = FileBytes(name);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), e.VariantSize(tag)) << tag;
        // Encoded again from the panel's picture, the file is the same.
        const std::string again = folder.Path() + "/again" + (jpeg ? ".jpg" : ".png");
        TVariantFile file;
        file.picture = jpeg ? &e.TrimmedPicture() : e.Variant(tag);
        file.fullColour = tag == kFullColourTag;
        file.interlace = true;
        file.hasTrans = marked;
        file.jpegQuality = JpegQuality(tag);
        ASSERT_EQ(SaveVariantFile(again, jpeg ? std::optional(TFileFormat::Jpeg) : std::nullopt, file), "");
        EXPECT_EQ(FileBytes(again), bytes) << tag;
      }
    }
}

namespace {

// A binary PPM (P6) or PAM (P7, RGB_ALPHA) file as rows of samples; no samples when it is neither.
struct TNetpbm {
  int w = 0, h = 0, depth = 0;
  std::vector<unsigned char> samples;
};
TNetpbm ReadNetpbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  TNetpbm image;
  std::string magic;
  in >> magic;
  if (magic == "P6") {
    int maxValue = 0;
    in >> image.w >> image.h >> maxValue;
    in.get();
    image.depth = 3;
  } else if (magic == "P7") {
    for (std::string key; in >> key && key != "ENDHDR";) {
      if (key == "WIDTH") in >> image.w;
      else if (key == "HEIGHT") in >> image.h;
      else if (key == "DEPTH") in >> image.depth;
      else in.ignore(256, '\n');
    }
    in.get();
  } else {
    return {};
  }
  image.samples.resize(static_cast<size_t>(image.w) * image.h * image.depth);
  in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size()));
  return image;
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) return false;
  return true;
}

// The file as the codec's own decoder reads it: dwebp for WebP (with alpha: PAM), avifdec through
// pngtopnm for AVIF.
TNetpbm DecodeWithTool(const std::string& file, bool webp, bool alpha = false) {
  const std::string out = file + (alpha ? ".pam" : ".ppm");
  const std::string command =
      webp ? "dwebp '" + file + "' " + (alpha ? "-pam" : "-ppm") + " -o '" + out + "' >/dev/null 2>&1"
           : "avifdec '" + file + "' '" + file + ".png' >/dev/null 2>&1 && pngtopnm '" + file + ".png' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return {};
  return ReadNetpbm(out);
}

// Pixels of the picture that differ from the decoded RGB samples.
int DifferingPixels(const TrecPicture& shown, const TNetpbm& decoded) {
  int differing = 0;
  for (int y = 0; y < decoded.h; ++y)
    for (int x = 0; x < decoded.w; ++x) {
      const uint8_t* p = RecPicturePixelAddress(shown, x, y);  // blue, green, red
      const unsigned char* q = &decoded.samples[(static_cast<size_t>(y) * decoded.w + x) * decoded.depth];
      differing += p[2] != q[0] || p[1] != q[1] || p[0] != q[2];
    }
  return differing;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TVariantSelection SelectionOf(std::initializer_list<int> tags) {
  TVariantSelection s;
  for (int tag : s.CheckedTags()) s.SetChecked(tag, false);
  for (int tag : tags) s.SetChecked(tag, true);
  return s;
}

}  // namespace

// The WebP and AVIF panels know their sizes at once, show their quality figure, save the very bytes
// measured in their own format whatever the name's extension, and show (and copy) exactly what the
// codecs' own decoders read from the saved files.
TEST_F(VariantEngine, WebpAndAvifPanelsShowWhatTheirFilesDecodeTo) {
  if (!HaveTools({"dwebp", "avifdec", "pngtopnm"})) GTEST_SKIP() << "dwebp, avifdec or pngtopnm missing";
  engine.SetSelection(SelectionOf({48, 59, 68, 78}));
  engine.LayoutVariants();
  Load(Gradient(37, 23));  // odd sizes: AVIF's 4:2:0 chroma rounds up
  EXPECT_EQ(Labels(engine), (std::vector<std::string>{"WebP:50%", "WebP:ロスレス", "AVIF:50%", "AVIF:100%"}));
  TTempFolder folder;
  struct Case { int tag; bool webp; const char* brand; size_t at; };
  for (const Case& c : {Case{48, true, "WEBP", 8}, Case{59, true, "WEBP", 8}, Case{68, false, "ftypavif", 4},
                        Case{78, false, "ftypavif", 4}}) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(engine.VariantMade(c.tag));
    EXPECT_EQ(engine.Variant(c.tag), nullptr);  // the file is the variant
    ASSERT_GT(engine.VariantSize(c.tag), 0);
    ASSERT_NE(engine.VariantQuality(c.tag), nullptr);
    EXPECT_EQ(engine.VariantQuality(c.tag)->Identical(), c.tag == kWebpLosslessTag);
    const std::string file = folder.Path() + "/v" + std::to_string(c.tag) + ".png";
    ASSERT_EQ(engine.SaveVariant(c.tag, file), "");
    const std::string bytes = FileText(file);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), engine.VariantSize(c.tag));
    EXPECT_EQ(bytes.substr(c.at, std::strlen(c.brand)), c.brand);
    const TNetpbm decoded = DecodeWithTool(file, c.webp);
    ASSERT_EQ(decoded.w, 37);
    ASSERT_EQ(decoded.h, 23);
    EXPECT_EQ(DifferingPixels(Shown(engine, c.tag), decoded), 0);
    // Decoded whole anyway, the picture is kept whole for every part painted.
    EXPECT_EQ(RecPictureWidth(*engine.VariantPaintSource(c.tag, {3, 4, 5, 6})), 37);
  }
  // The copy is the decoded picture: pasted again, it is the panel's picture.
  void* block = engine.VariantClipboardBlock(68);
  ASSERT_NE(block, nullptr);
  TVariantEngine pasted;
  ASSERT_TRUE(pasted.PastePackedDib(block));
  GlobalFreeV(block);
  const TrecPicture& panel = Shown(engine, 68);
  for (int y = 0; y < 23; ++y)
    EXPECT_EQ(0, std::memcmp(RecPicturePixelAddress(pasted.LoadedPicture(), 0, y), RecPicturePixelAddress(panel, 0, y), 37 * 3))
        << y;
}

// The marked pixels of a WebP or AVIF panel's file are transparent, the others opaque.
TEST_F(VariantEngine, WebpPanelOfAMarkedPictureKeepsItsTransparency) {
  if (!HaveTools({"dwebp"})) GTEST_SKIP() << "dwebp missing";
  engine.SetSelection(SelectionOf({59}));
  engine.LayoutVariants();
  Load(Gradient(16, 12));
  TrecPicture mask{}, view{};
  RecPictureCopy(mask, engine.Mask(), false);
  RecPictureCopy(view, engine.View(), true);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) *RecPicturePixelAddress(mask, x, y) = 255;
  engine.AcceptRange(mask, view, true, 0x00FF00FF, TRect{0, 0, 15, 11});
  TTempFolder folder;
  const std::string file = folder.Path() + "/marked.webp";
  ASSERT_EQ(engine.SaveVariant(kWebpLosslessTag, file), "");
  const TNetpbm decoded = DecodeWithTool(file, true, true);
  ASSERT_EQ(decoded.depth, 4);
  int wrong = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      wrong += decoded.samples[(static_cast<size_t>(y) * 16 + x) * 4 + 3] != (x < 8 && y < 6 ? 0 : 255);
  EXPECT_EQ(wrong, 0);
}

// Diffusion, progressive JPEG and the optimisation leave the WebP and AVIF variants as they are; a
// new picture size makes them again.
TEST_F(VariantEngine, WebpAndAvifVariantsOutliveTheOtherOptions) {
  engine.SetSelection(SelectionOf({4, 34, 44, 64}));
  engine.LayoutVariants();
  Load(Gradient(30, 20));
  const void* webp = Held(engine, 44);
  const void* avif = Held(engine, 64);
  const int32_t webpSize = engine.VariantSize(44), avifSize = engine.VariantSize(64);
  ASSERT_NE(webp, nullptr);
  ASSERT_NE(avif, nullptr);
  engine.ToggleDither();
  engine.ToggleProgressive();
  engine.SetOptimize(true);
  EXPECT_EQ(Held(engine, 44), webp);
  EXPECT_EQ(Held(engine, 64), avif);
  EXPECT_EQ(engine.VariantSize(44), webpSize);
  EXPECT_EQ(engine.VariantSize(64), avifSize);
  ASSERT_TRUE(engine.ApplySize(TSizeSetting{5000, 5000, 0, 1, 2}));
  ASSERT_TRUE(engine.VariantMade(44));
  EXPECT_EQ(RecPictureWidth(Shown(engine, 44)), 15);
  EXPECT_EQ(RecPictureWidth(Shown(engine, 64)), 15);
}

// With partial transparency kept (KeepAlpha), the sizes are those of the files saved too: palette
// PNGs with their entries' opacity, the full-colour PNG with every pixel's (colour type 6).
TEST(VariantEngineSaving, SizesOfPicturesWithPartialTransparencyAreTheSavedFiles) {
  TTempFolder folder;
  // A 40 x 30 picture, its opacity falling from 255 at the left to 0 at the right.
  TrecPicture rgba{};
  RecPictureCreate(rgba, TPoint{}, 40, 30, 32, false);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* px = BmpPixelAddress(rgba.pBIHeader, rgba.pBits, x, y);
      px[0] = uint8_t(6 * x), px[1] = uint8_t(8 * y), px[2] = 90, px[3] = uint8_t(255 - 255 * x / 39);
    }
  const std::string source = folder.Path() + "/soft.png";
  bool cancel = false;
  WritePngFile(source, rgba.pBIHeader, rgba.pBits, -1, false, 0, {}, cancel);
  RecPictureFree(rgba);
  for (bool background : {false, true}) {
    SCOPED_TRACE(testing::Message() << "background " << background);
    TVariantEngine e;
    TLoadOptions options;
    options.KeepAlpha = true;
    e.SetLoadOptions(options);
    TVariantSelection selection;
    for (int tag : selection.CheckedTags()) selection.SetChecked(tag, false);
    for (int tag : {2, 6, 8, kFullColourTag}) selection.SetChecked(tag, true);
    e.SetSelection(selection);
    e.SetCalcPNGSize(!background);
    e.SetSizesInBackground(background);
    e.LayoutVariants();
    std::string reason;
    ASSERT_TRUE(e.OpenFile(source, &reason)) << reason;
    if (background) e.WaitForBackgroundSizes();
    std::set<int> tags;
    for (int panel = 0; panel < static_cast<int>(e.Panels().tags.size()); ++panel) {
      const int tag = e.PanelTag(panel);
      tags.insert(tag);
      const std::string name = folder.Path() + "/p" + std::to_string(tag) + ".png";
      ASSERT_GE(e.VariantSize(tag), 0) << tag;
      ASSERT_EQ(e.SaveVariant(tag, name), "") << tag;
      const std::string bytes = FileBytes(name);
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), e.VariantSize(tag)) << tag;
      ASSERT_GT(bytes.size(), 26u);
      EXPECT_EQ(int(bytes[25]), tag == kFullColourTag ? 6 : 3) << tag;  // the IHDR's colour type
      EXPECT_EQ(bytes.find("tRNS") != std::string::npos, tag != kFullColourTag) << tag;
    }
    EXPECT_EQ(tags, (std::set<int>{2, 6, 8, kFullColourTag}));
  }
}

// With a quality floor the panel of the smallest file whose figure reaches it is marked in its
// label and tooltip: the smallest of all when every panel reaches the floor, another once the
// floor rises above that panel's figure, none when no panel reaches it or the floor is off. Labels
// kept up to date only from the panels notified never go stale, also when sizes arriving later
// move the mark away from a panel whose own size did not change.
TEST_F(VariantEngine, FloorMarksTheSmallestPanelReachingIt) {
  std::vector<std::string> shown(8);
  engine.PanelChanged = [&](int panel) { shown[size_t(panel)] = engine.SizeLabel(panel); };
  const auto current = [&] {
    std::vector<std::string> labels(8);
    for (int panel = 0; panel < int(engine.Panels().tags.size()); ++panel) labels[size_t(panel)] = engine.SizeLabel(panel);
    return labels;
  };
  const auto marked = [&] {
    std::vector<int> panels;
    for (int panel = 0; panel < 8; ++panel)
      if (engine.SizeLabel(panel).rfind("★(", 0) == 0) panels.push_back(panel);
    return panels;
  };
  engine.LayoutVariants();
  Load(Gradient(40, 30));
  double lowest = 1e9;
  for (int tag : engine.Panels().tags) {
    ASSERT_NE(engine.VariantQuality(tag), nullptr);
    ASSERT_FALSE(engine.VariantQuality(tag)->Identical());
    lowest = std::min(lowest, engine.VariantQuality(tag)->Decibels());
  }
  EXPECT_EQ(engine.SmallestPanelReaching(), -1);
  EXPECT_TRUE(marked().empty());
  engine.SetMinPsnr(lowest);
  ASSERT_GE(engine.SmallestPanelReaching(), 4);  // only the JPEG panels' sizes are known yet
  EXPECT_EQ(shown, current());
  engine.SetCalcPNGSize(true);
  EXPECT_EQ(shown, current());

  std::vector<int32_t> sizes;
  for (int tag : engine.Panels().tags) sizes.push_back(engine.VariantSize(tag));
  const int smallest = int(std::min_element(sizes.begin(), sizes.end()) - sizes.begin());
  EXPECT_EQ(engine.SmallestPanelReaching(), smallest);
  EXPECT_EQ(marked(), std::vector<int>{smallest});
  EXPECT_EQ(engine.SizeLabel(smallest, TVariantEngine::TSizeLabelForm::Number),
            "★(" + GroupThousands(sizes[size_t(smallest)]) + ")");
  char floor[16];
  std::snprintf(floor, sizeof floor, "%.2f", lowest);
  EXPECT_EQ(engine.PanelToolTip(smallest), engine.QualityText(smallest) + "\n★ 画質の下限 PSNR " + floor +
                                               " dB に届く中でもっとも小さいファイルです");

  const double above = engine.VariantQuality(engine.PanelTag(smallest))->Decibels() + 1e-9;
  engine.SetMinPsnr(above);
  const int next = engine.SmallestPanelReaching();
  EXPECT_NE(next, smallest);
  if (next >= 0) {
    EXPECT_GE(engine.VariantQuality(engine.PanelTag(next))->Decibels(), above);
    EXPECT_EQ(marked(), std::vector<int>{next});
  }
  EXPECT_EQ(shown, current());

  engine.SetMinPsnr(1000);
  EXPECT_EQ(engine.SmallestPanelReaching(), -1);
  EXPECT_TRUE(marked().empty());
  engine.SetMinPsnr(lowest);
  engine.SetMinPsnr(0);
  EXPECT_TRUE(marked().empty());
  EXPECT_EQ(shown, current());
}
