/*
 * Every read here runs through a loader function that fills a header block and a pixel block.
 * LoadAsStored turns the loader's code into either a complete picture or a failure text, and
 * TakeAs24Bits then brings the record to the 24 bits the engine works on. The default loader folds
 * separately delivered opacity into the pixels, so LoadPicture24WithOpacity has to lift it out
 * again before the conversion drops it. DescribePictureFile takes the same path, but with a loader
 * of its own that also hands out the warnings and the stored depth.
 */
#include "engine/picture_file.h"

#include <algorithm>
#include <fstream>

#include "engine/memory_admission.h"
#include "formats/bmp_file.h"
#include "formats/picture_finish.h"
#include "formats/picture_loader.h"
#include "platform/global_memory.h"
#include "formats/spi_file_mask.h"
#include "formats/spi_registries.h"
#include "picture/colour_set.h"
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
  // A missing file reads 0 bytes and ends here too. Past this test at least one byte follows the
  // file header, so the size passed on below cannot wrap around.
  if (n <= sizeof(BITMAPFILEHEADER)) return 0;
  return BmpParseInfoHeader(head + sizeof(BITMAPFILEHEADER), n - sizeof(BITMAPFILEHEADER), layout) == kBmpOk
             ? layout.sourceBitCount
             : 0;
}

// Reads the file as it is stored; false with the reason.
bool LoadAsStored(const std::string& fileName, TrecPicture& picture, TReadFailure& failure,
                  const TPictureLoader& loader) {
  // The caller's old picture goes before the read, so it is lost even when the load fails. The
  // reason of an earlier load is forgotten as well, or it could be reported for this one.
  RecPictureFree(picture);
  ForgetLastLoad();
  int code = loader(fileName, picture.pBIHeader, picture.pBits);
  if (code == kLoadOk && picture.pBIHeader && picture.pBits) return true;
  RecPictureFree(picture);
  // A loader that reports success without giving both blocks counts as a failure; its code is
  // replaced so that the text does not describe a success.
  if (code == kLoadOk) code = kLoadNoReader;
  const TLoadReason reason = LastLoadReason(code);
  failure = {LoadResultText(code, reason), LoadResultTextJapanese(code, reason)};
  return false;
}

// Reads the file with the options into picture (freed first) at 24 bits; extras get the warnings
// and the stored depth. False with the reason.
bool LoadPictureWith(const std::string& fileName, const TLoadOptions& options, TrecPicture& picture,
                     TPictureExtras& extras, std::string& reason) {
  // The loader signature has no place for extras, so this wrapper carries them out by reference.
  // It must not outlive this call.
  const TPictureLoader loader = [&](const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
    return LoadPictureFileAs(name, options, header, bits, extras);
  };
  TReadFailure failure;
  if (LoadPicture24(fileName, picture, failure, loader)) return true;
  reason = failure.English;
  return false;
}

struct TWarningText {
  TLoadWarning warning;
  const char* text;  // for the command line
  const char* note;  // for the window
};
// A warning without a row here gives an empty string from both lookups below.
constexpr TWarningText kWarningTexts[] = {
    {TLoadWarning::AlphaDropped, "transparency dropped: transparent pixels are read as opaque (--keep-alpha keeps them)",
     "透明部分は不透明として読み込みました"},
    {TLoadWarning::ProfileIgnored, "the embedded colour profile cannot be used and is ignored",
     "埋め込みのカラープロファイルは使えないため無視しました"},
};

}  // namespace

// Search and insertion happen under one lock, so two threads meeting the same new warning cannot
// both append it.
void TLoadWarningLog::Add(const std::vector<TLoadWarning>& warnings) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (TLoadWarning w : warnings)
    if (std::find(seen_.begin(), seen_.end(), w) == seen_.end()) seen_.push_back(w);
}

// The copy is made under the lock, so the caller can walk it while other loads go on adding.
std::vector<TLoadWarning> TLoadWarningLog::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

TPictureLoader PictureFileLoader(const TLoadOptions& options, TLoadWarningLog* log) {
  // The options are copied into the loader but log is kept as a bare pointer, so the log must
  // outlive every copy of the loader.
  return [options, log](const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits) {
    TPictureExtras extras;
    const int result = LoadPictureFileAs(name, options, header, bits, extras);
    if (result != kLoadOk) return result;
    if (log) log->Add(extras.Warnings);
    try {
      if (!extras.Alpha.empty()) MergeOpacity(header, bits, extras.Alpha);
    } catch (...) {
      // An exception from the merge becomes a failure code. The pointers are cleared after freeing
      // because LoadAsStored frees the record once more on failure.
      GlobalFreeV(header);
      GlobalFreeV(bits);
      header = nullptr;
      bits = nullptr;
      return kLoadNoReader;
    }
    return result;
  };
}

bool LoadPicture24WithOpacity(const std::string& fileName, TrecPicture& picture, std::vector<uint8_t>& opacity,
                              TReadFailure& failure, const TPictureLoader& loader) {
  if (!LoadAsStored(fileName, picture, failure, loader)) return false;
  // This must come before the conversion, since a 24-bit pixel has no fourth byte left to read.
  opacity = OpacityOf32Bits(picture.pBIHeader, picture.pBits);
  picture = TakeAs24Bits(picture);
  return true;
}

std::string LoadWarningText(TLoadWarning warning) {
  for (const TWarningText& w : kWarningTexts)
    if (w.warning == warning) return w.text;
  return {};
}

std::string LoadWarningNote(TLoadWarning warning) {
  for (const TWarningText& w : kWarningTexts)
    if (w.warning == warning) return w.note;
  return {};
}


TrecPicture TakeAs24Bits(TrecPicture& picture) {
  TrecPicture full{};
  // Only a record of another depth is converted, with the guard holding the source meanwhile. A
  // 24-bit or empty record is handed over by its pointers, without copying pixels, and zeroed so
  // that the blocks keep one owner.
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

bool LoadPicture24(const std::string& fileName, TrecPicture& picture, TReadFailure& failure,
                   const TPictureLoader& loader) {
  if (!LoadAsStored(fileName, picture, failure, loader)) return false;
  picture = TakeAs24Bits(picture);
  return true;
}

bool DescribePictureFile(const std::string& fileName, TPictureFileFacts& facts, std::string& reason,
                         const TLoadOptions& options, std::vector<TLoadWarning>* warnings) {
  TrecPicture picture{};
  TPictureGuard guard(picture);
  TPictureExtras extras;
  // Both objects live until the return, so they span the colour count as well as the read.
  TMemoryNeed need(kReadBytesPerPixel);
  TPictureAdmissionScope admission(&need);
  if (!LoadPictureWith(fileName, options, picture, extras, reason)) return false;
  if (warnings) *warnings = extras.Warnings;
  const int fileBits = BmpFileBits(fileName);
  // The depth in a BMP's own header wins: a 2-bit file reports 2 although it is read as 4 bits.
  // For a PNG, BmpFileBits gives 0 and the loader's stored depth is used.
  facts.bits = fileBits ? fileBits : extras.StoredBits;
  facts.width = RecPictureWidth(picture);
  facts.height = RecPictureHeight(picture);
  facts.colours = static_cast<int>(TColourSet().Mark(picture.pBIHeader, picture.pBits, nullptr, 0));
  return true;
}

std::string PictureFileMasks() { return GetSpiMasks(); }

std::string PictureOpenFilter() { return GetSpiFilter(); }

std::vector<std::pair<std::string, std::string>> PictureReaderPatterns() {
  std::vector<std::pair<std::string, std::string>> patterns;
  for (const TSpiEntry& entry : MainSpiRegistry()) patterns.emplace_back(entry.Label, entry.Pattern);
  return patterns;
}
