// The open dialog's preview picture: a file read by the preview loader and made ready to draw.
// 1- and 4-bit pictures are unpacked to 8 bits, 16- and 32-bit ones widened to 24 bits (the depths
// the picture drawing takes), and on a palette display the result is reduced to 256 colours once
// more. A preview never raises: a file that cannot be read or converted gives no picture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "formats/spi_plugin.h"
#include "picture/rec_picture.h"

// The loader a preview is read with; LoadPreviewPicture in the program, a stand-in in tests.
using TPreviewLoad = std::function<int(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits,
                                       bool quick, SpiProgress progress, intptr_t data)>;

struct TPreviewRequest {
  std::string Path;
  bool Quick = false;           // JPEG at one eighth, plug-ins' own previews first
  bool PaletteDisplay = false;  // reduce to 256 colours for a palette display
};

// True with picture set to a new 8- or 24-bit record (the caller frees it); false with picture
// left empty.
bool MakePreviewPicture(const TPreviewRequest& request, const TPreviewLoad& load, SpiProgress progress,
                        intptr_t data, TrecPicture& picture);
