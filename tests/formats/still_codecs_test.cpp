// The WebP and AVIF writers and readers, checked with the codecs' own command-line decoders (dwebp,
// avifdec) through pngtopnm: what they decode is what our reader returns, lossless files hold the
// picture's pixels exactly, and the mask's pixels are the files' transparent ones.
#include <gtest/gtest.h>

#include <functional>

#include "formats/avif_file.h"
#include "formats/webp_file.h"
#include "platform/global_memory.h"
#include "test_util.h"

using namespace testutil;

namespace {

using TSave = std::function<void(TStream&, const TrecPicture&, const TPictureMask&, TProgressCallback, bool&)>;
using TLoad = void (*)(TStream&, BITMAPINFOHEADER*&, uint8_t*&);

// One codec with one set of settings. Both codecs are brought to the same signatures, so a test
// can loop over the cases without knowing which it has.
struct TCodecCase {
  const char* name;
  const char* extension;
  std::vector<std::string> decoder;  // the file name and the PNG output follow
  TSave save;
  TLoad load;
};

// The settings are captured by value, as the saver outlives this call. The 3 is the progress index
// that TCancelAtFirst expects back.
TSave WebpSaver(TWebpSettings settings) {
  return [settings](TStream& s, const TrecPicture& p, const TPictureMask& m, TProgressCallback cb, bool& cancel) {
    WebPSaveToStream(s, p.pBIHeader, p.pBits, m, settings, 3, cb, cancel);
  };
}
TSave AvifSaver(TAvifSettings settings) {
  return [settings](TStream& s, const TrecPicture& p, const TPictureMask& m, TProgressCallback cb, bool& cancel) {
    AvifSaveToStream(s, p.pBIHeader, p.pBits, m, settings, 3, cb, cancel);
  };
}

// The order matters: the lossless test picks its case as Cases()[2].
const std::vector<TCodecCase>& Cases() {
  static const std::vector<TCodecCase> cases = {
      {"webp lossy q75", ".webp", {"dwebp"}, WebpSaver({75, false, 4}), WebPLoadFromStream},
      {"webp lossy q20 m6", ".webp", {"dwebp"}, WebpSaver({20, false, 6}), WebPLoadFromStream},
      {"webp lossless", ".webp", {"dwebp"}, WebpSaver({75, true, 4}), WebPLoadFromStream},
      {"avif q60 4:2:0", ".avif", {"avifdec"}, AvifSaver({60, 8, false, 0}), AvifLoadFromStream},
      {"avif q90 4:4:4", ".avif", {"avifdec"}, AvifSaver({90, 8, true, 0}), AvifLoadFromStream},
  };
  return cases;
}

std::vector<uint8_t> Save(const TCodecCase& c, const TrecPicture& pic, const TPictureMask& mask = {}) {
  TMemoryStream s;
  // Starts as true so that the check below proves the saver itself clears the flag.
  bool cancel = true;
  c.save(s, pic, mask, {}, cancel);
  EXPECT_FALSE(cancel);
  return s.Data();
}

TRgbImage Load(const TCodecCase& c, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TBlocks b;
  c.load(s, b.header, b.bits);
  // Both readers deliver 24 bits, even for a file made from a palette picture.
  EXPECT_EQ(b.header->biBitCount, 24);
  // The colours are copied out here, before TBlocks releases the reader's memory.
  return PictureColours(b.header, b.bits);
}

// The colours and the alpha samples the codec's own decoder makes of the file; nullopt without it.
struct TDecoded {
  // The alpha picture is a grey one, so the low byte of each pixel is its alpha sample.
  TRgbImage colours, alpha;
};
// Writes the bytes to a temporary file, lets the codec's tool turn it into a PNG and reads that
// through pngtopnm. Without the tools the result is nullopt and the callers leave out this
// comparison instead of failing.
std::optional<TDecoded> DecodeWithTool(const TCodecCase& c, const std::vector<uint8_t>& bytes) {
  if (!HaveTool(c.decoder[0]) || !HaveTool("pngtopnm")) {
    std::printf("%s or pngtopnm missing: file not checked by an independent decoder\n", c.decoder[0].c_str());
    return std::nullopt;
  }
  const std::string in = TempFile(std::string("coded") + c.extension), out = TempFile("decoded.png");
  WriteFileBytes(in, bytes);
  std::vector<std::string> argv = c.decoder;
  argv.push_back(in);
  // dwebp takes its output after -o, avifdec as a plain second argument.
  if (c.decoder[0] == "dwebp") argv.push_back("-o");
  argv.push_back(out);
  EXPECT_TRUE(RunTool(argv)) << c.name;
  // pngtopnm gives either the colours or, with -alpha, the transparency, so it runs twice on the
  // same PNG.
  auto colours = RunTool({"pngtopnm", out});
  auto alpha = RunTool({"pngtopnm", "-alpha", out});
  if (!colours || !alpha) return std::nullopt;
  return TDecoded{*ParsePnm(*colours), *ParsePnm(*alpha)};
}

// A photograph-like 24-bit picture: smooth gradients with some edges.
TrecPicture Photo(int width, int height) { return MakePicture(width, height, 24, 0); }

TEST(StillCodecs, OurReaderSeesWhatTheCodecsDecoderSees) {
  TrecPicture pic = Photo(37, 23);  // odd sizes: the chroma planes of 4:2:0 round up
  TPictureGuard guard(pic);
  for (const TCodecCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Save(c, pic);
    const TRgbImage ours = Load(c, bytes);
    EXPECT_EQ(ours.width, 37);
    EXPECT_EQ(ours.height, 23);
    // A lossy file stays close to the picture; the codecs are no worse than about 12 levels here.
    EXPECT_LE(LargestSampleDifference(ours, PictureColours(pic.pBIHeader, pic.pBits)), 64);
    if (auto decoded = DecodeWithTool(c, bytes)) {
      // Equality is exact even for lossy files, as both sides decode the same bytes. Only the
      // comparison with the source picture has a tolerance.
      EXPECT_EQ(FirstDifference(ours, decoded->colours), "");
    }
  }
}

TEST(StillCodecs, LosslessWebpKeepsEveryPixelOfPaletteAndFullColourPictures) {
  const TCodecCase& lossless = Cases()[2];
  for (int bitCount : {1, 4, 8, 24}) {
    SCOPED_TRACE(bitCount);
    // One colour fewer than the table could hold: 1, 15 and 255 for 1, 4 and 8 bits. The writer
    // thus also meets tables whose biClrUsed is below the full size.
    TrecPicture pic = MakePicture(19, 7, bitCount, bitCount == 24 ? 0 : (1 << bitCount) - 1);
    TPictureGuard guard(pic);
    const std::vector<uint8_t> bytes = Save(lossless, pic);
    const TRgbImage source = PictureColours(pic.pBIHeader, pic.pBits);
    // The comparison is by colour and not by index, since the loaded picture has no palette any
    // more.
    EXPECT_EQ(FirstDifference(Load(lossless, bytes), source), "");
    if (auto decoded = DecodeWithTool(lossless, bytes)) {
      EXPECT_EQ(FirstDifference(decoded->colours, source), "");
    }
  }
}

TEST(StillCodecs, MaskedPixelsAreTransparentAndTheOthersOpaque) {
  TrecPicture pic = Photo(16, 12);
  TPictureGuard guard(pic);
  // The mask is larger than the picture (a trimmed area starts at 2, 1 of it): 0 opaque, else transparent.
  const int maskWidth = 20, maskHeight = 16, left = 2, top = 1;
  std::vector<uint8_t> mask(size_t(maskWidth) * maskHeight, 0);
  // The area touches the left and lower edges only, so a mask read upside down or mirrored would
  // give a different result.
  auto transparent = [](int x, int y) { return x < 5 && y >= 4; };
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      if (transparent(x, y)) mask[size_t(maskHeight - 1 - (top + y)) * maskWidth + left + x] = 255;
  // Points at the mask value of the picture's top left pixel: (16 − 1 − 1) · 20 + 2 = 282. The
  // mask is stored bottom row first, so the next picture row down lies 20 bytes before this one.
  const TPictureMask m{mask.data() + size_t(maskHeight - 1 - top) * maskWidth + left, maskWidth};
  for (const TCodecCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeWithTool(c, Save(c, pic, m));
    if (!decoded) continue;
    ASSERT_EQ(decoded->alpha.width, 16);
    // Alpha has to be exact under the lossy settings too; no tolerance is given.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_EQ(decoded->alpha.pixels[size_t(y) * 16 + x] & 0xFF, transparent(x, y) ? 0u : 255u) << x << "," << y;
  }
}

// Notes each report and asks for a cancel in every one, so the length of percents tells how often
// the writer still reported.
struct TCancelAtFirst {
  std::vector<int> percents;
  std::string phase;
  void Progress(int index, int percent, const std::string& text, bool& cancel) {
    EXPECT_EQ(index, 3);
    phase = text;
    percents.push_back(percent);
    cancel = true;
  }
};

TEST(StillCodecs, ACancelAtTheFirstReportLeavesTheStreamEmpty) {
  TrecPicture pic = Photo(64, 64);
  TPictureGuard guard(pic);
  for (const TCodecCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TCancelAtFirst report;
    TMemoryStream s;
    // Starts as false, so a true afterwards can only come from the callback.
    bool cancel = false;
    c.save(s, pic, {}, TProgressCallback::Of<TCancelAtFirst, &TCancelAtFirst::Progress>(report), cancel);
    EXPECT_TRUE(cancel);
    // A cancelled save must not leave a partial file in the stream, and exactly one report shows
    // that the work stopped at the first request.
    EXPECT_TRUE(s.Data().empty());
    ASSERT_EQ(report.percents.size(), 1u);
    EXPECT_EQ(report.phase, std::string(c.extension) == ".webp" ? "WebP 圧縮中" : "AVIF 圧縮中");
  }
}

TEST(StillCodecs, AvifBytesDoNotDependOnTheNumberOfThreads) {
  TrecPicture pic = Photo(96, 80);
  TPictureGuard guard(pic);
  std::vector<uint8_t> first;
  for (unsigned threads : {1u, 2u, 7u}) {
    TMemoryStream s;
    bool cancel = false;
    AvifSaveToStream(s, pic.pBIHeader, pic.pBits, {}, {50, 8, false, threads}, 0, {}, cancel);
    // The run with one thread sets the reference; the runs with 2 and 7 threads are then compared
    // with it byte for byte.
    if (first.empty()) first = s.Data();
    EXPECT_EQ(s.Data(), first) << threads << " threads";
  }
}

TEST(StillCodecs, PicturesTheCodecsCannotTakeAreRefusedByName) {
  // One pixel more than the 16383 that WebP allows; the height of 1 keeps the picture small.
  TrecPicture wide = Photo(16384, 1);
  TPictureGuard wideGuard(wide);
  TrecPicture grey16;
  RecPictureCreate(grey16, TPoint{}, 4, 4, 16, false);
  TPictureGuard greyGuard(grey16);
  struct TRefusal {
    const TrecPicture* picture;
    int codec;  // 0 WebP, 1 AVIF
    const char* text;
  } refusals[] = {
      {&grey16, 0, "WebPSaveToStream: Illegal Picture"},
      {&grey16, 1, "AvifSaveToStream: Illegal Picture"},
      {&wide, 0, "WebPSaveToStream: 16383 画素を超える幅と高さは WebP にできません"},
  };
  for (const TRefusal& r : refusals) {
    TMemoryStream s;
    bool cancel = false;
    // Reaching ADD_FAILURE means that nothing was thrown. The text is compared in full, so
    // changing a message in a writer means changing it here as well.
    try {
      if (r.codec == 0)
        WebPSaveToStream(s, r.picture->pBIHeader, r.picture->pBits, {}, {}, 0, {}, cancel);
      else
        AvifSaveToStream(s, r.picture->pBIHeader, r.picture->pBits, {}, {}, 0, {}, cancel);
      ADD_FAILURE() << r.text;
    } catch (const EUserError& e) {
      EXPECT_STREQ(e.what(), r.text);
    }
    // The refusal has to come before the first byte is written.
    EXPECT_TRUE(s.Data().empty());
  }
}

TEST(StillCodecs, BrokenFilesRaiseAndLeaveNoPicture) {
  TrecPicture pic = Photo(40, 30);
  TPictureGuard guard(pic);
  for (const TCodecCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> whole = Save(c, pic);
    // An empty file, a text without any signature, and the first half of a real file, which starts
    // correctly and then breaks off.
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
        std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
    };
    for (const auto& bytes : broken) {
      TMemoryStream s(bytes);
      // Fresh null pointers for each file: after a throw the reader must not have left a block in
      // either of them.
      TBlocks b;
      EXPECT_THROW(c.load(s, b.header, b.bits), EUserError) << bytes.size() << " bytes";
      EXPECT_EQ(b.header, nullptr);
      EXPECT_EQ(b.bits, nullptr);
    }
  }
}

}  // namespace
