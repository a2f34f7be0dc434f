/*
 * Converts pixels to sRGB through an embedded ICC profile with Little CMS. TProfileTransform does
 * the setup for one colour space and ends with a null transform if any step fails, which callers
 * must test before converting. RGB and grey pictures are converted in place with their rows split
 * between threads, while CMYK pixels go from one buffer to another. ProbeIccProfile runs the same
 * paths on a few sample pixels to learn whether a profile can be used.
 */
#include "formats/colour_profile.h"

#include <lcms2.h>

#include <algorithm>

#include "platform/thread_parts.h"

namespace {

// Larger profiles are not embedded by any camera or editor; a bigger block is refused unread.
constexpr size_t kMaxProfileBytes = size_t(64) << 20;
// The grey samples of a 24-bit picture: the first of its three bytes.
constexpr cmsUInt32Number kGreyOfBgr = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);
// Rows converted by one thread at least: smaller pictures are converted on the calling thread.
constexpr int kRowsPerThread = 64;

// Swallows the library's messages; a failure shows as a null handle instead.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

// A Little CMS context with its input profile, the sRGB profile and a transform between them.
class TProfileTransform {
 public:
  // Each failed step returns early and leaves the later handles null, so the destructor frees just
  // what was made.
  TProfileTransform(std::span<const uint8_t> profile, cmsColorSpaceSignature space, cmsUInt32Number inFormat,
                    cmsUInt32Number intent) {
    if (profile.empty() || profile.size() > kMaxProfileBytes) return;
    context_ = cmsCreateContext(nullptr, nullptr);
    if (!context_) return;
    cmsSetLogErrorHandlerTHR(context_, Quiet);
    input_ = cmsOpenProfileFromMemTHR(context_, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    // The profile's colour space must be the one inFormat describes, or the samples would be read
    // with the wrong channels.
    if (!input_ || cmsGetColorSpace(input_) != space) return;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(input_);
    // These classes do not describe the colours of a device, so they cannot serve as a picture's
    // source profile.
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) return;
    srgb_ = cmsCreate_sRGBProfileTHR(context_);
    if (!srgb_) return;
    transform_ = cmsCreateTransformTHR(context_, input_, inFormat, srgb_, TYPE_BGR_8, intent,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
  }
  // The transform and profiles were created in the context, so the context goes last.
  ~TProfileTransform() {
    if (transform_) cmsDeleteTransform(transform_);
    if (srgb_) cmsCloseProfile(srgb_);
    if (input_) cmsCloseProfile(input_);
    if (context_) cmsDeleteContext(context_);
  }
  TProfileTransform(const TProfileTransform&) = delete;
  TProfileTransform& operator=(const TProfileTransform&) = delete;

  cmsHTRANSFORM Transform() const { return transform_; }

 private:
  cmsContext context_ = nullptr;
  cmsHPROFILE input_ = nullptr;
  cmsHPROFILE srgb_ = nullptr;
  cmsHTRANSFORM transform_ = nullptr;
};

namespace {

// The rows [first, last) converted in place.
void ConvertRows(cmsHTRANSFORM transform, uint8_t* bits, size_t stride, int width, int first, int last) {
  for (int y = first; y < last; ++y) {
    uint8_t* row = bits + static_cast<size_t>(y) * stride;
    // In place works because input and output pixels are both three bytes: the grey format reads
    // one byte and skips two.
    cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
  }
}

// The rows split between the cores; a transform made with cmsFLAGS_NOCACHE may be shared, and each
// row gives the same result on any thread.
void ConvertAllRows(cmsHTRANSFORM transform, uint8_t* bits, size_t stride, int width, int height) {
  // 200 rows allow three parts at most. The count divides the height below, so it must be at least
  // 1 even for pictures under 64 rows.
  const int threads = static_cast<int>(PartsForCores(static_cast<size_t>(height / kRowsPerThread)));
  // Rounded up so that no row is left over: 200 rows in three parts give a share of 67, and the
  // last part takes rows 134 to 199.
  const int share = (height + threads - 1) / threads;
  RunParts(static_cast<size_t>(threads), [&](size_t part) {
    const int first = static_cast<int>(part) * share;
    // Rounding up can leave late parts empty: 6401 rows in 100 parts give a share of 65, and the
    // last would start at 6435.
    if (first < height) ConvertRows(transform, bits, stride, width, first, std::min(height, first + share));
  });
}

bool AllGrey(const uint8_t* bits, size_t stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

}  // namespace

// Tries the profile as RGB first and as grey second. The pixels are changed only when true is
// returned.
bool ConvertToSrgb(std::span<const uint8_t> profile, uint8_t* bits, size_t stride, int width, int height, bool grey) {
  TProfileTransform rgb(profile, cmsSigRgbData, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC);
  if (rgb.Transform()) {
    ConvertAllRows(rgb.Transform(), bits, stride, width, height);
    return true;
  }
  // A grey profile reads just the first byte of each pixel, so coloured pixels would lose their
  // colour; the scan is spared when the caller already knows the picture is grey.
  if (!grey && !AllGrey(bits, stride, width, height)) return false;
  TProfileTransform gray(profile, cmsSigGrayData, kGreyOfBgr, INTENT_RELATIVE_COLORIMETRIC);
  if (!gray.Transform()) return false;
  ConvertAllRows(gray.Transform(), bits, stride, width, height);
  return true;
}

TCmykToSrgb::TCmykToSrgb(std::span<const uint8_t> profile, bool inverted)
    : transform_(std::make_unique<TProfileTransform>(profile, cmsSigCmykData,
                                                     inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, INTENT_PERCEPTUAL)) {}

TCmykToSrgb::~TCmykToSrgb() = default;

// Must be true before Convert is called, which passes the transform on unchecked.
bool TCmykToSrgb::Usable() const { return transform_->Transform() != nullptr; }

void TCmykToSrgb::Convert(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const {
  cmsDoTransform(transform_->Transform(), cmyk, bgr, static_cast<cmsUInt32Number>(pixels));
}

// Answers whether the profile works as RGB, grey or CMYK, tried in that order.
bool ProbeIccProfile(std::span<const uint8_t> profile) {
  // The third pixel is coloured, so with grey false the first attempt cannot fall back to a grey
  // profile; the second array is there for that.
  uint8_t bgr[] = {0, 0, 0, 255, 255, 255, 10, 128, 250, 77, 77, 77};
  uint8_t grey[] = {0, 0, 0, 128, 128, 128, 255, 255, 255};
  if (ConvertToSrgb(profile, bgr, sizeof bgr, 4, 1, false) || ConvertToSrgb(profile, grey, sizeof grey, 3, 1, true))
    return true;
  const uint8_t cmyk[] = {0, 0, 0, 0, 255, 255, 255, 255, 10, 128, 250, 77};
  const TCmykToSrgb transform(profile, true);
  if (!transform.Usable()) return false;
  // Three pixels of three bytes, from the twelve CMYK bytes above.
  uint8_t out[9];
  transform.Convert(cmyk, out, 3);
  return true;
}
