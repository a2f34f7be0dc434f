// Embedded ICC colour profiles to sRGB through Little CMS 2. RGB and grey profiles use the
// relative colorimetric intent with black-point compensation (colours inside sRGB keep their
// values, the black of the profile maps to sRGB black); CMYK profiles use the perceptual intent,
// which is what their print-to-screen tables are made for. A profile that cannot be parsed, has
// another colour space than the pixels, or yields no transform is refused, and the pixels stay as
// they are: the caller warns and goes on without it. Every call has its own Little CMS context, so
// calls on several threads never share state; the library's messages are kept quiet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Converts a 24-bit blue-green-red picture in place: rows of width pixels, stride bytes apart.
// grey tells that every pixel is grey (red = green = blue), which a grey profile requires.
bool ConvertToSrgb(std::span<const uint8_t> profile, uint8_t* bits, size_t stride, int width, int height, bool grey);

class TProfileTransform;

// CMYK samples (4 a pixel; inverted as Adobe writes them when `inverted`) to blue, green, red.
class TCmykToSrgb {
 public:
  // Usable() tells whether the profile gave a transform.
  TCmykToSrgb(std::span<const uint8_t> profile, bool inverted);
  ~TCmykToSrgb();
  TCmykToSrgb(const TCmykToSrgb&) = delete;
  TCmykToSrgb& operator=(const TCmykToSrgb&) = delete;
  bool Usable() const;
  void Convert(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const;

 private:
  std::unique_ptr<TProfileTransform> transform_;
};

// Parses the profile and runs a few colours through the transform the loader would make for it:
// the fuzzing entry of the profile parser. True when the profile would be used.
bool ProbeIccProfile(std::span<const uint8_t> profile);
