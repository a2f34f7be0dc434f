// Loading a picture file through the plug-ins of a registry. Every entry whose pattern matches
// the file name (or as the options' Names say) is tried in order: its plug-in is loaded, asked whether it reads the file (at
// offset 0, then 128) and then for the picture (with Quick: the preview at 0 and 128 first; then
// the picture at 0 and 128); the first accepted answer is the result. A plug-in that does not
// load, lacks an export, refuses, returns a picture the host refuses (see spi_answer.h) or fails
// in any other way is passed over for the next entry. No error reaches the caller.
#pragma once
#include <cstdint>
#include <string>

#include "formats/load_reason.h"
#include "formats/spi_plugin.h"
#include "formats/spi_registry.h"
#include "platform/bitmap_types.h"

// Result codes of the picture loaders; callers test only for kLoadOk.
constexpr int kLoadOk = 0;
constexpr int kLoadRefusedByPlugin = -11;  // the last plug-in tried refused the file
constexpr int kLoadNoReader = -20;         // no reader succeeded
// Refusals of the file itself, found before any reader opens it.
constexpr int kLoadNotFound = -21;  // no such file
constexpr int kLoadIsFolder = -22;  // a folder
constexpr int kLoadNotAFile = -23;  // a FIFO, device or socket
constexpr int kLoadNoAccess = -24;  // not readable for the user
constexpr int kLoadEmpty = -25;     // a file of 0 bytes
// The picture names more pixels than the picture-size limit (the BMP reader's own code).
constexpr int kLoadTooLarge = -9;

// Which entries are asked: those whose pattern matches the file name, those whose pattern does
// not (after the others refused), or every entry (a file read by its content).
enum class TSpiNames { Matching, Unmatched, Any };

struct TSpiLoadOptions {
  TSpiNames Names = TSpiNames::Matching;
  bool Quick = false;              // a quick preview is enough
  SpiProgress Progress = nullptr;  // handed to the plug-in; it must not throw
  intptr_t Data = 0;               // handed back to Progress unchanged
};

// kLoadOk with header and bits set to new global blocks; otherwise kLoadTooLarge when a plug-in
// named a picture above the picture-size limit (it is refused before the plug-in decodes it, and
// the picture a plug-in returns is checked too), kLoadRefusedByPlugin when the last matching
// plug-in that was asked refused the file, else failedResult (kLoadNoReader unless the caller
// already tried a reader of its own). reason, when given, receives the plug-in's file name and what
// its last answer said, when a matching plug-in was asked.
int LoadPictureWithPlugins(const TSpiRegistry& registry, const std::string& fileName,
                           BITMAPINFOHEADER*& header, uint8_t*& bits, const TSpiLoadOptions& options,
                           int failedResult = kLoadNoReader, TLoadReason* reason = nullptr);
