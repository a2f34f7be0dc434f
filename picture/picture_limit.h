// The picture-size limit against decompression bombs: a few bytes of a file can name a picture of
// billions of pixels. Every reader (BMP files and clipboard blocks, PNG, JPEG, the plug-in host)
// asks PictureSizeAllowed with the size a picture names before it allocates pixel memory, and
// refuses the picture when it is larger than the limit. The limit is one process-wide number of
// pixels (default 400 megapixels, so that a 100-megapixel photograph still opens), set at start
// from the settings file or the command line. A refusal is remembered per thread for its message.
// While an admission is set on a thread (TPictureAdmissionScope), a size within the limit must also
// be admitted by it: the engine's memory budget refuses there, before anything is allocated, a
// picture whose operation would need more memory than the budget allows, or waits until the memory
// other files of a batch hold is free.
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
// "picture too large: W x H pixels, more than the limit of N pixels" for this thread's last refusal,
// or "picture too large for the memory budget: W x H pixels need about N GB, more than the budget
// of M GB".
std::string PictureTooLargeText();
// The same in Japanese: "画像が大きすぎます: W x H 画素で、上限の N 画素を超えます", or "メモリが足りません: W x H
// 画素の画像には約 N GB が必要で、上限の M GB を超えます".
std::string PictureTooLargeTextJapanese();

// The memory side of the check: asked with the pixels of every picture a reader is about to make.
class TPictureAdmission {
 public:
  virtual ~TPictureAdmission() = default;
  // True to let it be read; false refuses it, with the bytes it needs and the budget it exceeds.
  virtual bool Admit(uint64_t pixels, uint64_t& need, uint64_t& budget) = 0;
};

// Sets the admission of this thread for the life of the object (nullptr: none).
class TPictureAdmissionScope {
 public:
  explicit TPictureAdmissionScope(TPictureAdmission* admission);
  ~TPictureAdmissionScope();
  TPictureAdmissionScope(const TPictureAdmissionScope&) = delete;
  TPictureAdmissionScope& operator=(const TPictureAdmissionScope&) = delete;

 private:
  TPictureAdmission* previous_;
};

// "1.5 GB", "300 MB", "12 KB": bytes in units of 1024, one decimal below 10.
std::string MemorySizeText(uint64_t bytes);

// Raised by readers that report failures as exceptions.
class EPictureTooLarge : public EPikraException {
 public:
  using EPikraException::EPikraException;
};
// Raises EPictureTooLarge when PictureSizeAllowed refuses the size.
void CheckPictureSize(uint64_t width, uint64_t height);
