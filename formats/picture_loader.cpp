#include "formats/picture_loader.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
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

// Pseudo-file systems whose files claim sizes they do not have (0 or terabytes) and may block.
constexpr long kPseudoFileSystems[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC};

bool OnPseudoFileSystem(const std::string& fileName) {
  struct statfs fs {};
  if (statfs(fileName.c_str(), &fs) != 0) return false;
  for (long type : kPseudoFileSystems)
    if (fs.f_type == type) return true;
  return false;
}

// The file's own refusal, found with stat alone so that nothing blocks; kLoadOk for a readable
// regular file with content.
int CheckPictureFile(const std::string& fileName, TLoadReason& reason) {
  if (fileName.empty()) {
    reason.Cause = TLoadCause::NoName;
    return kLoadNotFound;
  }
  struct stat st {};
  if (stat(fileName.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kLoadNotFound;
    if (errno == EACCES) return kLoadNoAccess;
    if (errno == ELOOP) {
      reason.Cause = TLoadCause::LinkLoop;
    } else {
      reason = {TLoadCause::System, std::strerror(errno)};
    }
    return kLoadNoReader;
  }
  if (S_ISDIR(st.st_mode)) return kLoadIsFolder;
  if (!S_ISREG(st.st_mode)) return kLoadNotAFile;
  if (OnPseudoFileSystem(fileName)) {
    reason.Cause = TLoadCause::PseudoFile;
    return kLoadNotAFile;
  }
  if (access(fileName.c_str(), R_OK) != 0) return kLoadNoAccess;
  return st.st_size == 0 ? kLoadEmpty : kLoadOk;
}

// The first line of a library's message.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// What a reader's exception says about the file.
TLoadReason ReaderFailure() {
  try {
    throw;
  } catch (const ELongJump& e) {
    return {TLoadCause::Damaged, "libpng: " + FirstLine(e.Message())};
  } catch (const EJPEG& e) {
    return {TLoadCause::Damaged, "libjpeg: " + (e.LibraryText().empty() ? e.Message() : e.LibraryText())};
  } catch (const EStreamError& e) {
    if (e.Message() == kStreamReadErrorText) return {TLoadCause::Truncated, {}};
    return {TLoadCause::System, e.Message()};
  } catch (const std::bad_alloc&) {
    return {TLoadCause::NoMemory, {}};
  } catch (const EUserError& e) {
    if (e.Message() == kOutOfMemoryText) return {TLoadCause::NoMemory, {}};
    return {TLoadCause::Damaged, e.Message()};
  } catch (const std::exception& e) {
    return {TLoadCause::Damaged, e.what()};
  } catch (...) {
    return {};
  }
}

// The last load of this thread: its result and what it found.
struct TRecordedLoad {
  int code = kLoadOk;
  TLoadReason reason;
};
thread_local TRecordedLoad tLastLoad;

int Recorded(int code, const TLoadReason& reason) {
  tLastLoad = {code, reason};
  return code;
}

const TBuiltIn* FindReader(std::span<const TBuiltIn> readers, const std::string& fileName) {
  std::string extension = AsciiLowerCase(FileNameExtension(fileName));
  for (const TBuiltIn& reader : readers) {
    // Points into the constexpr table behind the span, so it stays valid after the return.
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

// The built-in reader's result; any exception of a reader is a failed load, whose reason it gives.
// With extras the readers report what they hold beside the pixels (and a partly filled extras is
// cleared again).
int ReadBuiltIn(TReader reader, const std::string& fileName, int scaleShift, BITMAPINFOHEADER*& header,
                uint8_t*& bits, TLoadReason& reason, TPictureExtras* extras = nullptr) {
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
    reason = ReaderFailure();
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
             TLoadReason& reason, TPictureExtras* extras = nullptr) {
  if (int refusal = CheckPictureFile(fileName, reason); refusal != kLoadOk) return refusal;
  const TBuiltIn* named = FindReader(kMainReaders, fileName);
  const int result = named ? ReadBuiltIn(named->Reader, fileName, 0, header, bits, reason, extras)
                           : LoadPictureWithPlugins(registry(), fileName, header, bits, {}, kLoadNoReader, &reason);
  if (Settled(result)) return result;
  const TReader* byKind = ReaderOfKind(PictureKindOfFile(fileName));
  if (byKind && named && *byKind == named->Reader) return result;
  // A reader asked for the content gives the reason only when it decides the load.
  TLoadReason other;
  if (byKind) {
    const int again = ReadBuiltIn(*byKind, fileName, 0, header, bits, other, extras);
    return Settled(again) ? again : result;
  }
  TSpiLoadOptions others;
  others.Names = named ? TSpiNames::Any : TSpiNames::Unmatched;
  const int again = LoadPictureWithPlugins(registry(), fileName, header, bits, others, result, &other);
  if (again != result) reason = other;
  return again;
}

template <class Registry>
int LoadPreview(Registry&& registry, const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
                const TSpiLoadOptions& options, TLoadReason& reason) {
  if (int refusal = CheckPictureFile(fileName, reason); refusal != kLoadOk) return refusal;
  int result = kLoadNoReader;
  if (const TBuiltIn* builtIn = FindReader(kPreviewReaders, fileName)) {
    result = ReadBuiltIn(builtIn->Reader, fileName, options.Quick ? kQuickScaleShift : 0, header, bits, reason);
    if (result == kLoadOk) return result;
  }
  return LoadPictureWithPlugins(registry(), fileName, header, bits, options, result, &reason);
}

// The main loader's picture with what the reader reported acted on (picture_finish.h).
template <class Registry>
int LoadFinished(Registry&& registry, const std::string& fileName, const TLoadOptions& options,
                 BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras, TLoadReason& reason) {
  extras = TPictureExtras{};
  extras.CmykThroughProfile = options.ColourManagement;
  BITMAPINFOHEADER* h = nullptr;
  uint8_t* b = nullptr;
  const int result = LoadMain(registry, fileName, h, b, reason, &extras);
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
    reason = ReaderFailure();
    return kLoadNoReader;
  }
  header = h;
  bits = b;
  return kLoadOk;
}

const TSpiRegistry& PreviewRegistry() { return PreviewSpiRegistry().Registry; }

}  // namespace

TLoadReason LastLoadReason(int code) { return tLastLoad.code == code ? tLastLoad.reason : TLoadReason{}; }

void ForgetLastLoad() { tLastLoad = {}; }

int LoadPictureFileWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                        uint8_t*& bits) {
  TLoadReason reason;
  return Recorded(LoadMain([&registry]() -> const TSpiRegistry& { return registry; }, fileName, header, bits, reason),
                  reason);
}

int LoadPreviewPictureWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                           uint8_t*& bits, const TSpiLoadOptions& options) {
  TLoadReason reason;
  return Recorded(
      LoadPreview([&registry]() -> const TSpiRegistry& { return registry; }, fileName, header, bits, options, reason),
      reason);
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
  TLoadReason reason;
  return Recorded(LoadMain(MainSpiRegistry, fileName, header, bits, reason), reason);
}

int LoadPictureFileAsWith(const TSpiRegistry& registry, const std::string& fileName, const TLoadOptions& options,
                          BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras) {
  TLoadReason reason;
  return Recorded(LoadFinished([&registry]() -> const TSpiRegistry& { return registry; }, fileName, options, header,
                               bits, extras, reason),
                  reason);
}

int LoadPictureFileAs(const std::string& fileName, const TLoadOptions& options, BITMAPINFOHEADER*& header,
                      uint8_t*& bits, TPictureExtras& extras) {
  TLoadReason reason;
  return Recorded(LoadFinished(MainSpiRegistry, fileName, options, header, bits, extras, reason), reason);
}


std::string GetSpiMasks() { return SpiMasksOf(MainSpiRegistry()); }

int LoadPreviewPicture(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits, bool Quick,
                       SpiProgress progress, intptr_t data) {
  TLoadReason reason;
  return Recorded(LoadPreview(PreviewRegistry, fileName, header, bits,
                              {.Quick = Quick, .Progress = progress, .Data = data}, reason),
                  reason);
}

std::string GetSpiFilter() { return SpiFilterOf(PreviewSpiRegistry().Registry); }
