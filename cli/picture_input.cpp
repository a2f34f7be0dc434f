#include "cli/picture_input.h"

#include "picture/bmp_file.h"
#include "picture/conversion.h"

TCliPicture::~TCliPicture() {
  if (rgb_.pBIHeader == own_.pBIHeader) rgb_ = TrecPicture{};  // one picture under two names
  RecPictureFree(rgb_);
  RecPictureFree(own_);
}

bool TCliPicture::Load(const std::string& fileName, std::string& reason) {
  TBmpLayout source;
  const int code = ReadBmpFile(fileName, own_.pBIHeader, own_.pBits, &source);
  if (code != kBmpOk) {
    reason = BmpResultText(code);
    return false;
  }
  fileBits_ = source.sourceBitCount;
  RecPictureConvertTo24(rgb_, own_, false);
  return true;
}
