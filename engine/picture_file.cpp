#include "engine/picture_file.h"

#include <fstream>

#include "formats/bmp_file.h"
#include "formats/picture_loader.h"
#include "formats/spi_file_mask.h"
#include "formats/spi_registries.h"
#include "picture/colour_count.h"
#include "picture/conversion.h"

namespace {

// The depth a ".bmp" file stores (2 for a 2-bit file, which is read as 4 bits); 0 for other files.
int BmpFileBits(const std::string& fileName) {
  if (AsciiLowerCase(FileNameExtension(fileName)) != ".bmp") return 0;
  uint8_t head[sizeof(BITMAPFILEHEADER) + 124] = {};
  std::ifstream in(fileName, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  size_t n = static_cast<size_t>(in.gcount());
  TBmpLayout layout;
  if (n <= sizeof(BITMAPFILEHEADER)) return 0;
  return BmpParseInfoHeader(head + sizeof(BITMAPFILEHEADER), n - sizeof(BITMAPFILEHEADER), layout) == kBmpOk
             ? layout.sourceBitCount
             : 0;
}

// Reads the file as it is stored; false with the reason.
bool LoadAsStored(const std::string& fileName, TrecPicture& picture, std::string& reason,
                  const TPictureLoader& loader) {
  RecPictureFree(picture);
  const int code = loader(fileName, picture.pBIHeader, picture.pBits);
  if (code == kLoadOk && picture.pBIHeader && picture.pBits) return true;
  RecPictureFree(picture);
  reason = LoadResultText(code == kLoadOk ? kLoadNoReader : code);
  return false;
}

}  // namespace

TPictureLoader PictureFileLoader() {
  return [](const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
    return LoadPictureFile(name, header, bits);
  };
}

TrecPicture TakeAs24Bits(TrecPicture& picture) {
  TrecPicture full{};
  if (picture.pBIHeader && RecPictureBitCount(picture) != 24) {
    TPictureGuard guard(picture);
    RecPictureConvertTo24(full, picture, false);
  } else {
    full = picture;
    picture = TrecPicture{};
  }
  full.ptOrigin = TPoint{};
  return full;
}

bool LoadPicture24(const std::string& fileName, TrecPicture& picture, std::string& reason,
                   const TPictureLoader& loader) {
  if (!LoadAsStored(fileName, picture, reason, loader)) return false;
  picture = TakeAs24Bits(picture);
  return true;
}

bool DescribePictureFile(const std::string& fileName, TPictureFileFacts& facts, std::string& reason) {
  TrecPicture picture{};
  TPictureGuard guard(picture);
  if (!LoadAsStored(fileName, picture, reason, PictureFileLoader())) return false;
  const int fileBits = BmpFileBits(fileName);
  facts.bits = fileBits ? fileBits : RecPictureBitCount(picture);
  picture = TakeAs24Bits(picture);
  facts.width = RecPictureWidth(picture);
  facts.height = RecPictureHeight(picture);
  facts.colours = BmpGetUsedColorNum(picture.pBIHeader, picture.pBits, nullptr, 0, nullptr);
  return true;
}

std::string PictureFileMasks() { return GetSpiMasks(); }

std::string PictureOpenFilter() { return GetSpiFilter(); }

std::vector<std::pair<std::string, std::string>> PictureReaderPatterns() {
  std::vector<std::pair<std::string, std::string>> patterns;
  for (const TSpiEntry& entry : MainSpiRegistry()) patterns.emplace_back(entry.Label, entry.Pattern);
  return patterns;
}
