// JPEG files through libjpeg: a 24-bit picture (blue, green, red) to a baseline or progressive JPEG
// stream at a quality 1 … 100, and a JPEG stream to a picture, reduced by 2^ScaleShift while it is
// decoded. Grey files become 8-bit pictures whose pixels are the grey samples (identity table),
// YCbCr and RGB files 24-bit pictures, CMYK and YCCK files 24-bit pictures by the inverted-ink
// formula. A stream that ends early decodes without error. Codec errors raise EJPEG
// "uLibJPeg Error #<message code>" with libjpeg's own text beside it; failed stream transfers raise the stream's exception. Progress
// reports go to OnProgress at most every 100 ms with rising percentages; a cancelled decode leaves
// its outputs empty, as a failed one does. Given extras, the decoder also reports the orientation of
// the EXIF segment and the profile of the ICC segments; a CMYK file's profile is applied while
// decoding when extras ask for it and it is usable (otherwise the formula, and a warning when the
// profile was asked for), and is then not reported.
#pragma once
#include <cstdint>
#include <string>

#include "formats/picture_extras.h"
#include "formats/output_format.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"
#include "platform/stream.h"
#include "platform/user_error.h"

class EJPEG : public EUserError {
 public:
  using EUserError::EUserError;
  // libjpeg's own words for the error ("Premature end of JPEG file" …); empty when it gave none.
  const std::string& LibraryText() const { return libraryText_; }
  void SetLibraryText(std::string text) { libraryText_ = std::move(text); }

 private:
  std::string libraryText_;
};

// OptimizeCoding makes Huffman tables fitted to the picture (a second pass over its coefficients):
// fewer bytes, the same decoded pixels.
void JpegSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, uint8_t Quality,
                      bool Progressive, int Index, TProgressCallback OnProgress, bool& Cancel,
                      bool OptimizeCoding = false);
// Writes through a temporary file that replaces `name` only when the write completed.
void WriteJpegFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits, uint8_t Quality,
                   bool Progressive, int Index, TProgressCallback OnProgress, bool& Cancel,
                   bool OptimizeCoding = false);

void JpegLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, int ScaleShift, int Index,
                        TProgressCallback OnProgress, bool& Cancel, TPictureExtras* extras = nullptr);
void ReadJpegFile(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, int ScaleShift, int Index,
                  TProgressCallback OnProgress, bool& Cancel, TPictureExtras* extras = nullptr);

// The part of a colour JPEG stream's picture (right and bottom exclusive, clipped to the picture)
// decoded into the sink, exactly the pixels the whole decode gives there: only the rows down to the
// part's bottom are decoded, the columns around it (cropped at the codec's block columns) and the
// rows above it without their colour transform. A grey file's rows come as blue, green, red of the
// grey level. Progress and Cancel as JpegLoadFromStream; no row follows a cancel. Codec errors raise.
void JpegDecodePart(TStream& stream, const TRect& part, const TPictureRowSink& sink, int Index,
                    TProgressCallback OnProgress, bool& Cancel);
