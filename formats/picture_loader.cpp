/*
 * Loads a picture file through a built-in reader or a plug-in and reports the outcome as a code.
 * LoadMain and LoadPreview hold the two policies: both check the file with CheckPictureFile, look
 * up a reader with FindReader, run a match through ReadBuiltIn and turn to LoadPictureWithPlugins
 * where their policy allows. They take the registry as a callable, so the public functions can
 * supply either a shared registry or one given by the caller. The mask and filter strings come
 * from the same registries, with the built-in types ahead of the plug-in entries.
 */
#include "formats/picture_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "formats/bmp_file.h"
#include "formats/jpeg_file.h"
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

// Extensions are compared with a lower-cased name, so entries must be lower case and include the
// dot.
constexpr TBuiltIn kMainReaders[] = {
    {".bmp", TReader::Bmp}, {".png", TReader::Png}, {".jpeg", TReader::Jpeg}, {".jpg", TReader::Jpeg}};
constexpr TBuiltIn kPreviewReaders[] = {{".bmp", TReader::Bmp},   {".png", TReader::Png}, {".jpeg", TReader::Jpeg},
                                        {".jpg", TReader::Jpeg}, {".rtk", TReader::Jpeg}};

// A type added to kMainReaders must also be added here and in kBuiltInFilter to appear in the
// masks and the dialog's type list.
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
  // stat follows symbolic links, so the target decides. ENOTDIR arises when a parent in the path
  // is a plain file, as in a.bmp/b.bmp.
  if (stat(fileName.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kLoadNotFound;
    return errno == EACCES ? kLoadNoAccess : kLoadNoReader;
  }
  if (S_ISDIR(st.st_mode)) return kLoadIsFolder;
  if (!S_ISREG(st.st_mode)) return kLoadNotAFile;
  // Access is tested before size, so an empty file without read permission gives kLoadNoAccess.
  if (access(fileName.c_str(), R_OK) != 0) return kLoadNoAccess;
  return st.st_size == 0 ? kLoadEmpty : kLoadOk;
}

const TBuiltIn* FindReader(std::span<const TBuiltIn> readers, const std::string& fileName) {
  std::string extension = AsciiLowerCase(FileNameExtension(fileName));
  for (const TBuiltIn& reader : readers) {
    // Points into the constexpr table behind the span, so it stays valid after the return.
    if (extension == reader.Extension) return &reader;
  }
  return nullptr;
}

// The built-in reader's result; any exception of a reader is a failed load.
int ReadBuiltIn(TReader reader, const std::string& fileName, int scaleShift, BITMAPINFOHEADER*& header,
                uint8_t*& bits) {
  // Readers fill these locals, so the caller's header and bits change only on success.
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* b = nullptr;
  int result = kLoadNoReader;
  try {
    bool cancel = false;
    switch (reader) {
      case TReader::Bmp: result = ReadBmpFile(fileName, h, b); break;
      case TReader::Png: ReadPngFile(fileName, h, b, cancel); break;
      case TReader::Jpeg: ReadJpegFile(fileName, h, b, scaleShift, 0, {}, cancel); break;
    }
    // The PNG and JPEG calls yield no result code here, so success is judged by both pointers
    // being set.
    if (reader != TReader::Bmp && h && b) result = kLoadOk;
  } catch (const EPictureTooLarge&) {
    // This handler stands before the catch-all, which would otherwise report kLoadNoReader.
    result = kLoadTooLarge;
  } catch (...) {
    result = kLoadNoReader;
  }
  if (result != kLoadOk) {
    GlobalFreeV(h);
    GlobalFreeV(b);
    return result;
  }
  header = h;
  bits = b;
  return kLoadOk;
}

// The loaders over a registry that is asked for (and so built) only when a plug-in is needed:
// a file that a built-in reader takes opens no plug-in.
template <class Registry>
int LoadMain(Registry&& registry, const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  if (int refusal = CheckPictureFile(fileName); refusal != kLoadOk) return refusal;
  if (const TBuiltIn* builtIn = FindReader(kMainReaders, fileName)) {
    return ReadBuiltIn(builtIn->Reader, fileName, 0, header, bits);
  }
  return LoadPictureWithPlugins(registry(), fileName, header, bits, {});
}

template <class Registry>
int LoadPreview(Registry&& registry, const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
                const TSpiLoadOptions& options) {
  if (int refusal = CheckPictureFile(fileName); refusal != kLoadOk) return refusal;
  int result = kLoadNoReader;
  if (const TBuiltIn* builtIn = FindReader(kPreviewReaders, fileName)) {
    // Quick passes shift 3, so a 1600 x 1200 JPEG is decoded at 200 x 150; the BMP and PNG calls
    // do not use the shift.
    result = ReadBuiltIn(builtIn->Reader, fileName, options.Quick ? kQuickScaleShift : 0, header, bits);
    if (result == kLoadOk) return result;
  }
  // A built-in reader's failure code is passed along; it is still kLoadNoReader when no built-in
  // extension matched.
  return LoadPictureWithPlugins(registry(), fileName, header, bits, options, result);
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
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // registry.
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
  // Labels and patterns alternate: an entry labelled GIF with pattern *.gif adds |GIF|*.gif.
  for (const TSpiEntry& entry : registry) filter += "|" + entry.Label + "|" + entry.Pattern;
  return filter;
}

int LoadPictureFile(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  // The function itself is passed, not its result, so the registry is requested only if LoadMain
  // reaches the plug-ins.
  return LoadMain(MainSpiRegistry, fileName, header, bits);
}

std::string GetSpiMasks() { return SpiMasksOf(MainSpiRegistry()); }

int LoadPreviewPicture(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits, bool Quick,
                       SpiProgress progress, intptr_t data) {
  return LoadPreview(PreviewRegistry, fileName, header, bits, {.Quick = Quick, .Progress = progress, .Data = data});
}

std::string GetSpiFilter() { return SpiFilterOf(PreviewSpiRegistry().Registry); }
