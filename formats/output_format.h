// The one table of output formats: every front end and the engine learn a format's name, its
// extensions, the pictures it takes and its encoder here, and nowhere else. An encoder writes the
// whole file into a stream (memory or file), so the bytes measured for a size are the bytes saved.
//   A palette or full-colour picture is written as it is (PNG, GIF, BMP); a lossy format (JPEG)
//   compresses the full-colour picture at a quality. GIF takes no full-colour picture.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "picture/progress.h"
#include "picture/rec_picture.h"
#include "platform/stream.h"

constexpr const char* kGifFullColourText = "1600万色画像は、GIF 形式では保存できません。";

enum class TFileFormat : uint8_t { Png, Gif, Bmp, Jpeg };

// A picture to write: a palette or full-colour picture (fullColour), or for a lossy format the
// 24-bit picture to compress at jpegQuality. hasTrans makes palette entry 0 transparent in PNG and
// GIF.
struct TVariantFile {
  const TrecPicture* picture = nullptr;
  bool fullColour = false;
  bool interlace = false;
  bool progressive = false;
  bool hasTrans = false;
  int jpegQuality = 80;
};

// Writes the whole file into the stream; a cancel (flag or callback) leaves the stream's content
// undefined and sets cancel. Encoder errors raise.
using TFormatEncoder = void (*)(TStream& stream, const TVariantFile& file, int index, TProgressCallback progress,
                                bool& cancel);

struct TOutputFormat {
  TFileFormat format;
  const char* name;          // "png": the word scripts use for it
  const char* extensions[3]; // the first is the one written; unused entries are nullptr
  uint8_t batchKind;         // the batch's stored kind ("ConvGrphKind")
  bool lossy;                // compresses the full-colour picture at a quality
  bool takesFullColour;      // a full-colour picture may be written as it is
  TFormatEncoder encode;
};

// Every format, in the order the batch stores its kinds (JPEG, PNG, BMP, GIF).
std::span<const TOutputFormat> OutputFormats();
const TOutputFormat& OutputFormatOf(TFileFormat format);
// The format a file name's extension names, in any case (.png, .gif, .bmp, .jpg, .jpeg).
std::optional<TFileFormat> FileFormatOf(const std::string& fileName);
// The format of a script's word ("png", "jpg", "jpeg", … in any case).
std::optional<TFileFormat> FileFormatNamed(const std::string& word);
// The format of a batch kind; nothing for an unknown kind.
std::optional<TFileFormat> FileFormatOfBatchKind(int kind);
// ".png", ".gif", ".bmp", ".jpg".
const char* FileFormatExtension(TFileFormat format);
// The extensions of every format, as a user reads them: ".png, .gif, .bmp, .jpg, .jpeg".
std::string FileFormatExtensionList();
// Why the picture cannot be written in the format ("" when it can): a full-colour picture as GIF.
std::string FormatRefusal(TFileFormat format, bool fullColour);
// The PNG transparency argument of a file: palette entry 0 for a palette picture with transparency,
// none otherwise.
int PngTransIndex(const TVariantFile& file);
