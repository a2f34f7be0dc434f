/*
 * Loads a command's picture, works out the depth its file stores and derives the 24-bit picture
 * that callers read. Load fills own_ first, because both the depth fallback and the conversion
 * work from it. The destructor then releases the two pictures, which may share one header. The
 * batch loader goes through the same LoadPictureFile call.
 */
#include "cli/picture_input.h"

#include <fstream>

#include "formats/picture_loader.h"
#include "formats/spi_file_mask.h"
#include "formats/bmp_file.h"
#include "picture/conversion.h"

namespace {

// The depth a ".bmp" file stores (2 for a 2-bit file, which is read as 4 bits); 0 for other files.
int BmpFileBits(const std::string& fileName) {
  if (AsciiLowerCase(FileNameExtension(fileName)) != ".bmp") return 0;
  uint8_t head[sizeof(BITMAPFILEHEADER) + 124] = {};
  std::ifstream in(fileName, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than the buffer ends the read early, so gcount, not the buffer size, tells how
  // many header bytes are real.
  size_t n = static_cast<size_t>(in.gcount());
  TBmpLayout layout;
  if (n <= sizeof(BITMAPFILEHEADER)) return 0;
  return BmpParseInfoHeader(head + sizeof(BITMAPFILEHEADER), n - sizeof(BITMAPFILEHEADER), layout) == kBmpOk
             ? layout.sourceBitCount
             : 0;
}

std::string LoadFailureText(int code) {
  if (code == kLoadRefusedByPlugin) return "refused by the plug-in for its type";
  if (code == kLoadNoReader) return "no reader could read it";
  return BmpResultText(code);
}

}  // namespace

TCliPicture::~TCliPicture() {
  // When both hold the same header, rgb_ is emptied first so that the picture is released once,
  // through own_.
  if (rgb_.pBIHeader == own_.pBIHeader) rgb_ = TrecPicture{};  // one picture under two names
  RecPictureFree(rgb_);
  RecPictureFree(own_);
}

bool TCliPicture::Load(const std::string& fileName, std::string& reason) {
  const int code = LoadPictureFile(fileName, own_.pBIHeader, own_.pBits);
  if (code != kLoadOk) {
    reason = LoadFailureText(code);
    return false;
  }
  const int fileBits = BmpFileBits(fileName);
  // A depth of 0 means no BMP header was understood, so the depth of the loaded picture stands in.
  fileBits_ = fileBits ? fileBits : RecPictureBitCount(own_);
  RecPictureConvertTo24(rgb_, own_, false);
  return true;
}

std::string CliPictureMasks() { return GetSpiMasks(); }

TPictureLoader CliPictureLoader() {
  return [](const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
    return LoadPictureFile(name, header, bits);
  };
}
