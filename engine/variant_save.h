// Writing variants to files, the one table of writers by extension that the save command, the
// command line and the batch conversion share: PNG, GIF and BMP for palette and full-colour
// pictures (2- to 16-colour pictures packed to 4 bits in BMP), JPEG for a picture compressed at a
// quality. Also the save dialog's title, filter and proposed name for a variant.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "picture/rec_picture.h"

constexpr const char* kGifFullColourText = "1600万色画像は、GIF 形式では保存できません。";
constexpr const char* kExtensionText = "拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい";

enum class TFileFormat : uint8_t { Png, Gif, Bmp, Jpeg };

// The format a file name's extension names, in any case: .png, .gif, .bmp, .jpg, .jpeg.
std::optional<TFileFormat> FileFormatOf(const std::string& fileName);
// ".png", ".gif", ".bmp", ".jpg".
const char* FileFormatExtension(TFileFormat format);

// A picture to write: a palette or full-colour picture (fullColour), or for JPEG the 24-bit picture
// to compress at jpegQuality. hasTrans makes palette entry 0 transparent in PNG and GIF.
struct TVariantFile {
  const TrecPicture* picture = nullptr;
  bool fullColour = false;
  bool interlace = false;
  bool progressive = false;
  bool hasTrans = false;
  int jpegQuality = 80;
};

// Writes the file in the format. "" when it was written, else the message that explains why nothing
// was written (a full-colour picture as GIF). A writer's failure raises its error naming the file.
std::string WriteVariantFile(const std::string& fileName, TFileFormat format, const TVariantFile& file);

// The save command of a panel: a JPEG variant (jpeg) is always written as JPEG of its source at
// its quality; a palette or full-colour variant by the name's extension (PNG, GIF or BMP; any other
// extension gives kExtensionText).
std::string SaveVariantFile(const std::string& fileName, bool jpeg, const TVariantFile& file);

std::string SaveDialogTitle(int tag, int patternBits);
std::string SaveDialogFilter(int tag);
// The proposed name: the current file without its extension ("" after a paste); nothing for JPEG.
std::string SaveProposedName(int tag, const std::string& currentFileName);
