// Planning a batch conversion: the settings of a run, the destination name of every source file,
// the warnings shown before converting, and the sources the run would overwrite (a run is refused
// while there is any). Nothing here writes to the disk.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TrecConvert {
  std::string SrcDir;    // without a trailing separator
  bool Recursive = true;
  bool UseDstDir = false;  // false: beside the source; true: below DstDir
  std::string DstDir;
  bool SaveSubDir = false; // files of sub-folders go into the same sub-folders below the destination
  uint8_t GrphKind = 0;    // 0 JPEG, 1 PNG, 2 BMP, 3 GIF, 4 WebP, 5 AVIF
  std::string Prefix;
  std::string Suffix;
};

enum TGrphKind : uint8_t { gkJpeg = 0, gkPng = 1, gkBmp = 2, gkGif = 3, gkWebp = 4, gkAvif = 5 };

constexpr const char* kBatchMasks = "*.bmp;*.png;*.jpeg;*.jpg";
constexpr const char* kNoImageFilesText = "指定されたフォルダに画像ファイルが１つも見つかりませんでした。";
constexpr const char* kConfirmTitle = "変換内容の確認";
constexpr const char* kRefusedTitle = "現在の設定では、以下の変換元ファイルが上書きされます。実行できません。";
constexpr const char* kErrorsTitle = "エラーが発生しました。";

// ".jpg", ".png", ".bmp", ".gif", ".webp" or ".avif"; an unknown kind reads as JPEG.
const char* OutputExtension(uint8_t grphKind);

// The first entry equal to name under the file-name comparison (ASCII letters without case), or −1.
int IndexOfFileName(const std::vector<std::string>& list, const std::string& name);

// One destination per source, in the sources' order: folder + sub-folder + Prefix + base + Suffix + ext,
// numbered base + "0000", "0001", … when an earlier source already has that destination.
std::vector<std::string> MakeDestinationNames(const TrecConvert& conv, const std::vector<std::string>& sources);

struct TBatchPlan {
  std::vector<std::string> sources;
  std::vector<std::string> destinations;
  std::vector<std::string> warnings;  // empty, or "<<< 注意 >>>", the warnings, an empty line
  std::vector<std::string> refused;   // sources the run would overwrite; the run may not start
  std::vector<std::string> dropped;   // sources left out by the plan's drop rule
  // When each file's format is chosen as it is made: the extensions a destination may get (the
  // destinations are then without one, and the run appends the chosen one); empty otherwise.
  std::vector<std::string> extensions;
};

// hasTrans: parts of the main window's picture are transparent; trimmed: its trim range is not the
// whole working picture. A destination that is the same file as any source (not only its own) is
// refused, so that no source is overwritten before it has been read. `drop`, when given, leaves out
// the sources it answers true for (after every source is named, so names and numbers stay those of
// the whole list); they are listed in `dropped`.
using TBatchDrop = std::function<bool(const std::string& source, const std::string& destination)>;
TBatchPlan PlanBatch(const TrecConvert& conv, const std::vector<std::string>& sources, bool hasTrans, bool trimmed,
                     const TBatchDrop& drop = {});

// The plan of a run that chooses each file's format as it makes it (its smallest file reaching a
// quality floor): destinations named and numbered as PlanBatch names them, but without the
// extension, so that no two files share a name whatever formats they get. A destination that is a
// source under any of the extensions is refused, one that exists under any of them is warned of.
TBatchPlan PlanBatchOfExtensions(const TrecConvert& conv, const std::vector<std::string>& sources,
                                 const std::vector<std::string>& extensions, const TBatchDrop& drop = {});

// The confirmation listing: the warnings, "●変換前と変換後のファイル名", then one line per file (a
// destination without its extension shows the ones it may get: "out/a.{png,webp}").
std::vector<std::string> ConfirmationLines(const TBatchPlan& plan);
