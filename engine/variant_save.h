// Files of variants, the one way from a variant to its file for the save command, the command line
// and the batch conversion: a variant and its settings are described as a file (DescribeVariantFile),
// encoded into memory in the format of the output table (PrepareFile), and the prepared bytes are
// put in place through the safe file replacement (CommitFile), so that what was measured or compared
// is exactly what is written. Also the save dialog's title, filter and proposed name for a variant.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/variant_maker.h"
#include "formats/output_format.h"
#include "picture/rec_picture.h"

constexpr const char* kExtensionText = "拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい";

// The file of a variant made with the settings: a palette variant writes the made picture (with
// palette entry 0 transparent while the settings mark transparency); full colour and every lossy
// format write the trimmed picture itself.
TVariantFile DescribeVariantFile(const TVariantSettings& settings, const TrecPicture& trimmed,
                                 const TrecPicture* made, bool interlace);

// The bytes of one file, ready to be put in place.
struct TPreparedFile {
  TFileFormat format = TFileFormat::Png;
  TFileBytes bytes;
  int64_t Size() const { return bytes ? static_cast<int64_t>(bytes->size()) : -1; }
};

// Encodes the file into memory. "" when prepared, else the refusal (a full-colour picture as GIF);
// a cancel leaves out without bytes. Encoder errors raise.
std::string PrepareFile(TFileFormat format, const TVariantFile& file, TPreparedFile& out, int index = 0,
                        TProgressCallback progress = {}, bool* cancel = nullptr);
// The variant of the settings made from the trimmed picture when it needs one (palette), then
// prepared as PrepareFile does.
std::string PrepareVariant(TFileFormat format, const TrecPicture& trimmed, const TVariantSettings& settings,
                           bool interlace, TPreparedFile& out, int index, TProgressCallback progress, bool& cancel);
// Puts the bytes in place as the file (replacing it safely); raises "ファイルを保存できませんでした"
// with the name and the system's reason when that fails (a cancel of the commit gate included).
void CommitFile(const std::string& fileName, const std::vector<uint8_t>& bytes);

// Prepares and commits. "" when written, else the refusal (nothing written).
std::string WriteVariantFile(const std::string& fileName, TFileFormat format, const TVariantFile& file);

// The save command of a panel: a variant of a fixed format (JPEG, WebP, AVIF: `fixed`) is always
// written in that format from its source at its quality; a palette or full-colour variant by the
// name's extension (PNG, GIF or BMP; any other extension gives kExtensionText).
std::string SaveVariantFile(const std::string& fileName, std::optional<TFileFormat> fixed, const TVariantFile& file);
// The format the save command writes: the fixed format of a JPEG, WebP or AVIF variant, otherwise
// the name's lossless format; nothing when the name has none (kExtensionText).
std::optional<TFileFormat> SaveFormat(const std::string& fileName, std::optional<TFileFormat> fixed);

std::string SaveDialogTitle(int tag, int patternBits);
std::string SaveDialogFilter(int tag);
// The proposed name: the current file without its extension ("" after a paste); nothing for the
// JPEG, WebP and AVIF variants.
std::string SaveProposedName(int tag, const std::string& currentFileName);
