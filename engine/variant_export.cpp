/*
 * Turns the document, the choices and the made variants it refers to into files, a clipboard
 * block, or size and quality figures. Saving a panel's variant prefers bytes that are already
 * encoded and encodes afresh only when none are in the wanted format. Writing with free settings
 * first builds the whole file in memory and then commits it, so a refusal or an early cancel
 * leaves the target alone. The two fitting searches encode candidates of the trimmed picture just
 * to count bytes. Cancelling travels in the caller's flag, which has to be false at the start.
 */
#include "engine/variant_export.h"

#include <iterator>

#include "engine/parallel_tasks.h"
#include "picture/palette_construction.h"
#include "formats/rec_picture_clipboard.h"
#include "platform/atomic_file.h"
#include "platform/user_error.h"

std::string TVariantExport::SaveVariant(int tag, const std::string& fileName) const {
  if (!variants_.Made(tag)) throw EUserError("SaveVariant: the variant is not made");
  // A variant with a file format of its own keeps it whatever the name ends in; for the others the
  // extension decides.
  const std::optional<TFileFormat> format = SaveFormat(fileName, VariantFileFormat(tag));
  if (!format) return kExtensionText;
  // A lossy variant is its file; the bytes measured for a panel's size are the file.
  for (const TPreparedFile* file : {&variants_.LossyFile(tag), &sizes_.KeptFile(tag)})
    if (file->bytes && file->format == *format) {
      CommitFile(fileName, *file->bytes);
      return {};
    }
  // Reached when neither kept file has bytes in the wanted format, for example kept PNG bytes and
  // a name ending in .bmp, so the picture is encoded now.
  return WriteVariantFile(fileName, *format, ChosenVariantFile(tag, choices_, document_, variants_.Variant(tag)));
}

std::vector<std::string> TVariantExport::SaveVariants(const std::vector<std::pair<int, std::string>>& files) const {
  // Sized before the tasks start: each task then assigns only its own element and nothing
  // reallocates under them, so no lock is needed.
  std::vector<std::string> answers(files.size());
  TParallelTasks tasks;
  tasks.count = static_cast<int>(files.size());
  tasks.threads = choices_.workerThreads;
  tasks.work = [&](int i, TProgressCallback) {
    const auto& [tag, name] = files[static_cast<size_t>(i)];
    answers[static_cast<size_t>(i)] = SaveVariant(tag, name);
  };
  RunParallelTasks(tasks, {});
  return answers;
}

void* TVariantExport::ClipboardBlock(int tag) const {
  // Room for a picture that has to be decoded first, as a lossy variant's does. The returned
  // pointer may refer to it, so the guard must live until the block is built.
  TrecPicture decoded{};
  TPictureGuard guard(decoded);
  const TrecPicture* variant = variants_.WholePicture(tag, decoded);
  if (!variant) return nullptr;
  unsigned format = 0;
  void* block = nullptr;
  RecPictureSaveToClipboardFormat(*variant, format, block);
  return block;
}

std::string TVariantExport::WriteVariantAs(const std::string& fileName, const TVariantSettings& settings,
                                           int progressIndex, TProgressCallback progress, bool& cancel) const {
  const std::optional<TFileFormat> format = FileFormatOf(fileName);
  if (!format) return kExtensionText;
  TPreparedFile prepared;
  const std::string refused = PrepareVariantAs(*format, settings, prepared, progressIndex, progress, cancel);
  // An empty text alone does not mean success: after a cancel it is empty too and prepared.bytes
  // is null, so the flag is tested before the commit uses the bytes.
  if (!refused.empty() || cancel) return refused;
  CommitPrepared(fileName, prepared, progressIndex, progress, cancel);
  return {};
}

std::string TVariantExport::PrepareVariantAs(TFileFormat format, const TVariantSettings& settings, TPreparedFile& out,
                                             int progressIndex, TProgressCallback progress, bool& cancel) const {
  if (!document_.HasPicture()) throw EUserError("WriteVariantAs: no picture");
  try {
    return PrepareVariant(format, document_.Trimmed(), settings, choices_.interlace, out, progressIndex, progress,
                          cancel);
  } catch (...) {
    // An exception raised while the flag is set counts as the cancel itself; with the flag clear
    // it is a real error and goes on to the caller.
    if (cancel) return {};
    throw;
  }
}

void TVariantExport::CommitPrepared(const std::string& fileName, const TPreparedFile& file, int progressIndex,
                                    TProgressCallback progress, bool& cancel) const {
  // Until the file is put in place a cancel still counts: the earlier file then stays.
  TAtomicFile::TCommitGate gate([&] {
    bool stop = false;
    if (progress) progress(progressIndex, 100, "", stop);
    // Or-ed so that a cancel set earlier is not lost when the callback leaves stop false.
    cancel = cancel || stop;
    return !cancel;
  });
  try {
    // The bytes must be there: a refused or cancelled preparation leaves them null, so only a
    // completed one may be committed.
    CommitFile(fileName, *file.bytes);
  } catch (...) {
    // A commit held back by the gate makes CommitFile throw just as a failed write does; with
    // cancel set that is the expected end and is swallowed.
    if (!cancel) throw;
  }
}

std::optional<TCountVariant> TVariantExport::MakeCountVariant(int colours, bool pngSize, TProgressCallback progress,
                                                              bool& cancel) const {
  if (!document_.HasPicture()) throw EUserError("MakeCountVariant: (pbData = nil)");
  const TVariantSettings settings = CountVariantSettings(colours);
  TrecPicture made = MakeVariant(document_.Trimmed(), settings, 0, progress, cancel).picture;
  TPictureGuard guard(made);
  if (cancel || !made.pBits) return std::nullopt;
  TCountVariant result{document_.QualityOf(made), document_.SsimOf(made), -1};
  if (pngSize) {
    result.size = PngByteSize(made, document_.SizeTransCol(), choices_.interlace, 0, progress, cancel,
                              settings.optimize);
    // A cancel during the measuring drops the finished quality figures too, so a returned size of
    // −1 is not the trace of a cancel.
    if (cancel) return std::nullopt;
  }
  return result;
}

TVariantSettings TVariantExport::CountVariantSettings(int colours) const {
  TVariantSettings settings = ChosenPaletteSettings(colours, choices_, document_);
  settings.reduce.quality.exactCount = true;
  return settings;
}

TFitResult TVariantExport::FitJpegQuality(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                                          bool& cancel) const {
  if (!document_.HasPicture()) throw EUserError("FitJpegQuality: (pbData = nil)");
  // The search bisects over the index, so the qualities have to rise with it; a cancelled encode
  // reaches it as −1.
  const TFitResult fit = HighestThatFits(std::size(kFitJpegQualities), maxBytes, [&](int i) -> int64_t {
    return JpegByteSize(document_.Trimmed(), kFitJpegQualities[i], settings.progressive, 0, progress, cancel,
                        settings.optimize);
  });
  // With no fitting candidate the index is negative and settings stays as it was given.
  if (fit.index >= 0) {
    settings.form = TVariantForm::Jpeg;
    settings.jpegQuality = kFitJpegQualities[fit.index];
  }
  return fit;
}

TFitResult TVariantExport::FitPaletteColours(TVariantSettings& settings, int64_t maxBytes, TProgressCallback progress,
                                             bool& cancel, bool everyCount) const {
  if (!document_.HasPicture()) throw EUserError("FitPaletteColours: (pbData = nil)");
  // Candidate i: the power 2^(i+1), or with everyCount the count i + 2.
  auto coloursOf = [everyCount](int i) { return everyCount ? i + 2 : kFitColourCounts[i]; };
  // Starts from the engine's chosen settings for the count and takes over only the fields below
  // from the caller. It reads settings by reference, so settings may be replaced only after the
  // search.
  auto withColours = [&](int colours) {
    TVariantSettings s = ChosenPaletteSettings(colours, choices_, document_);
    s.reduce.cpType = settings.reduce.cpType;
    s.reduce.nearest = settings.reduce.nearest;
    s.reduce.dither = settings.reduce.dither;
    s.reduce.quality.exactCount = everyCount;
    s.optimize = settings.optimize;
    return s;
  };
  const int transCol = document_.SizeTransCol();
  TPaletteSplitCache splits;  // the bisection's reductions share the splits
  // With 255 candidates the last index, 254, stands for 254 + 2 = 256 colours, the most an 8-bit
  // palette can hold.
  const int candidates = everyCount ? 255 : int(std::size(kFitColourCounts));
  const TFitResult fit = HighestThatFits(candidates, maxBytes, [&](int i) -> int64_t {
    TVariantSettings tried = withColours(coloursOf(i));
    // Set only in the tried copy: the cache ends with this function, and the settings handed back
    // are rebuilt without the pointer.
    tried.reduce.splits = &splits;
    TrecPicture variant = MakeVariant(document_.Trimmed(), tried, 0, progress, cancel).picture;
    TPictureGuard guard(variant);
    if (cancel || !variant.pBits) return -1;
    return PngByteSize(variant, transCol, choices_.interlace, 0, progress, cancel, tried.optimize);
  });
  if (fit.index >= 0) settings = withColours(coloursOf(fit.index));
  return fit;
}
