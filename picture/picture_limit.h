// The picture-size limit against decompression bombs: a few bytes of a file can name a picture of
// billions of pixels. Every reader (BMP files and clipboard blocks, PNG, JPEG, the plug-in host)
// asks PictureSizeAllowed with the size a picture names before it allocates pixel memory, and
// refuses the picture when it is larger than the limit. The limit is one process-wide number of
// pixels (default 400 megapixels, so that a 100-megapixel photograph still opens), set at start
// from the settings file or the command line. A refusal is remembered per thread for its message.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user_error.h"

constexpr uint64_t kDefaultMaxPicturePixels = 400'000'000;

uint64_t MaxPicturePixels();
// 0 restores the default.
void SetMaxPicturePixels(uint64_t pixels);

// True when width × height pixels are within the limit; otherwise false, and the size is kept for
// PictureTooLargeText on this thread.
bool PictureSizeAllowed(uint64_t width, uint64_t height);
// "picture too large: W x H pixels, more than the limit of N pixels" for this thread's last refusal.
std::string PictureTooLargeText();
// The same in Japanese: "画像が大きすぎます: W x H 画素で、上限の N 画素を超えます".
std::string PictureTooLargeTextJapanese();

// Raised by readers that report failures as exceptions.
class EPictureTooLarge : public EPikraException {
 public:
  using EPikraException::EPikraException;
};
// Raises EPictureTooLarge when PictureSizeAllowed refuses the size.
void CheckPictureSize(uint64_t width, uint64_t height);
