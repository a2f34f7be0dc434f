// The save command of a panel, free of dialogs: the dialog's title, filter and proposed name for a
// variant, and writing the variant by the chosen name's extension (PNG, GIF or BMP for palette and
// full-colour variants; a JPEG variant always as JPEG of the trimmed picture at its quality).
#pragma once
#include <string>

#include "picture/rec_picture.h"

struct TSaveRequest {
  int tag = 0;
  const TrecPicture* variant = nullptr;  // the panel's picture
  const TrecPicture* trimmed = nullptr;  // the source of JPEG files
  bool interlace = false;
  bool progressive = false;
  bool hasTrans = false;
  int patternBits = 0;
};

constexpr const char* kGifFullColourText = "1600万色画像は、GIF 形式では保存できません。";
constexpr const char* kExtensionText = "拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい";

std::string SaveDialogTitle(int tag, int patternBits);
std::string SaveDialogFilter(int tag);
// The proposed name: the current file without its extension ("" after a paste); nothing for JPEG.
std::string SaveProposedName(int tag, const std::string& currentFileName);

// Writes the file. Returns "" when it was written, else the message that explains why nothing was
// written (shown with the application title as caption). A writer's failure raises its error; a BMP
// file that cannot be created raises EUserError naming the file.
std::string SaveVariantFile(const std::string& fileName, const TSaveRequest& request);
