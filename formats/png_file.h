// PNG files: a picture's header and pixel blocks to a PNG stream and back, over libpng.
// Writing: 1-, 4- and 8-bit palette pictures are packed to the smallest PNG depth their colour count
// allows (in a working copy), 24-bit pictures are written as truecolour; iTransCol −1 means no
// transparency, 0 makes palette entry 0 transparent, and for 24-bit pictures any value ≥ 0 is the
// transparent colour 0x00BBGGRR; kPngAlpha gives a palette picture's entries the opacity in their
// fourth bytes (tRNS up to the last entry below 255, none when all are opaque). 32-bit pictures
// (opacity in each pixel's fourth byte) are written as truecolour with alpha. A cancelled write
// leaves the stream empty.
// Reading: palette, grey and truecolour PNGs become 1-, 4-, 8- or 24-bit pictures (2-bit ones as 8
// bits, 16-bit samples scaled to 8 bits as libpng scales them), alpha and tRNS are dropped from the
// pixels; a one-colour palette is padded to two entries. Given extras, the reader also reports the
// iCCP profile (none when an sRGB chunk is present), the eXIf orientation and the opacity of every
// pixel (from the alpha samples or tRNS; none when every pixel is opaque). Pictures above the picture-size limit raise
// EPictureTooLarge; ancillary chunks may cost libpng a few megabytes at most. On failure the
// outputs stay empty.
// libpng's own errors raise ELongJump; failed stream transfers raise the stream's exception.
#pragma once
#include <string>

#include "formats/picture_extras.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"
#include "platform/stream.h"
#include "platform/user_error.h"

constexpr int kPngAlpha = -2;

class ELongJump : public EPikraException {
 public:
  using EPikraException::EPikraException;
};

// How the image data is filtered and compressed; -1 leaves a field to libpng's default (level 6,
// memory level 8, no filter for palette pictures, the adaptive choice of all five filters with the
// filtered strategy for truecolour ones).
struct TPngCoding {
  int filters = -1;   // a mask of PNG_FILTER_NONE … PNG_FILTER_PAETH (PNG_ALL_FILTERS: adaptive)
  int level = -1;     // zlib level 0 … 9
  int memLevel = -1;  // zlib memory level 1 … 9
  int strategy = -1;  // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE
  friend bool operator==(const TPngCoding&, const TPngCoding&) = default;
};

void PNGSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                     bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel,
                     const TPngCoding& coding = {});
// Writes through a temporary file that replaces `name` only when the write completed.
void WritePngFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                  bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel);

void PNGLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel,
                       TPictureExtras* extras = nullptr);
void ReadPngFile(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, bool& Cancel,
                 TPictureExtras* extras = nullptr);
