// Picture files as the engine reads them: through the picture loader (built-in BMP, PNG and JPEG
// readers by extension, plug-ins for every other type), converted to 24 bits for the work, with
// the facts the command line reports about a file and the registry of readers it lists.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "picture/rec_picture.h"
#include "platform/bitmap_types.h"

// Reads a picture file into new header and pixel blocks; 0 on success. Callable from several
// threads at once.
using TPictureLoader = std::function<int(const std::string&, BITMAPINFOHEADER*&, uint8_t*&)>;
TPictureLoader PictureFileLoader();

// Reads the file into picture (freed first) at 24 bits, origin (0, 0). False with the reason when
// it cannot be read (picture then empty).
bool LoadPicture24(const std::string& fileName, TrecPicture& picture, std::string& reason,
                   const TPictureLoader& loader = PictureFileLoader());

// A 24-bit picture of any picture record (converted, or the record itself when it already is one):
// the record is taken over and zeroed.
TrecPicture TakeAs24Bits(TrecPicture& picture);

struct TPictureFileFacts {
  int width = 0, height = 0;
  int bits = 0;     // the depth the file stores (2 for a 2-bit BMP, 8 for RLE8 …)
  int colours = 0;  // distinct colours of the 24-bit form; 4096 means 4096 or more
};
bool DescribePictureFile(const std::string& fileName, TPictureFileFacts& facts, std::string& reason);

// The file masks of every readable type ("*.bmp;*.png;…"), the open dialog's filter, and one
// "label, pattern" pair per plug-in pattern in the order the plug-ins are asked.
std::string PictureFileMasks();
std::string PictureOpenFilter();
std::vector<std::pair<std::string, std::string>> PictureReaderPatterns();
