// The one table of output formats: every front end and the engine learn a format's name, its
// extensions, the pictures it takes and its encoder here, and nowhere else. An encoder writes the
// whole file into a stream (memory or file), so the bytes measured for a size are the bytes saved.
//   A palette or full-colour picture is written as it is (PNG, GIF, BMP); a lossy format (JPEG, WebP,
//   AVIF) compresses the full-colour picture at a quality (WebP also losslessly). GIF takes no
//   full-colour picture. With optimize, PNG and JPEG files take fewer bytes for the same pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <functional>
#include "picture/progress.h"
#include "picture/rec_picture.h"
#include "platform/stream.h"

constexpr const char* kGifFullColourText = "1600万色画像は、GIF 形式では保存できません。";

enum class TFileFormat : uint8_t { Png, Gif, Bmp, Jpeg, Webp, Avif };

// The effort of the WebP and AVIF encoders: libwebp's method 0 … 6 and libaom's speed 0 … 10.
constexpr int kDefaultWebpMethod = 4;
constexpr int kDefaultAvifSpeed = 6;

// A picture to write: a palette or full-colour picture (fullColour), or for a lossy format the
// 24-bit picture to compress at jpegQuality (the quality of every lossy format). hasTrans makes
// palette entry 0 transparent in PNG and GIF; WebP and AVIF files make the mask's pixels
// transparent. lossless writes WebP without loss. optimize searches the smallest PNG coding and
// JPEG Huffman tables.
struct TVariantFile {
  const TrecPicture* picture = nullptr;
  bool fullColour = false;
  bool interlace = false;
  bool progressive = false;
  bool hasTrans = false;
  int jpegQuality = 80;
  bool lossless = false;
  bool optimize = false;
  bool chroma444 = false;  // AVIF chroma at full resolution instead of 4:2:0
  int webpMethod = kDefaultWebpMethod;
  int avifSpeed = kDefaultAvifSpeed;
  // The picture with its opacity (32 bits, opacity in each pixel's fourth byte; null: none): PNG,
  // WebP and AVIF write it instead of a full-colour picture, the other formats the picture itself.
  const TrecPicture* alphaPicture = nullptr;
  // The palette's entries carry their opacity in their fourth bytes: PNG writes it as tRNS, WebP
  // and AVIF as alpha; GIF gives the mask's pixels its one transparent index and BMP their own entry.
  bool paletteAlpha = false;
  // The mask byte of the top-left pixel (null: none), the byte of pixel (x, y) at
  // maskTopLeft − y · maskStride + x, non-zero = transparent.
  const uint8_t* maskTopLeft = nullptr;
  ptrdiff_t maskStride = 0;
};

// Writes the whole file into the stream; a cancel (flag or callback) leaves the stream's content
// undefined and sets cancel. Encoder errors raise.
using TFormatEncoder = void (*)(TStream& stream, const TVariantFile& file, int index, TProgressCallback progress,
                                bool& cancel);

// A part of a picture delivered row by row, as the lossy decoders hand it out: called once per row
// of the part clipped to the picture, top row first, y the picture's row (0 the top) and bgr the
// blue, green, red samples of its `width` columns from the part's left (or 0), valid during the
// call. Whoever receives the rows keeps what it needs (a quality figure summed row by row, the part
// painted) without a whole picture.
using TPictureRowSink = std::function<void(int y, const uint8_t* bgr, int width)>;
// The part clipped to a picture of width × height (right and bottom exclusive); empty when nothing
// of it lies inside.
TRect ClipPart(const TRect& part, int width, int height);

// Decodes the part of a lossy file's picture (bytes in the stream) into the sink, as JpegDecodePart
// does: the pixels of the whole decode, rows top first; a cancel stops it with cancel set. Decoder
// errors raise.
using TFormatPartDecoder = void (*)(TStream& stream, const TRect& part, const TPictureRowSink& sink, int index,
                                    TProgressCallback progress, bool& cancel);

struct TOutputFormat {
  TFileFormat format;
  const char* name;          // "png": the word scripts use for it
  const char* extensions[3]; // the first is the one written; unused entries are nullptr
  uint8_t batchKind;         // the batch's stored kind ("ConvGrphKind")
  bool lossy;                // compresses the full-colour picture at a quality
  bool takesFullColour;      // a full-colour picture may be written as it is
  TFormatEncoder encode;
  TFormatPartDecoder decodePart;  // lossy formats; nullptr for the others
  bool partialDecode;             // decodePart reads only what the part needs, not the whole picture
};

// Every format, in the order the batch stores its kinds (JPEG, PNG, BMP, GIF, WebP, AVIF).
std::span<const TOutputFormat> OutputFormats();
const TOutputFormat& OutputFormatOf(TFileFormat format);
// The format a file name's extension names, in any case (.png, .gif, .bmp, .jpg, .jpeg, .webp, .avif).
std::optional<TFileFormat> FileFormatOf(const std::string& fileName);
// The format of a script's word ("png", "jpg", "jpeg", … in any case).
std::optional<TFileFormat> FileFormatNamed(const std::string& word);
// The format of a batch kind; nothing for an unknown kind.
std::optional<TFileFormat> FileFormatOfBatchKind(int kind);
// ".png", ".gif", ".bmp", ".jpg", ".webp", ".avif".
const char* FileFormatExtension(TFileFormat format);
// The extensions of every format, as a user reads them: ".png, .gif, .bmp, .jpg, .jpeg, .webp, .avif".
std::string FileFormatExtensionList();
// Why the picture cannot be written in the format ("" when it can): a full-colour picture as GIF.
std::string FormatRefusal(TFileFormat format, bool fullColour);
// The picture PNG, WebP and AVIF write of a file whose own picture is `made`: its picture with
// opacity when it is a full-colour file that has one, else `made`.
const TrecPicture& PictureWithAlpha(const TVariantFile& file, const TrecPicture& made);
// The PNG transparency argument of a file: the entries' opacity for a palette picture that carries
// it, palette entry 0 for a palette picture with transparency, none otherwise.
int PngTransIndex(const TVariantFile& file);
