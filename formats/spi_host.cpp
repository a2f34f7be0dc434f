#include "formats/spi_host.h"

#include <cstdlib>
#include <filesystem>

#include "formats/spi_answer.h"
#include "formats/spi_file_mask.h"
#include "formats/spi_module.h"
#include "picture/picture_limit.h"

namespace {

constexpr intptr_t kOffsets[] = {0, 128};

// Passes progress reports on to the caller's callback; a throwing callback stops the plug-in.
struct TProgressRelay {
  SpiProgress Progress;
  intptr_t Data;
};

int RelayProgress(int done, int total, intptr_t data) noexcept {
  const auto* relay = reinterpret_cast<const TProgressRelay*>(data);
  try {
    return relay->Progress(done, total, relay->Data);
  } catch (...) {
    return 1;
  }
}

enum class TAcceptance { Accepted, Refused, TooLarge };

// Whether the plug-in reads the file at offset 0 or 128, and whether the picture it names is within
// the picture-size limit; a text-information block is released.
TAcceptance AcceptsFile(const TSpiModule& module, const std::string& fileName) {
  for (intptr_t offset : kOffsets) {
    PictureInfo info = {};
    if (module.GetPictureInfo(fileName.c_str(), offset, SPI_INPUT_FILE, &info) == 0) {
      std::free(info.hInfo);
      // Sizes that are no sizes are left to the checks of the answer.
      const bool allowed = info.width <= 0 || info.height <= 0 ||
                           PictureSizeAllowed(uint64_t(info.width), uint64_t(info.height));
      return allowed ? TAcceptance::Accepted : TAcceptance::TooLarge;
    }
  }
  return TAcceptance::Refused;
}

// What the plug-in's answer code says about the file.
TLoadCause AnswerCause(int answer) {
  switch (answer) {
    case SPI_NO_MEMORY: return TLoadCause::NoMemory;
    case SPI_FILE_READ_ERROR: return TLoadCause::System;
    default: return TLoadCause::Damaged;
  }
}

// The picture from the plug-in's first successful call; false when every call refuses or the
// answer is refused, with the reason of the first refusal (at offset 0, where the picture is).
bool FetchPicture(const TSpiModule& module, const std::string& fileName, const TSpiLoadOptions& options,
                  BITMAPINFOHEADER*& header, uint8_t*& bits, TLoadCause& cause) {
  TProgressRelay relay{options.Progress, options.Data};
  SpiProgress progress = options.Progress ? RelayProgress : nullptr;
  intptr_t data = reinterpret_cast<intptr_t>(&relay);
  const SpiGetPicture order[] = {options.Quick ? module.GetPreview : nullptr, module.GetPicture};
  bool refused = false;
  for (SpiGetPicture get : order) {
    if (!get) continue;
    for (intptr_t offset : kOffsets) {
      void* headerBlock = nullptr;
      void* pixelBlock = nullptr;
      const int answer = get(fileName.c_str(), offset, SPI_INPUT_FILE, &headerBlock, &pixelBlock, progress, data);
      if (answer == 0) {
        cause = TLoadCause::Damaged;  // the answer's blocks do not hold the picture they describe
        return TakeSpiPicture(headerBlock, pixelBlock, header, bits);
      }
      if (!refused) cause = AnswerCause(answer);
      refused = true;
    }
  }
  return false;
}

}  // namespace

int LoadPictureWithPlugins(const TSpiRegistry& registry, const std::string& fileName,
                           BITMAPINFOHEADER*& header, uint8_t*& bits, const TSpiLoadOptions& options,
                           int failedResult, TLoadReason* reason) {
  int result = failedResult;
  for (const TSpiEntry& entry : registry) {
    const bool matches = MatchFileMask(entry.Pattern, fileName);
    if (options.Names != TSpiNames::Any && matches != (options.Names == TSpiNames::Matching)) continue;
    const std::string plugin = std::filesystem::path(entry.Path).filename().string();
    try {
      TSpiModule module(entry.Path);
      if (!module.CanLoadPictures()) continue;
      const TAcceptance acceptance = AcceptsFile(module, fileName);
      // A plug-in asked only because the name did not lead to it is not the file's own type:
      // its refusal says nothing about the file.
      if (acceptance == TAcceptance::Refused && options.Names != TSpiNames::Matching) continue;
      if (acceptance != TAcceptance::Accepted) {
        result = acceptance == TAcceptance::TooLarge ? kLoadTooLarge : kLoadRefusedByPlugin;
        if (reason) *reason = {TLoadCause::None, plugin};
        continue;
      }
      TLoadCause cause = TLoadCause::Damaged;
      if (FetchPicture(module, fileName, options, header, bits, cause)) return kLoadOk;
      if (reason) *reason = {cause, plugin};
    } catch (...) {
      // A plug-in that fails is passed over like one that refuses.
    }
  }
  return result;
}
