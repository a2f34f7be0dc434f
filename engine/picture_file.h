// Picture files as the engine reads them: through the picture loader (built-in BMP, PNG and JPEG
// readers by extension, plug-ins for every other type, the content where the name misleads),
// turned upright and converted to sRGB as the load options say, at 24 bits for the work, with the
// facts the command line reports about a file and the registry of readers it lists.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "formats/load_options.h"
#include "picture/rec_picture.h"
#include "platform/bitmap_types.h"

// The warnings of loads on any number of threads, each kept once in the order first seen.
class TLoadWarningLog {
 public:
  void Add(const std::vector<TLoadWarning>& warnings);
  std::vector<TLoadWarning> Seen() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TLoadWarning> seen_;
};

// Reads a picture file into new header and pixel blocks; 0 on success. Callable from several
// threads at once. The file loader applies the options, adds its warnings to log (when given),
// and with KeepAlpha hands a picture with transparency on at 32 bits, the opacity in the fourth
// bytes.
using TPictureLoader = std::function<int(const std::string&, BITMAPINFOHEADER*&, uint8_t*&)>;
TPictureLoader PictureFileLoader(const TLoadOptions& options = {}, TLoadWarningLog* log = nullptr);

// Why a picture file could not be read: in English for the command line, in Japanese for the
// window and the batch lists ("the file does not exist", "画像データが壊れています: libpng: …").
struct TReadFailure {
  std::string English, Japanese;
};

// Reads the file into picture (freed first) at 24 bits, origin (0, 0). False with the reason when
// it cannot be read (picture then empty): what the picture loader found, for loaders that go
// through it.
bool LoadPicture24(const std::string& fileName, TrecPicture& picture, TReadFailure& failure,
                   const TPictureLoader& loader = PictureFileLoader());

// As LoadPicture24, with the opacity plane of a 32-bit picture (see PictureFileLoader) in opacity
// (empty when opaque).
bool LoadPicture24WithOpacity(const std::string& fileName, TrecPicture& picture, std::vector<uint8_t>& opacity,
                              TReadFailure& failure, const TPictureLoader& loader);

// The English note of a warning for the command line ("transparency dropped …"), and the
// Japanese one of the window.
std::string LoadWarningText(TLoadWarning warning);
std::string LoadWarningNote(TLoadWarning warning);

// A 24-bit picture of any picture record (converted, or the record itself when it already is one):
// the record is taken over and zeroed.
TrecPicture TakeAs24Bits(TrecPicture& picture);

struct TPictureFileFacts {
  int width = 0, height = 0;
  int bits = 0;     // the depth the file stores (2 for a 2-bit BMP, 8 for RLE8 …)
  int colours = 0;  // distinct colours of the 24-bit form, exactly
};
// The facts of the file read with the options (the size of the upright picture); warnings, when
// given, get what the load warned about.
bool DescribePictureFile(const std::string& fileName, TPictureFileFacts& facts, std::string& reason,
                         const TLoadOptions& options = {}, std::vector<TLoadWarning>* warnings = nullptr);

// The file masks of every readable type ("*.bmp;*.png;…"), the open dialog's filter, and one
// "label, pattern" pair per plug-in pattern in the order the plug-ins are asked.
std::string PictureFileMasks();
std::string PictureOpenFilter();
std::vector<std::pair<std::string, std::string>> PictureReaderPatterns();
