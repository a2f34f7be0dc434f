#include "formats/picture_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "formats/bmp_file.h"
#include "formats/jpeg_file.h"
#include "formats/picture_finish.h"
#include "formats/picture_signature.h"
#include "formats/plugin_file_extras.h"
#include "formats/png_file.h"
#include "formats/spi_file_mask.h"
#include "formats/spi_registries.h"
#include "picture/picture_limit.h"
#include "platform/global_memory.h"

namespace {

enum class TReader { Bmp, Png, Jpeg };

struct TBuiltIn {
  const char* Extension;
  TReader Reader;
};

constexpr TBuiltIn kMainReaders[] = {
    {".bmp", TReader::Bmp}, {".png", TReader::Png}, {".jpeg", TReader::Jpeg}, {".jpg", TReader::Jpeg}};
constexpr TBuiltIn kPreviewReaders[] = {{".bmp", TReader::Bmp},   {".png", TReader::Png}, {".jpeg", TReader::Jpeg},
                                        {".jpg", TReader::Jpeg}, {".rtk", TReader::Jpeg}};

constexpr const char* kBuiltInMasks = "*.bmp;*.png;*.jpeg;*.jpg";
constexpr const char* kAllPictures = "全ての画像|";
constexpr const char* kBuiltInFilter = "ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)|*.bmp|PNG(*.png)|*.png|JPEG|*.jpeg;*.jpg";
// JPEG previews are decoded at 1 / 2^3 of their size.
constexpr int kQuickScaleShift = 3;

struct TLoadText {
  int code;
  const char* text;
};

constexpr TLoadText kLoadTexts[] = {
    {kLoadRefusedByPlugin, "refused by the plug-in for its type"},
    {kLoadNoReader, "no reader could read it"},
    {kLoadNotFound, "the file does not exist"},
    {kLoadIsFolder, "a folder, not a picture file"},
    {kLoadNotAFile, "not a regular file (a FIFO, device or socket)"},
    {kLoadNoAccess, "permission denied"},
    {kLoadEmpty, "the file is empty"},
};

// The file's own refusal, found with stat alone so that nothing blocks; kLoadOk for a readable
// regular file with content.
int CheckPictureFile(const std::string& fileName) {
  struct stat st {};
  if (stat(fileName.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kLoadNotFound;
    return errno == EACCES ? kLoadNoAccess : kLoadNoReader;
  }
  if (S_ISDIR(st.st_mode)) return kLoadIsFolder;
  if (!S_ISREG(st.st_mode)) return kLoadNotAFile;
  if (access(fileName.c_str(), R_OK) != 0) return kLoadNoAccess;
  return st.st_size == 0 ? kLoadEmpty : kLoadOk;
}

const TBuiltIn* FindReader(std::span<const TBuiltIn> readers, const std::string& fileName) {
  std::string extension = AsciiLowerCase(FileNameExtension(fileName));
  for (const TBuiltIn& reader : readers) {
    if (extension == reader.Extension) return &reader;
  }
  return nullptr;
}

// The built-in reader of each kind of file that has one.
struct TKindReader {
  TPictureKind Kind;
  TReader Reader;
};
constexpr TKindReader kKindReaders[] = {
    {TPictureKind::Bmp, TReader::Bmp}, {TPictureKind::Png, TReader::Png}, {TPictureKind::Jpeg, TReader::Jpeg}};

const TReader* ReaderOfKind(TPictureKind kind) {
  for (const TKindReader& k : kKindReaders)
    if (k.Kind == kind) return &k.Reader;
  return nullptr;
}

// The built-in reader's result; any exception of a reader is a failed load. With extras the
// readers report what they hold beside the pixels (and a partly filled extras is cleared again).
int ReadBuiltIn(TReader reader, const std::string& fileName, int scaleShift, BITMAPINFOHEADER*& header,
                uint8_t*& bits, TPictureExtras* extras = nullptr) {
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* b = nullptr;
  int result = kLoadNoReader;
  const TPictureExtras asked = extras ? *extras : TPictureExtras{};
  try {
    bool cancel = false;
    switch (reader) {
      case TReader::Bmp: result = ReadBmpFile(fileName, h, b); break;
      case TReader::Png: ReadPngFile(fileName, h, b, cancel, extras); break;
      case TReader::Jpeg: ReadJpegFile(fileName, h, b, scaleShift, 0, {}, cancel, extras); break;
    }
    if (reader != TReader::Bmp && h && b) result = kLoadOk;
  } catch (const EPictureTooLarge&) {
    result = kLoadTooLarge;
  } catch (...) {
    result = kLoadNoReader;
  }
  if (result != kLoadOk) {
    GlobalFreeV(h);
    GlobalFreeV(b);
    if (extras) *extras = asked;
    return result;
  }
  header = h;
  bits = b;
  return kLoadOk;
}

bool Settled(int result) { return result == kLoadOk || result == kLoadTooLarge; }

// The loaders over a registry that is asked for (and so built) only when a plug-in is needed:
// a file that a built-in reader takes opens no plug-in.
// The reader its name chooses goes first. When it refuses the file, or no reader goes by the
// name, the file is read by what its first bytes say it is: by the built-in reader of its kind,
// or by the plug-ins not yet asked (a plug-in knows its files). A file that is what its name says
// and that its reader refused stays refused, with that reader's reason.
template <class Registry>
int LoadMain(Registry&& registry, const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
             TPictureExtras* extras = nullptr) {
  if (int refusal = CheckPictureFile(fileName); refusal != kLoadOk) return refusal;
  const TBuiltIn* named = FindReader(kMainReaders, fileName);
  const int result = named ? ReadBuiltIn(named->Reader, fileName, 0, header, bits, extras)
                           : LoadPictureWithPlugins(registry(), fileName, header, bits, {});
  if (Settled(result)) return result;
  const TReader* byKind = ReaderOfKind(PictureKindOfFile(fileName));
  if (byKind && named && *byKind == named->Reader) return result;
  if (byKind) {
    const int again = ReadBuiltIn(*byKind, fileName, 0, header, bits, extras);
    return Settled(again) ? again : result;
  }
  TSpiLoadOptions others;
  others.Names = named ? TSpiNames::Any : TSpiNames::Unmatched;
  return LoadPictureWithPlugins(registry(), fileName, header, bits, others, result);
}

template <class Registry>
int LoadPreview(Registry&& registry, const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
                const TSpiLoadOptions& options) {
  if (int refusal = CheckPictureFile(fileName); refusal != kLoadOk) return refusal;
  int result = kLoadNoReader;
  if (const TBuiltIn* builtIn = FindReader(kPreviewReaders, fileName)) {
    result = ReadBuiltIn(builtIn->Reader, fileName, options.Quick ? kQuickScaleShift : 0, header, bits);
    if (result == kLoadOk) return result;
  }
  return LoadPictureWithPlugins(registry(), fileName, header, bits, options, result);
}

// The main loader's picture with what the reader reported acted on (picture_finish.h).
template <class Registry>
int LoadFinished(Registry&& registry, const std::string& fileName, const TLoadOptions& options,
                 BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras) {
  extras = TPictureExtras{};
  extras.CmykThroughProfile = options.ColourManagement;
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* b = nullptr;
  const int result = LoadMain(registry, fileName, h, b, &extras);
  if (result != kLoadOk) return result;
  try {
    const TPictureKind kind = PictureKindOfFile(fileName);
    // A plug-in's picture: what the file holds beside it, and the alpha of a 32-bit picture.
    if (!ReaderOfKind(kind)) {
      ReadPluginFileExtras(fileName, kind, h, b, extras);
      if (extras.Alpha.empty()) extras.Alpha = OpacityOf32Bits(h, b);
    }
    FinishPicture(options, h, b, extras);
  } catch (...) {
    GlobalFreeV(h);
    GlobalFreeV(b);
    return kLoadNoReader;
  }
  header = h;
  bits = b;
  return kLoadOk;
}

const TSpiRegistry& PreviewRegistry() { return PreviewSpiRegistry().Registry; }

}  // namespace

std::string LoadResultText(int code) {
  if (code == kLoadTooLarge) return PictureTooLargeText();
  for (const TLoadText& t : kLoadTexts)
    if (t.code == code) return t.text;
  return BmpResultText(code);
}

int LoadPictureFileWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                        uint8_t*& bits) {
  return LoadMain([&registry]() -> const TSpiRegistry& { return registry; }, fileName, header, bits);
}

int LoadPreviewPictureWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                           uint8_t*& bits, const TSpiLoadOptions& options) {
  return LoadPreview([&registry]() -> const TSpiRegistry& { return registry; }, fileName, header, bits, options);
}

std::string SpiMasksOf(const TSpiRegistry& registry) {
  std::string masks = kBuiltInMasks;
  for (const TSpiEntry& entry : registry) masks += ";" + entry.Pattern;
  return masks;
}

std::string SpiFilterOf(const TSpiRegistry& registry) {
  std::string filter = std::string(kAllPictures) + SpiMasksOf(registry) + "|" + kBuiltInFilter;
  for (const TSpiEntry& entry : registry) filter += "|" + entry.Label + "|" + entry.Pattern;
  return filter;
}

int LoadPictureFile(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  return LoadMain(MainSpiRegistry, fileName, header, bits);
}

int LoadPictureFileAsWith(const TSpiRegistry& registry, const std::string& fileName, const TLoadOptions& options,
                          BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras) {
  return LoadFinished([&registry]() -> const TSpiRegistry& { return registry; }, fileName, options, header, bits,
                      extras);
}

int LoadPictureFileAs(const std::string& fileName, const TLoadOptions& options, BITMAPINFOHEADER*& header,
                      uint8_t*& bits, TPictureExtras& extras) {
  return LoadFinished(MainSpiRegistry, fileName, options, header, bits, extras);
}


std::string GetSpiMasks() { return SpiMasksOf(MainSpiRegistry()); }

int LoadPreviewPicture(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits, bool Quick,
                       SpiProgress progress, intptr_t data) {
  return LoadPreview(PreviewRegistry, fileName, header, bits, {.Quick = Quick, .Progress = progress, .Data = data});
}

std::string GetSpiFilter() { return SpiFilterOf(PreviewSpiRegistry().Registry); }
