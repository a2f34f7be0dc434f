// The pieces of the file dialogs that need no dialog: filters, stored state, the preview pane.
#include <gtest/gtest.h>

#include "controls/file_dialog_state.h"
#include "controls/file_filter.h"
#include "controls/preview_pane.h"
#include "picture/rec_picture.h"

namespace {

TEST(QtNameFilters, EveryEntryEndsWithItsOwnPatterns) {
  EXPECT_EQ(QtNameFilters("全ての画像|*.bmp;*.png;*.jpeg;*.jpg|ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|PNG(*.png)|*.png|JPEG|*.jpeg;*.jpg|"
                          "Foo(*.a)(*.b)|*.b|全てのファイル(*.*)|*.*"),
            (QStringList{"全ての画像 (*.bmp *.png *.jpeg *.jpg)", "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "PNG(*.png)", "JPEG (*.jpeg *.jpg)",
                         "Foo(*.a)(*.b)", "全てのファイル (*)"}));
  // The save dialog's filters: the widths of the descriptions stay; a trailing "|" adds nothing.
  EXPECT_EQ(QtNameFilters("Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp"),
            (QStringList{"Portable Network Graphics  (*.png)", "ビットマップ               (*.bmp)"}));
  EXPECT_EQ(QtNameFilters("JPEG(*.jpg)|*.jpg|"), QStringList{"JPEG(*.jpg)"});
  // A description whose parentheses name other patterns gets the real ones.
  EXPECT_EQ(QtNameFilters("Odd(*.x)|*.y"), QStringList{"Odd (*.y)"});
}

// What the dialogs show: one kind of katakana, Japanese format names, one entry per plug-in.
TEST(DisplayFilter, OneWritingAndOneEntryPerPlugIn) {
  const std::pair<std::string, std::string> cases[] = {
      {"全ての画像|*.bmp;*.tif;*.tiff|ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|TIFF(*.tif)|*.tif|TIFF(*.tif)(*.tiff)|*.tiff|"
       "WebP(*.webp)|*.webp",
       "全ての画像|*.bmp;*.tif;*.tiff|ビットマップ(*.bmp)|*.bmp|TIFF(*.tif)|*.tif;*.tiff|WebP(*.webp)|*.webp"},
      {"Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp|"
       "Graphics Interchange Format(*.gif)|*.gif",
       "PNG 画像 (*.png)|*.png|ビットマップ (*.bmp)|*.bmp|GIF 画像(*.gif)|*.gif"},
      {"Foo(*.a)|*.a|Bar(*.a)(*.b)|*.b", "Foo(*.a)|*.a|Bar(*.a)(*.b)|*.b"},  // another plug-in's entry stays
  };
  for (const auto& [filter, shown] : cases) EXPECT_EQ(DisplayFilter(filter), shown) << filter;
  EXPECT_EQ(QtNameFilters(DisplayFilter("TIFF(*.tif)|*.tif|TIFF(*.tif)(*.tiff)|*.tiff")),
            QStringList{"TIFF (*.tif *.tiff)"});
}

TEST(FilterSuffix, FirstPlainExtension) {
  EXPECT_EQ(FilterSuffix("Portable Network Graphics  (*.png)"), "png");
  EXPECT_EQ(FilterSuffix("JPEG (*.jpeg *.jpg)"), "jpeg");
  EXPECT_EQ(FilterSuffix("全てのファイル (*)"), "");
  EXPECT_EQ(FilterSuffix("Any (*.p?m)"), "");
}

TEST(OpenPreviewState, StoredFieldsAndDamagedValues) {
  TOpenPreviewState current{true, {10, 20, 610, 420}, 120};
  TOpenPreviewState s = ParseOpenPreviewState("0,100,100,700,600,250", current);
  EXPECT_FALSE(s.CheckPreview);
  EXPECT_EQ(s.Bounds, (TRect{100, 100, 700, 600}));
  EXPECT_EQ(s.PreviewWidth, 250);
  EXPECT_EQ(FormatOpenPreviewState(s), "0,100,100,700,600,250");
  EXPECT_EQ(ParseOpenPreviewState("1,0,0,10,10,1", current).PreviewWidth, 3);
  EXPECT_EQ(ParseOpenPreviewState("1,0,0,10,10,-7", current).PreviewWidth, 3);
  // Unreadable and missing fields keep the current values.
  s = ParseOpenPreviewState("x,5,,9999999999,abc", current);
  EXPECT_TRUE(s.CheckPreview);
  EXPECT_EQ(s.Bounds, (TRect{5, 20, 610, 420}));
  EXPECT_EQ(s.PreviewWidth, 120);
  EXPECT_EQ(ParseSaveDialogState("1,2,3", {0, 0, 50, 60}), (TRect{1, 2, 3, 60}));
  EXPECT_EQ(FormatSaveDialogState({-5, 7, 300, 200}), "-5,7,300,200");
}

TEST(PlaceStoredBounds, SizeWithinMinimumAndWorkArea) {
  TRect work{0, 0, 1024, 768};
  QSize minimum(400, 300);
  EXPECT_EQ(PlaceStoredBounds({100, 100, 700, 600}, minimum, work), (TRect{100, 100, 700, 600}));
  EXPECT_EQ(PlaceStoredBounds({100, 100, 50, 20}, minimum, work), (TRect{100, 100, 500, 400}));  // reversed
  EXPECT_EQ(PlaceStoredBounds({0, 0, 90000, 90000}, minimum, work), (TRect{0, 0, 1024, 768}));
  EXPECT_EQ(PlaceStoredBounds({-2000, 5000, -1400, 5500}, minimum, work), (TRect{-584, 752, 16, 1252}));
}

TEST(PreviewPane, PictureFitsTwoPixelsInsideCentred) {
  EXPECT_EQ(PreviewPictureRect(400, 100, 204, 304), (TRect{2, 127, 202, 177}));
  EXPECT_EQ(PreviewPictureRect(100, 400, 304, 204), (TRect{127, 2, 177, 202}));
  EXPECT_EQ(PreviewPictureRect(1, 1, 24, 14), (TRect{7, 2, 17, 12}));  // small pictures are enlarged
}

TEST(PreviewPane, ProgressStepsFillTheirShareOfTheBar) {
  EXPECT_EQ(PreviewProgressBar(220, 100), (TRect{10, 40, 210, 60}));
  EXPECT_EQ(PreviewProgressStep(3, 10, 220, 100), (TRect{51, 41, 69, 59}));  // the third tenth of 200
  EXPECT_EQ(PreviewProgressStep(10, 10, 220, 100), (TRect{191, 41, 209, 59}));
  TMemoryDC dc(220, 100, 0x123456);
  PaintPreviewProgress(dc, 220, 100, 3, 10);
  EXPECT_EQ(dc.Pixel(10, 40), 0xFFFFFFu);  // outline
  EXPECT_EQ(dc.Pixel(11, 41), 0xC0C0C0u);  // step 1
  EXPECT_EQ(dc.Pixel(68, 58), 0xC0C0C0u);  // step 3
  EXPECT_EQ(dc.Pixel(69, 50), 0x808080u);  // the gap after it
  EXPECT_EQ(dc.Pixel(80, 50), 0x808080u);  // step 4 not yet
  // A plug-in announcing more steps than pixels fills one run, and a bad total nothing.
  PaintPreviewProgress(dc, 220, 100, 1 << 30, 1 << 30);
  EXPECT_EQ(dc.Pixel(150, 50), 0xC0C0C0u);
  PaintPreviewProgress(dc, 220, 100, 5, 0);
  EXPECT_EQ(dc.Pixel(15, 50), 0x808080u);
}

// A 2 × 1 picture in a 24 × 20 pane is drawn 20 × 10 at (2, 5) by nearest neighbour, on grey.
TEST(PreviewPane, PaintsThePictureInItsFrame) {
  TrecPicture p{};
  TPictureGuard guard(p);
  RecPictureCreate(p, {}, 2, 1, 24, false);
  uint8_t* px = p.pBits;
  px[0] = 0xFF, px[1] = 0, px[2] = 0;  // blue
  px[3] = 0, px[4] = 0, px[5] = 0xFF;  // red
  TMemoryDC dc(24, 20, 0x123456);
  PaintPreviewPane(dc, 24, 20, &p);
  EXPECT_EQ(dc.Pixel(0, 0), 0x808080u);   // the sunken frame's outer edge
  EXPECT_EQ(dc.Pixel(12, 4), 0x808080u);  // grey above the picture
  EXPECT_EQ(dc.Pixel(2, 5), 0xFF0000u);
  EXPECT_EQ(dc.Pixel(11, 14), 0xFF0000u);
  EXPECT_EQ(dc.Pixel(12, 5), 0x0000FFu);
  EXPECT_EQ(dc.Pixel(21, 14), 0x0000FFu);
  EXPECT_EQ(dc.Pixel(12, 15), 0x808080u);  // and below it
  PaintPreviewPane(dc, 24, 20, nullptr);
  EXPECT_EQ(dc.Pixel(12, 7), 0x808080u);
}

}  // namespace
