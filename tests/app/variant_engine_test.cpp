/*
 * Drives TVariantEngine without a window: small computed pictures are loaded, options are
 * switched, and the resulting variants, sizes and labels are checked. LayoutVariants sets up the
 * panels for the current selection, and loading a picture then makes their variants.
 * VariantPictures and VariantSizes are indexed by tag, whereas PanelButtonsEnabled and SizeLabel
 * take a panel position, so panel 4 of the default layout is tag 34. Several tests compare pixel
 * block addresses from before and after a change to tell a kept variant from a remade one.
 * TRecordingHost takes the place of the progress display and can cancel a run at a chosen phase.
 */
#include "app/variant_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/variant_maker.h"
#include "platform/user_error.h"

namespace {

// A 24-bit picture whose pixel (x, y) has colour colourOf(x, y) (0x00BBGGRR).
template <class F>
TrecPicture MakePicture(int w, int h, F colourOf) {
  TrecPicture p{};
  RecPictureCreate(p, TPoint{}, w, h, 24, false);
  // Clears the row padding too, which the pixel loop does not write, so that whole blocks can be
  // compared.
  std::memset(p.pBits, 0, RecPictureImageSize(p));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = colourOf(x, y);
      uint8_t* px = BmpPixelAddress(p.pBIHeader, p.pBits, x, y);
      // Pixels are stored blue, green, red, while the colour value has red in its low byte:
      // 0x0000FF becomes the bytes 0, 0, 255.
      px[0] = (c >> 16) & 0xFF;
      px[1] = (c >> 8) & 0xFF;
      px[2] = c & 0xFF;
    }
  return p;
}

// Red is 7x, green 5y and blue xy, each modulo 256: pixel (10, 20) gets 70, 100, 200. As 7 and 5
// are odd, no two pixels share a colour up to 256 by 256.
TrecPicture Gradient(int w, int h) {
  return MakePicture(w, h, [](int x, int y) { return uint32_t((x * 7) & 0xFF) | uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x * y) & 0xFF) << 16; });
}

// Twelve colours in stripes.
TrecPicture TwelveColours(int w, int h) {
  // The multiples 1 to 12 of 0x102030 are all different, and the largest, 0xC18240, still fits 24
  // bits, so the mask merges none of them.
  return MakePicture(w, h, [](int x, int) { return uint32_t(0x102030 * (x % 12 + 1)) & 0xFFFFFF; });
}

// The colour table directly follows the header and has biClrUsed entries. They are returned in the
// 0x00BBGGRR form of MakePicture; being a set, the result ignores order and duplicates.
std::set<uint32_t> PaletteOf(const TrecPicture& p) {
  std::set<uint32_t> colours;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(p.pBIHeader + 1);
  for (uint32_t i = 0; i < p.pBIHeader->biClrUsed; ++i)
    colours.insert(table[i].rgbRed | table[i].rgbGreen << 8 | table[i].rgbBlue << 16);
  return colours;
}

std::vector<std::string> Labels(const TVariantEngine& e) {
  std::vector<std::string> labels;
  // Follows panel order, so the comparisons check the arrangement as well as the choice.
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
    // An empty cancelPhase cancels nothing. The flag is only ever raised here, so a cancellation
    // set elsewhere is not undone.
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
    // Panels 0 to 3 hold palette variants, whose PNG size is not measured by default and stays
    // negative; a JPEG variant's size comes with its making.
    EXPECT_EQ(engine.VariantSizes[tag] >= 0, panel >= 4) << panel;
  }
  EXPECT_EQ(engine.SizeLabel(0), "(未計算)");
  EXPECT_EQ(engine.SizeLabel(4), "(" + GroupThousands(engine.VariantSizes[34]) + "Byte)");
  EXPECT_EQ(RecPictureBitCount(engine.VariantPictures[34]), 24);
  EXPECT_LE(engine.VariantPictures[4].pBIHeader->biClrUsed, 16u);
  EXPECT_EQ(GroupThousands(12345), "12,345");
  EXPECT_EQ(GroupThousands(999), "999");
  EXPECT_EQ(GroupThousands(1000000), "1,000,000");
}

TEST_F(VariantEngine, JpegSizeIsTheEncodedLength) {
  engine.LayoutVariants();
  Load(Gradient(33, 17));
  TrecPicture decoded{};
  int32_t size = -1;
  bool cancel = false;
  // Repeats the making of tag 35, the 85% variant, outside the engine, so that length and pixels
  // can be compared.
  ASSERT_TRUE(JpegRoundTrip(engine.TrimmedPicture, 85, false, 0, {}, cancel, decoded, size));
  EXPECT_EQ(engine.VariantSizes[35], size);
  // The whole block, row padding included, is defined: the variant goes to the clipboard as it is.
  EXPECT_EQ(0, std::memcmp(decoded.pBits, engine.VariantPictures[35].pBits, RecPictureImageSize(decoded)));
  // A row of 33 pixels takes 99 bytes and is padded to 100, so byte 99 is the padding.
  for (int y = 0; y < 17; ++y) EXPECT_EQ(BmpPixelAddress(decoded.pBIHeader, decoded.pBits, 0, y)[99], 0) << y;
  RecPictureFree(decoded);
}

TEST_F(VariantEngine, OwnColoursAreKeptWhenTheyFit) {
  // The third and fourth characters switch on tags 3 and 4; for these palette tags the tag is the
  // bit count, 2^3 = 8 and 2^4 = 16 colours.
  engine.Selection = TVariantSelection::FromString("00110");  // 8 and 16 colours
  engine.LayoutVariants();
  Load(TwelveColours(24, 4));
  EXPECT_EQ(engine.SourceColorCount, 12);
  EXPECT_EQ(engine.ConditionLine, "選択部分の色数 = 12色, サイズ = (24, 4)");
  std::set<uint32_t> own;
  for (int i = 0; i < engine.SourceColors.Count(); ++i) own.insert(static_cast<uint32_t>(engine.SourceColors.Items(i)));
  // Twelve colours fit into 16 entries, so the palette must be exactly the picture's own colours;
  // the 8-colour variant has to reduce them.
  EXPECT_EQ(PaletteOf(engine.VariantPictures[4]), own);
  EXPECT_EQ(engine.VariantPictures[4].pBIHeader->biClrUsed, 12u);
  EXPECT_LE(engine.VariantPictures[3].pBIHeader->biClrUsed, 8u);
}

TEST_F(VariantEngine, TransparentPixelsCountOneMoreColour) {
  engine.LayoutVariants();
  Load(TwelveColours(24, 4));
  TrecPicture mask{}, view{};
  RecPictureCopy(mask, engine.Mask, false);
  RecPictureCopy(view, engine.View, true);
  *RecPicturePixelAddress(mask, 3, 1) = 255;
  // The marked mask pixel (3, 1) lies inside the 20 by 2 range starting at (1, 1). Twenty columns
  // show all twelve stripes, and the transparent colour, here red, makes thirteen.
  engine.AcceptRange(mask, view, true, 0x000000FF, TRect{1, 1, 20, 2});
  // The mask's block has passed to the engine, so the test must not free it.
  EXPECT_EQ(mask.pBits, nullptr);
  EXPECT_EQ(engine.TrimmedPicture.ptOrigin, (TPoint{1, 1}));
  EXPECT_EQ(engine.SourceColorCount, 13);
  EXPECT_EQ(engine.ConditionLine, "選択部分の色数 = 13色, サイズ = (20, 2)");
  // The palette variant reserves entry 0 for the transparent colour.
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(engine.VariantPictures[4].pBIHeader + 1);
  EXPECT_EQ(table[0].rgbRed, 0xFF);
  EXPECT_EQ(table[0].rgbBlue, 0x00);
  // Relative to the range's origin (1, 1) the masked pixel (3, 1) is at (2, 0).
  EXPECT_EQ(*BmpPixelAddress(engine.VariantPictures[4].pBIHeader, engine.VariantPictures[4].pBits, 2, 0), 0);
}

TEST_F(VariantEngine, ManyColoursReadAsAtLeast4096) {
  engine.LayoutVariants();
  // The 80 by 60 pixels have 4800 different values, more than the 4096 at which counting stops.
  Load(MakePicture(80, 60, [](int x, int y) { return uint32_t(x + 80 * y) * 3; }));
  EXPECT_EQ(engine.SourceColorCount, 4096);
  EXPECT_EQ(engine.ConditionLine, "選択部分の色数 = 4096色以上, サイズ = (80, 60)");
}

TEST_F(VariantEngine, TogglesDiscardExactlyWhatDependsOnThem) {
  // Set before loading, so that palette variants get a size as well and there is something to
  // discard.
  engine.CalcPNGSize = true;
  engine.LayoutVariants();
  Load(Gradient(30, 20));
  for (int tag : engine.Panels().tags) EXPECT_GE(engine.VariantSizes[tag], 0) << tag;
  const uint8_t* palette = engine.VariantPictures[4].pBits;
  const uint8_t* jpeg = engine.VariantPictures[34].pBits;
  const int32_t jpegSize = engine.VariantSizes[34];

  // With measuring off, the discarded PNG sizes stay missing, which is how the label shows that
  // they were dropped.
  engine.CalcPNGSize = false;
  engine.ToggleInterlace();  // sizes of 0..19 only
  EXPECT_EQ(engine.VariantPictures[4].pBits, palette);
  EXPECT_EQ(engine.SizeLabel(0), "(未計算)");
  EXPECT_EQ(engine.VariantSizes[34], jpegSize);
  EXPECT_EQ(engine.VariantPictures[34].pBits, jpeg);

  engine.ToggleCalcPNGSize();  // on: the missing sizes are measured with interlace
  int32_t size = engine.VariantSizes[4];
  bool cancel = false;
  EXPECT_EQ(size, PngByteSize(engine.VariantPictures[4], -1, true, 0, {}, cancel));

  engine.ToggleProgressive();  // JPEG variants remade progressive, palette untouched
  EXPECT_EQ(engine.VariantPictures[4].pBits, palette);
  EXPECT_NE(engine.VariantSizes[34], -1);
  EXPECT_TRUE(engine.Selection.progressive);

  engine.ToggleDither();  // palette variants remade, JPEG kept
  EXPECT_TRUE(engine.Selection.dither);
  EXPECT_NE(engine.VariantPictures[4].pBits, nullptr);
  // Measuring is still on, so the remade variant has its size again.
  EXPECT_GE(engine.VariantSizes[4], 0);
}

// The refined palette and the diffusion kind remake the palette variants and nothing else; the kind
// matters only while diffusing.
TEST_F(VariantEngine, ReductionQualityRemakesOnlyThePaletteVariants) {
  engine.LayoutVariants();
  Load(Gradient(60, 40));
  const uint8_t* jpeg = engine.VariantPictures[34].pBits;
  const int32_t jpegSize = engine.VariantSizes[34];
  // Kept as a set of colours rather than an address, because the palette variants are remade
  // several times before the last comparison.
  const std::set<uint32_t> plain = PaletteOf(engine.VariantPictures[4]);

  engine.SetReductionQuality({5, TDitherMode::Classic});
  EXPECT_EQ(engine.VariantPictures[34].pBits, jpeg);
  EXPECT_EQ(engine.VariantSizes[34], jpegSize);
  ASSERT_NE(engine.VariantPictures[4].pBits, nullptr);
  EXPECT_NE(PaletteOf(engine.VariantPictures[4]), plain);
  const uint8_t* refined = engine.VariantPictures[4].pBits;

  // Diffusion is off at this point, so changing its kind must leave the refined variant in place.
  engine.SetReductionQuality({5, TDitherMode::Clamped});
  EXPECT_EQ(engine.VariantPictures[4].pBits, refined);
  engine.ToggleDither();
  // The bytes are copied because the next change of quality remakes this variant and the engine's
  // block no longer holds them.
  std::vector<uint8_t> clamped(engine.VariantPictures[4].pBits,
                               engine.VariantPictures[4].pBits + RecPictureImageSize(engine.VariantPictures[4]));
  engine.SetReductionQuality({5, TDitherMode::Classic});
  EXPECT_EQ(engine.VariantPictures[34].pBits, jpeg);
  EXPECT_FALSE(std::equal(clamped.begin(), clamped.end(), engine.VariantPictures[4].pBits));

  engine.ToggleDither();
  engine.SetReductionQuality({0, TDitherMode::Classic});
  // With diffusion off and the refinement back at 0, the first palette must come out again.
  EXPECT_EQ(PaletteOf(engine.VariantPictures[4]), plain);
}

TEST_F(VariantEngine, NinthSelectionIsRefusedAndPatternModeUsesFourPanels) {
  engine.LayoutVariants();
  Load(Gradient(30, 20));
  // The default selection already fills the eight panels, so tag 8, 256 colours, would be the
  // ninth.
  EXPECT_EQ(engine.ToggleVariant(8), TToggleResult::RefusedFull);
  EXPECT_FALSE(engine.Selection.IsChecked(8));
  // Leave 256 colours alone: four pattern panels with up to 256 colours each.
  for (int tag : std::vector<int>{4, 5, 6, 7, 34, 35, 36}) engine.ToggleVariant(tag);
  // Seven tags were switched off, leaving 37. Tag 8 goes in before 37 comes out, so the selection
  // is not empty at any step and ends with one colour count alone.
  engine.ToggleVariant(8);
  engine.ToggleVariant(37);
  EXPECT_EQ(Labels(engine), (std::vector<std::string>{"パターン１", "パターン２", "パターン３", "パターン４"}));
  EXPECT_EQ(engine.PatternBits, 8);
  // Tags 10 to 13 are the four patterns.
  for (int tag = 10; tag <= 13; ++tag) {
    ASSERT_NE(engine.VariantPictures[tag].pBits, nullptr) << tag;
    EXPECT_LE(engine.VariantPictures[tag].pBIHeader->biClrUsed, 256u);
  }
  // Pattern 1 is the ordinary palette variant.
  TProgressRun run(nullptr);
  // The picture made here belongs to the test, which frees it after the comparison.
  TrecPicture plain = engine.MakeFarecPicture(8, 0, run);
  EXPECT_EQ(0, std::memcmp(plain.pBits, engine.VariantPictures[10].pBits, RecPictureImageSize(plain)));
  RecPictureFree(plain);
  // Another colour count alone: the patterns are made anew with 2 colours.
  engine.ToggleVariant(1);
  engine.ToggleVariant(8);
  // PatternBits follows the tag left checked: it was 8 for 256 colours and is 1 for 2 colours.
  EXPECT_EQ(engine.PatternBits, 1);
  EXPECT_LE(engine.VariantPictures[13].pBIHeader->biClrUsed, 2u);
}

TEST_F(VariantEngine, CancelDuringAJpegVariantStopsTheRun) {
  TRecordingHost host;
  engine.Progress = &host;
  engine.LayoutVariants();
  // Set before the picture is loaded, since loading starts the run; the first JPEG report then
  // cancels it.
  host.cancelPhase = "JPEG 圧縮中";
  Load(Gradient(64, 64));
  EXPECT_TRUE(engine.StopFlag);
  // The palette variants come first in the run, so panels 0 to 3 are complete and stay usable,
  // while the interrupted JPEG variant and those after it leave no picture. The palette panels
  // also read as not calculated, because PNG sizes are off.
  for (int panel = 0; panel < 8; ++panel) {
    int tag = engine.Panels().tags[panel];
    EXPECT_EQ(engine.PanelButtonsEnabled(panel), panel < 4) << panel;
    EXPECT_EQ(engine.VariantPictures[tag].pBits != nullptr, panel < 4) << panel;
    EXPECT_EQ(engine.SizeLabel(panel), "(未計算)") << panel;
  }
  // Both kinds of variant share one run of eight steps; the change to JPEG is announced by SetMode
  // instead of a second BeginRun.
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].mode, TProgressRunMode::ColourGeneration);
  EXPECT_EQ(host.runs[0].total, 8);
  EXPECT_FALSE(host.runs[0].showNow);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(host.modes.back(), TProgressRunMode::JpegVariants);
  EXPECT_TRUE(host.indices.count(3));
  // While stopped nothing is made; laying out again clears the stop and finishes.
  engine.GenerateVariants();
  EXPECT_EQ(engine.VariantPictures[34].pBits, nullptr);
  host.cancelPhase.clear();
  engine.LayoutVariants();
  EXPECT_FALSE(engine.StopFlag);
  EXPECT_TRUE(engine.PanelButtonsEnabled(7));
  // The four finished palette variants are kept, so the new run counts just the missing JPEG ones.
  EXPECT_EQ(host.runs.back().total, 4);
}

TEST_F(VariantEngine, PngSizeRunShowsAtOnceInMode4) {
  TRecordingHost host;
  engine.Progress = &host;
  engine.LayoutVariants();
  Load(Gradient(20, 20));
  engine.ToggleCalcPNGSize();
  // Loading made the first run; switching the sizes on adds a second, with one step for each of
  // the four palette variants.
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[1].mode, TProgressRunMode::PngSizes);
  EXPECT_EQ(host.runs[1].total, 4);
  EXPECT_TRUE(host.runs[1].showNow);
  EXPECT_GE(engine.VariantSizes[7], 0);
}

TEST_F(VariantEngine, FailedJpegIsReportedThroughTheHook) {
  std::vector<std::string> messages;
  engine.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
  engine.Selection = TVariantSelection::FromString("000000000000000000000000001");  // JPEG 100 % alone
  engine.LayoutVariants();
  Load(Gradient(8, 8));
  // The 24-bit picture must compress without a message, so that the one expected below can only
  // come from the exchanged picture.
  ASSERT_TRUE(messages.empty());
  // An 8-bit source cannot be compressed.
  TrecPicture grey{};
  RecPictureCreate(grey, TPoint{}, 8, 8, 8, false);
  std::memset(grey.pBits, 0, RecPictureImageSize(grey));
  // The engine's picture is replaced directly, so its old block is released first. The variants
  // are then discarded as well, because laying out makes only what is missing and would keep the
  // JPEG of the former picture.
  RecPictureFree(engine.TrimmedPicture);
  engine.TrimmedPicture = grey;
  engine.DiscardVariants(0, kVariantSlots - 1);
  engine.LayoutVariants();
  EXPECT_EQ(messages, std::vector<std::string>{kJpegFailedText});
  // A failed compression stops the engine just as a cancellation does.
  EXPECT_TRUE(engine.StopFlag);
  EXPECT_FALSE(engine.PanelButtonsEnabled(0));
}

TEST_F(VariantEngine, InvalidTagIsAUserError) {
  Load(Gradient(4, 4));
  TProgressRun run(nullptr);
  // None of these is a colour count or a pattern tag; 14 comes right after the last pattern.
  for (int tag : {0, 14, 19, 39}) {
    try {
      engine.MakeFarecPicture(tag, 0, run);
      // Reached only when the call returns instead of throwing.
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
  EXPECT_EQ(RecPictureBitCount(engine.LoadedPicture), 24);
  // Every pixel has index 0 except the one set to 200, which gives two greys.
  EXPECT_EQ(engine.SourceColorCount, 2);
  // Byte 2 is red; through the grey ramp, index 200 becomes 200 in each channel.
  EXPECT_EQ(BmpPixelAddress(engine.TrimmedPicture.pBIHeader, engine.TrimmedPicture.pBits, 1, 0)[2], 200);
}

TEST_F(VariantEngine, SizeComesFromTheDefaultAndNeverReachesZero) {
  engine.DefaultSize = TSizeSetting{1000, 1000, 0, 1, 2};
  // An empty current size makes loading fall back to the default, a tenth: 3 by 1 would be 0.3 by
  // 0.1 and is raised to 1 by 1.
  engine.CurrentSize = TSizeSetting{};
  Load(Gradient(3, 1));
  EXPECT_EQ(engine.CurrentSize, engine.DefaultSize);
  EXPECT_EQ(RecPictureWidth(engine.WorkPicture), 1);
  EXPECT_EQ(RecPictureHeight(engine.WorkPicture), 1);
  EXPECT_EQ(RecPictureWidth(engine.Mask), 1);
  EXPECT_EQ(engine.ConditionLine, "選択部分の色数 = 1色, サイズ = (1, 1)");
  // The third field 1 makes 6 and 2 pixel counts, independent of the loaded picture's 3 by 1.
  engine.CurrentSize = TSizeSetting{6, 2, 1, 1, 2};
  engine.ApplySize();
  EXPECT_EQ(RecPictureWidth(engine.TrimmedPicture), 6);
  EXPECT_EQ(RecPictureHeight(engine.TrimmedPicture), 2);
  EXPECT_FALSE(engine.HasTrans);
  EXPECT_EQ(engine.RangeZoom, 100);
}
