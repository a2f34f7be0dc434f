/*
 * Describes variant files, encodes them in memory and puts them in place, and supplies the texts
 * of the save dialog. A description made by DescribeVariantFile goes through PrepareFile, which
 * runs the format's encoder, and the finished bytes go to CommitFile, so the target is opened only
 * after encoding has succeeded. PrepareVariant starts from settings instead and makes the palette
 * picture itself when one is needed. A refused format comes back as text, while a missing picture
 * or a failed write throws.
 */
#include "engine/variant_save.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/variant_catalog.h"
#include "platform/atomic_file.h"
#include "platform/stream.h"
#include "platform/user_error.h"

namespace {

constexpr const char* kPaletteFilter =
    "Portable Network Graphics  (*.png)|*.png|ビットマップ               (*.bmp)|*.bmp";
// Begins with the separator because it is appended to kPaletteFilter as one more pair of label and
// pattern.
constexpr const char* kGifFilter = "|Graphics Interchange Format(*.gif)|*.gif";

}  // namespace

TVariantFile DescribeVariantFile(const TVariantSettings& settings, const TrecPicture& trimmed,
                                 const TrecPicture* made, bool interlace) {
  // The description only borrows: both pictures, the mask and the opacity picture have to live
  // until it has been encoded.
  TVariantFile file;
  file.interlace = interlace;
  file.progressive = settings.progressive;
  file.jpegQuality = settings.jpegQuality;
  file.lossless = settings.lossless;
  file.chroma444 = settings.chroma444;
  file.optimize = settings.optimize;
  const TReduceTransparency& t = settings.reduce.transparency;
  if (t.enabled) {
    file.maskTopLeft = t.mask;
    file.maskStride = t.stride;
  }
  // Palette settings without a made picture, as when they are used for a lossy format, take the
  // other branch and describe the trimmed picture.
  if (settings.form == TVariantForm::Palette && made) {
    file.picture = made;
    file.hasTrans = settings.reduce.transparency.enabled;
    file.paletteAlpha = t.opacity != nullptr;
  } else {
    file.picture = &trimmed;
    file.fullColour = true;
    file.alphaPicture = t.opacity;
  }
  return file;
}

std::string PrepareFile(TFileFormat format, const TVariantFile& file, TPreparedFile& out, int index,
                        TProgressCallback progress, bool* cancel) {
  if (!file.picture || !file.picture->pBIHeader) throw EUserError("WriteVariantFile: no picture");
  // Reset before the first early return, so a refusal or a cancel leaves null bytes and not those
  // of an earlier file.
  out = TPreparedFile{format, nullptr};
  std::string refused = FormatRefusal(format, file.fullColour);
  if (!refused.empty()) return refused;
  bool stop = false;
  TMemoryStream stream;
  // The encoder needs a flag to refer to, so a local one serves callers that pass none, such as
  // WriteVariantFile.
  OutputFormatOf(format).encode(stream, file, index, progress, cancel ? *cancel : stop);
  if (cancel && *cancel) return {};
  out.bytes = std::make_shared<const std::vector<uint8_t>>(stream.Take());
  return {};
}

std::string PrepareVariant(TFileFormat format, const TrecPicture& trimmed, const TVariantSettings& settings,
                           bool interlace, TPreparedFile& out, int index, TProgressCallback progress, bool& cancel) {
  out = TPreparedFile{format, nullptr};
  // Lossy formats and full colour write the trimmed picture itself.
  if (OutputFormatOf(format).lossy || settings.form != TVariantForm::Palette)
    return PrepareFile(format, DescribeVariantFile(settings, trimmed, nullptr, interlace), out, index, progress,
                       &cancel);
  TrecPicture variant = MakeVariant(trimmed, settings, index, progress, cancel).picture;
  // Keeps the reduced picture until the encoding below is done, since the description points to
  // it.
  TPictureGuard guard(variant);
  if (cancel || !variant.pBits) {
    // Missing pixels count as a cancel, so that the empty text returned here can be told from
    // success.
    cancel = true;
    return {};
  }
  return PrepareFile(format, DescribeVariantFile(settings, trimmed, &variant, interlace), out, index, progress,
                     &cancel);
}

void CommitFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  TAtomicFile file;
  // Cleared so that the message cannot name an error left over from some earlier call.
  errno = 0;
  if (file.Open(fileName) && file.Write(bytes.data(), bytes.size()) && file.Commit()) return;
  // The file's own error goes first and errno fills in; when both are 0 the message ends with the
  // file name.
  const int error = file.Error() ? file.Error() : errno;
  throw EUserError("ファイルを保存できませんでした: " + fileName + (error ? std::string(": ") + std::strerror(error) : ""));
}

std::string WriteVariantFile(const std::string& fileName, TFileFormat format, const TVariantFile& file) {
  TPreparedFile prepared;
  std::string refused = PrepareFile(format, file, prepared);
  if (!refused.empty()) return refused;
  // No cancel flag was passed, so an empty refusal means that the bytes are there.
  CommitFile(fileName, *prepared.bytes);
  return {};
}

std::optional<TFileFormat> SaveFormat(const std::string& fileName, std::optional<TFileFormat> fixed) {
  if (fixed) return fixed;
  const std::optional<TFileFormat> format = FileFormatOf(fileName);
  // Lossy formats are turned down when only the extension asks for them; they are written just for
  // a variant whose format is fixed.
  if (!format || OutputFormatOf(*format).lossy) return std::nullopt;
  return format;
}

std::string SaveVariantFile(const std::string& fileName, std::optional<TFileFormat> fixed, const TVariantFile& file) {
  const std::optional<TFileFormat> format = SaveFormat(fileName, fixed);
  return format ? WriteVariantFile(fileName, *format, file) : kExtensionText;
}

std::string SaveDialogTitle(int tag, int patternBits) {
  if (VariantFileFormat(tag)) {
    const std::optional<int> quality = CodecQuality(tag);
    return CodecName(tag) + "画像(" + (quality ? "画質=" + std::to_string(*quality) + "%" : "ロスレス") + "）の保存";
  }
  if (tag == kFullColourTag) return "1600万色(24bit)画像の保存";
  // For other kinds the tag itself is the number of bits: 4 gives 1 << 4 = 16 and the title
  // 16色画像の保存.
  int bits = VariantKind(tag) == TVariantKind::Pattern ? patternBits : tag;
  return std::to_string(1 << bits) + "色画像の保存";
}

std::string SaveDialogFilter(int tag) {
  if (const std::optional<TFileFormat> format = VariantFileFormat(tag)) {
    const std::string pattern = std::string("*") + FileFormatExtension(*format);
    return CodecName(tag) + "(" + pattern + ")|" + pattern + "|";
  }
  // GIF holds at most 256 colours in a palette, so it is not offered for full colour.
  return tag == kFullColourTag ? kPaletteFilter : std::string(kPaletteFilter) + kGifFilter;
}

std::string SaveProposedName(int tag, const std::string& currentFileName) {
  if (VariantFileFormat(tag) || currentFileName.empty()) return {};
  // Without an argument replace_extension removes the last extension only and keeps the folder:
  // art/photo.v2.png becomes art/photo.v2.
  return std::filesystem::path(currentFileName).replace_extension().string();
}
