// The input picture of a command: read from its file through the picture loader (built-in BMP,
// PNG and JPEG readers, plug-ins for every other type), kept with the depth the file itself stores,
// and converted to 24 bits for the work.
#pragma once
#include <string>

#include "app/batch_convert.h"
#include "picture/rec_picture.h"

class TCliPicture {
 public:
  TCliPicture() = default;
  ~TCliPicture();
  TCliPicture(const TCliPicture&) = delete;
  TCliPicture& operator=(const TCliPicture&) = delete;

  // False with the reason when the file does not load.
  bool Load(const std::string& fileName, std::string& reason);
  const TrecPicture& Rgb() const { return rgb_; }
  // Bits per pixel as the file stores them (2 for a 2-bit BMP, 8 for RLE8 ...); for types other
  // than BMP the depth of the picture read.
  int FileBits() const { return fileBits_; }

 private:
  TrecPicture own_, rgb_;
  int fileBits_ = 0;
};

// The file masks of the pictures the commands read, for the batch search, and the batch's loader,
// which reads them the same way (callable from several threads at once).
std::string CliPictureMasks();
TPictureLoader CliPictureLoader();
