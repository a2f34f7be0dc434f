/*
 * Checks how a colour travels as clipboard or drag data. The data object turns a number with red
 * in its low byte into #RRGGBB text, offered under its own format and as plain text; ReadColorData
 * turns such data back into the number, or gives -1 when it finds no colour. The clipboard calls
 * need a QApplication and share its one clipboard.
 */
#include "transfer/color_data.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

std::unique_ptr<QMimeData> PlainText(const QString& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return data;
}

TEST(ColorData, ObjectOffersOwnFormatThenTextWithRedFirst) {
  TOle2DataObjColorVex red(0x0000FF);
  EXPECT_EQ(red.formats(), (QStringList{"application/x-vex-color", "text/plain"}));
  EXPECT_EQ(red.text(), "#FF0000");
  EXPECT_EQ(red.data("application/x-vex-color"), QByteArray("#FF0000"));
  EXPECT_EQ(ReadColorData(&red), 0x0000FF);
  // Number and text have opposite byte orders: 0x123456 has red 0x56, green 0x34 and blue 0x12.
  EXPECT_EQ(TOle2DataObjColorVex(0x123456).text(), "#563412");
  EXPECT_FALSE(red.hasFormat("text/html"));
  EXPECT_TRUE(red.data("image/png").isEmpty());
}

TEST(ColorData, QueryNeedsSameAspectAndAStorageInCommon) {
  TOle2DataObjColorVex colour(0);
  TFormatEtc request{"text/plain"};
  EXPECT_EQ(colour.QueryGetData(request), S_OK);
  // One storage bit in common is enough; bit 2 fails when it stands alone.
  request.tymed = 2 | TYMED_HGLOBAL;
  EXPECT_EQ(colour.QueryGetData(request), S_OK);
  request.tymed = 2;
  EXPECT_EQ(colour.QueryGetData(request), DV_E_FORMATETC);
  request = TFormatEtc{"text/plain", 4};
  EXPECT_EQ(colour.QueryGetData(request), DV_E_FORMATETC);
  request = TFormatEtc{"text/plain", DVASPECT_CONTENT, 7};  // the index is not compared
  QByteArray medium = "stale";
  EXPECT_EQ(colour.GetData(request, medium), S_OK);
  EXPECT_EQ(medium, "#000000");
  // A refused request also empties the medium, so old bytes cannot pass for data.
  EXPECT_EQ(colour.GetData(TFormatEtc{"text/uri-list"}, medium), DV_E_FORMATETC);
  EXPECT_TRUE(medium.isEmpty());
}

TEST(ColorData, EnumeratorWalksTheListInOrder) {
  TOle2DataObjColorVex colour(0);
  std::unique_ptr<TEnumFormatEtc> e;
  EXPECT_EQ(colour.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(colour.EnumFormatEtc(DATADIR_GET, e), S_OK);
  std::vector<TFormatEtc> got;
  size_t fetched = 9;
  EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  TEnumFormatEtc clone = e->Clone();
  // Next appends to got, and a short fetch returns S_FALSE with what was left. The clone has its
  // own position, 1, so this call does not use up its second entry.
  EXPECT_EQ(e->Next(5, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].format, "application/x-vex-color");
  EXPECT_EQ(got[1].format, "text/plain");
  EXPECT_EQ(clone.Skip(1), S_OK);
  EXPECT_EQ(clone.Skip(1), S_FALSE);
  EXPECT_EQ(clone.Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(clone.Reset(), S_OK);
  EXPECT_EQ(clone.Next(2, got, &fetched), S_OK);
}

TEST(ColorData, WhichTextsAreColours) {
  struct Case {
    const char* text;
    int64_t colour;
  };
  const Case cases[] = {
      {"#00ff00", 0x00FF00}, {"#ABCDEF0", -1}, {"16777215", 0xFFFFFF}, {"16777216", -1}, {"abc", -1},
      {"#", 0},              {"", -1},         {"#12 34", -1},         {"-1", -1},       {"#0000FF\n", 0xFF0000},
      {"#fff", 0xFF0F00},      {"255", 255},     {"#GG0000", -1},
  };
  // Hex digits after # are not expanded: #fff is 0x000FFF, so green 0F and blue FF. Decimal text
  // is the number itself, up to 16777215, with no bytes swapped: 255 is red.
  for (const Case& c : cases) {
    auto data = PlainText(c.text);
    EXPECT_EQ(ReadColorData(data.get()), c.colour) << c.text;
    EXPECT_EQ(MimeDataHasColor(data.get()), c.colour >= 0) << c.text;
  }
  // The own format counts as a colour whatever it holds; reading it still checks the text.
  QMimeData own;
  own.setData("application/x-vex-color", "nonsense");
  EXPECT_TRUE(MimeDataHasColor(&own));
  EXPECT_EQ(ReadColorData(&own), -1);
  EXPECT_EQ(ReadColorData(nullptr), -1);
}

TEST(ColorData, ClipboardRoundTrip) {
  PutColorOnClipboard(0x80FF00);
  EXPECT_TRUE(ClipboardHasColor());
  EXPECT_EQ(ClipboardColor(), 0x80FF00);
  EXPECT_EQ(QApplication::clipboard()->text(), "#00FF80");
  // Replaces the whole clipboard content, own format included, so the earlier colour is gone.
  QApplication::clipboard()->setText("not a colour");
  EXPECT_FALSE(ClipboardHasColor());
  EXPECT_EQ(ClipboardColor(), -1);
}

}  // namespace
