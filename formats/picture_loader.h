// The picture loaders. Every picture file the program opens goes through one of them: the file
// name's extension (lower-cased) picks a built-in reader — ".bmp" BMP, ".png" PNG, ".jpeg" and
// ".jpg" JPEG, and for the preview loader also ".rtk" as JPEG — and every other file goes to the
// plug-ins of the loader's registry (see spi_host.h). The main loader then reads a file that its
// name's reader refuses, or that no reader takes by name, by its content (picture_signature.h). Before any reader opens it, the file itself is
// checked without blocking: an empty name, a missing file, a folder, a FIFO or device, a file of
// /proc or /sys, an unreadable or an empty file is refused with its own code. Every reader refuses pictures above the picture-size limit
// (picture/picture_limit.h) with kLoadTooLarge. The loaders never raise: the result is kLoadOk
// with header and bits set to new global blocks, or a failure code with both untouched (the
// codes of spi_host.h and the BMP reader's own).
//   Main loader: a built-in reader's failure is the result unless the file's first bytes name
//   another kind, whose built-in reader (or the plug-ins) then read it.
//   Preview loader: a built-in reader's failure falls through to the plug-ins; Quick decodes JPEG
//   at one eighth of its size and asks plug-ins for their preview first.
#pragma once
#include <cstdint>
#include <string>

#include "formats/load_reason.h"
#include "formats/picture_extras.h"
#include "formats/spi_host.h"
#include "formats/spi_registry.h"
#include "platform/bitmap_types.h"

// What the last load of this thread found about the file it could not read, when that load's result
// was code; none otherwise. Every loader of this header records it; LoadResultText and
// LoadResultTextJapanese (load_reason.h) make the message of both.
TLoadReason LastLoadReason(int code);
// Forgets the last load's reason, before a load through a reader that does not record one.
void ForgetLastLoad();

// Opening a file and the batch conversion: the main registry, no preview, no progress.
int LoadPictureFile(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits);
// The same with options (picture_extras.h): the picture turned upright and converted to sRGB as
// the options ask (then at 24 bits), and in extras the warnings and, with KeepAlpha, the opacity
// plane of the finished picture.
int LoadPictureFileAs(const std::string& fileName, const TLoadOptions& options, BITMAPINFOHEADER*& header,
                      uint8_t*& bits, TPictureExtras& extras);
// The file masks of the batch search: "*.bmp;*.png;*.jpeg;*.jpg", then ";" and each pattern of the
// main registry in order.
std::string GetSpiMasks();

// The open dialog's preview: the preview registry; progress (which must not throw) and data are
// handed to the plug-ins.
int LoadPreviewPicture(const std::string& fileName, BITMAPINFOHEADER*& header, uint8_t*& bits, bool Quick,
                       SpiProgress progress, intptr_t data);
// The open dialog's filter: "全ての画像|" + all masks + "|" + the built-in types, then "|" + label +
// "|" + pattern for each entry of the preview registry.
std::string GetSpiFilter();

// The same over a given registry.
int LoadPictureFileWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                        uint8_t*& bits);
int LoadPictureFileAsWith(const TSpiRegistry& registry, const std::string& fileName, const TLoadOptions& options,
                          BITMAPINFOHEADER*& header, uint8_t*& bits, TPictureExtras& extras);
int LoadPreviewPictureWith(const TSpiRegistry& registry, const std::string& fileName, BITMAPINFOHEADER*& header,
                           uint8_t*& bits, const TSpiLoadOptions& options);
std::string SpiMasksOf(const TSpiRegistry& registry);
std::string SpiFilterOf(const TSpiRegistry& registry);
