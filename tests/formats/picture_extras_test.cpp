// Loading with options against what Pillow, an independent reader, shows for the same files:
// EXIF orientation of PNG and JPEG, Adobe RGB and CMYK profiles converted to sRGB, and the
// transparency of every PNG kind. The files and Pillow's pictures of them are made by
// tests/data/extras/make_fixtures.py; without Pillow these tests are skipped with a message.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/temp_folder.h"
#include "formats/colour_profile.h"
#include "formats/picture_loader.h"
#include "formats/tiff_tags.h"
#include "platform/global_memory.h"
#include "spi_test_support.h"
#include "test_util.h"

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kAdobeProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// A CMYK printer profile of our own: ink mixed as (1 − c)(1 − k) … in sRGB, sampled into the
// CMYK → Lab table of a version-4 output profile.
int SampleInk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  double rgb[3];
  const double k = in[3] / 65535.0;
  for (int i = 0; i < 3; ++i) rgb[i] = (1 - in[i] / 65535.0) * (1 - k);
  cmsCIELab lab;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

std::vector<uint8_t> MakeCmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(clut, SampleInk, toLab, 0);
  // The table type of version 4 holds curves around the grid: identity ones here.
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(table, cmsAT_END, clut);
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, table);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsPipelineFree(table);
  cmsCloseProfile(profile);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return bytes;
}

// The fixtures, made once for the whole program; empty with the reason when they cannot be.
struct TFixtures {
  TTempFolder folder;
  std::string missing;
  TFixtures() {
    if (!testutil::RunTool({kPython, "-c", "import PIL.ImageCms, PIL.ImageOps"}))
      missing = "Pillow with ImageCms (python3-pil)";
    else if (!std::filesystem::exists(kAdobeProfile))
      missing = kAdobeProfile + " (icc-profiles-free)";
    if (!missing.empty()) return;
    const std::string cmyk = folder.Path() + "/cmyk.icc";
    testutil::WriteFileBytes(cmyk, MakeCmykProfile());
    if (!testutil::RunTool({kPython, std::string(PIKRA_TEST_FIXTURES) + "/extras/make_fixtures.py", folder.Path(),
                            cmyk, kAdobeProfile}))
      missing = "the fixtures (make_fixtures.py failed)";
  }
  std::string File(const std::string& name) const { return folder.Path() + "/" + name; }
};

const TFixtures& Fixtures() {
  static const TFixtures fixtures;
  return fixtures;
}

#define REQUIRE_FIXTURES()                                                   \
  if (!Fixtures().missing.empty()) GTEST_SKIP() << "missing " << Fixtures().missing

struct TLoad {
  int Result = 1;
  BITMAPINFOHEADER* Header = nullptr;
  uint8_t* Bits = nullptr;
  TPictureExtras Extras;
  TLoad(const std::string& file, const TLoadOptions& options, const TSpiRegistry& plugins = {}) {
    Result = LoadPictureFileAsWith(plugins, file, options, Header, Bits, Extras);
  }
  ~TLoad() {
    GlobalFreeV(Header);
    GlobalFreeV(Bits);
  }
  testutil::TRgbImage Colours() const { return testutil::PictureColours(Header, Bits); }
};

testutil::TRgbImage Expected(const std::string& name) {
  auto image = testutil::ParsePnm(testutil::ReadFileBytes(Fixtures().File(name)));
  EXPECT_TRUE(image) << name;
  return image.value_or(testutil::TRgbImage{});
}

// The mean difference of each channel (red, green, blue).
std::array<double, 3> MeanError(const testutil::TRgbImage& a, const testutil::TRgbImage& b) {
  std::array<double, 3> sum{};
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int c = 0; c < 3; ++c)
      sum[c] += std::abs(int((a.pixels[i] >> (8 * c)) & 255) - int((b.pixels[i] >> (8 * c)) & 255));
  for (double& s : sum) s /= double(std::max<size_t>(a.pixels.size(), 1));
  return sum;
}

TEST(LoadOptions, EveryExifOrientationIsTurnedUprightAsPillowTurnsIt) {
  REQUIRE_FIXTURES();
  for (const char* ext : {".png", ".jpg"}) {
    for (int n = 1; n <= 8; ++n) {
      const std::string name = "orient" + std::to_string(n) + ext;
      SCOPED_TRACE(name);
      const TLoad upright(Fixtures().File(name), {});
      ASSERT_EQ(upright.Result, kLoadOk);
      EXPECT_EQ(upright.Extras.Orientation, n);
      EXPECT_EQ(testutil::FirstDifference(upright.Colours(), Expected(name + ".ppm")), "");
      // Without auto-orientation the stored picture, as orientation 1 shows it.
      const TLoad stored(Fixtures().File(name), {.AutoOrient = false});
      const std::string first = std::string("orient1") + ext;
      EXPECT_EQ(testutil::FirstDifference(stored.Colours(), Expected(first + ".ppm")), "");
    }
  }
}

TEST(LoadOptions, ProfilesAreConvertedToSrgbAsAColourManagedViewerShowsThem) {
  REQUIRE_FIXTURES();
  struct TCase {
    const char* name;
    double maxMean;
  } cases[] = {{"adobe.png", 1}, {"adobe.jpg", 1}, {"cmyk.jpg", 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLoad managed(Fixtures().File(c.name), {});
    ASSERT_EQ(managed.Result, kLoadOk);
    EXPECT_TRUE(managed.Extras.Warnings.empty());
    const testutil::TRgbImage shown = Expected(std::string(c.name) + ".ppm");
    ASSERT_EQ(managed.Colours().pixels.size(), shown.pixels.size());
    for (double e : MeanError(managed.Colours(), shown)) EXPECT_LE(e, c.maxMean);
    // Unmanaged, the numbers stay those of the file: far from what the viewer shows.
    const TLoad raw(Fixtures().File(c.name), {.ColourManagement = false});
    const std::array<double, 3> off = MeanError(raw.Colours(), shown);
    EXPECT_GT(off[0] + off[1] + off[2], 3.0);
  }
}

TEST(LoadOptions, TransparencyIsTheOpacityPillowReadsWhenKeptAndAWarningWhenDropped) {
  REQUIRE_FIXTURES();
  for (const char* name : {"rgba.png", "la.png", "palette.png", "grey-trns.png", "rgb-trns.png"}) {
    SCOPED_TRACE(name);
    const TLoad kept(Fixtures().File(name), {.KeepAlpha = true});
    ASSERT_EQ(kept.Result, kLoadOk);
    const auto opacity = testutil::ParsePnm(testutil::ReadFileBytes(Fixtures().File(std::string(name) + ".pgm")));
    ASSERT_TRUE(opacity);
    const int w = kept.Header->biWidth, h = kept.Header->biHeight;
    ASSERT_EQ(kept.Extras.Alpha.size(), size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(kept.Extras.Alpha[size_t(h - 1 - y) * w + x], opacity->pixels[size_t(y) * w + x] & 255)
            << x << "," << y;
    EXPECT_TRUE(kept.Extras.Warnings.empty());
    // Colours under the transparency are the file's own either way.
    const TLoad dropped(Fixtures().File(name), {});
    EXPECT_TRUE(dropped.Extras.Alpha.empty());
    EXPECT_EQ(dropped.Extras.Warnings, std::vector<TLoadWarning>{TLoadWarning::AlphaDropped});
    EXPECT_EQ(testutil::FirstDifference(dropped.Colours(), kept.Colours()), "");
  }
}

// The JPEG with an APP2 segment holding profile as its one ICC chunk, right after the start marker.
std::vector<uint8_t> WithIccSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& profile) {
  const std::string tag("ICC_PROFILE\0\1\1", 14);
  const size_t length = 2 + tag.size() + profile.size();
  std::vector<uint8_t> segment = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)};
  segment.insert(segment.end(), tag.begin(), tag.end());
  segment.insert(segment.end(), profile.begin(), profile.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// A profile that cannot be used leaves the pixels as they are stored, with a warning; the picture
// is never refused for it.
TEST(LoadOptions, ADamagedOrMismatchedProfileIsIgnoredWithAWarning) {
  const std::string photo = std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg";
  std::vector<uint8_t> adobe = testutil::ReadFileBytes(kAdobeProfile);
  if (adobe.size() > 200) adobe.resize(200);  // cut short of the size its header names
  std::vector<uint8_t> garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7 + 3);
  const std::vector<uint8_t> profiles[] = {garbage, adobe, MakeCmykProfile()};
  testutil::TBlocks plain;
  ASSERT_EQ(LoadPictureFileWith({}, photo, plain.header, plain.bits), kLoadOk);
  for (size_t i = 0; i < std::size(profiles); ++i) {
    SCOPED_TRACE(i);
    const std::string file = testutil::TempFile("profile" + std::to_string(i) + ".jpg");
    testutil::WriteFileBytes(file, WithIccSegment(testutil::ReadFileBytes(photo), profiles[i]));
    EXPECT_EQ(ProbeIccProfile(profiles[i]), i == 2);  // the CMYK one is sound, but not for RGB pixels
    const TLoad loaded(file, {});
    ASSERT_EQ(loaded.Result, kLoadOk);
    EXPECT_EQ(loaded.Extras.Warnings, std::vector<TLoadWarning>{TLoadWarning::ProfileIgnored});
    EXPECT_EQ(0, std::memcmp(loaded.Bits, plain.bits, plain.header->biSizeImage));
  }
}

// Files without orientation, profile or transparency come out exactly as the plain loader reads
// them, whatever the options.
TEST(LoadOptions, PlainFilesAreUnchanged) {
  const std::string files[] = {std::string(PIKRA_TESTDATA_DIR) + "/jpeg/libjpeg-turbo/testorig.jpg",
                               std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/basn3p04.png",
                               std::string(PIKRA_TESTDATA_DIR) + "/pngsuite/basn2c16.png"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    testutil::TBlocks plain;
    ASSERT_EQ(LoadPictureFileWith({}, file, plain.header, plain.bits), kLoadOk);
    const TLoad loaded(file, {.KeepAlpha = true});
    ASSERT_EQ(loaded.Result, kLoadOk);
    EXPECT_EQ(loaded.Header->biBitCount, plain.header->biBitCount);
    EXPECT_EQ(loaded.Header->biSizeImage, plain.header->biSizeImage);
    EXPECT_EQ(0, std::memcmp(loaded.Bits, plain.bits, plain.header->biSizeImage));
    EXPECT_TRUE(loaded.Extras.Warnings.empty());
  }
}

// The plug-ins deliver pixels alone: the loader reads a GIF's transparent index, a WebP's alpha,
// profile and orientation, and a TIFF's profile itself, and the results are what Pillow shows.
TEST(LoadOptions, PlugInFilesGiveTheirTransparencyProfileAndOrientation) {
  REQUIRE_FIXTURES();
  for (const char* name : {"indexed.gif", "disc.webp"}) {
    SCOPED_TRACE(name);
    TLoad kept(Fixtures().File(name), {.KeepAlpha = true}, ProgramFolderPlugins());
    ASSERT_EQ(kept.Result, kLoadOk);
    const auto opacity = testutil::ParsePnm(testutil::ReadFileBytes(Fixtures().File(std::string(name) + ".pgm")));
    ASSERT_TRUE(opacity);
    const int w = kept.Header->biWidth, h = kept.Header->biHeight;
    ASSERT_EQ(kept.Extras.Alpha.size(), size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(kept.Extras.Alpha[size_t(h - 1 - y) * w + x], opacity->pixels[size_t(y) * w + x] & 255)
            << x << "," << y;
    const TLoad dropped(Fixtures().File(name), {}, ProgramFolderPlugins());
    EXPECT_EQ(dropped.Extras.Warnings, std::vector<TLoadWarning>{TLoadWarning::AlphaDropped});
  }
  for (const char* name : {"adobe6.webp", "adobe.tif", "adobe8.tif"}) {
    SCOPED_TRACE(name);
    const TLoad managed(Fixtures().File(name), {}, ProgramFolderPlugins());
    ASSERT_EQ(managed.Result, kLoadOk);
    const testutil::TRgbImage shown = Expected(std::string(name) + ".ppm");
    ASSERT_EQ(managed.Colours().width, shown.width);
    ASSERT_EQ(managed.Colours().height, shown.height);
    for (double e : MeanError(managed.Colours(), shown)) EXPECT_LE(e, 1.0);
  }
}

}  // namespace
