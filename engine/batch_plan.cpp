/*
 * Names the destination of each source in a run and works out the warnings and refusals shown
 * before it starts. DestinationNames builds the names in source order, and MakePlan then leaves
 * out dropped sources and looks up on the disk what the remaining names would hit. PlanBatch
 * passes names that already carry their extension, while PlanBatchOfExtensions passes bare names
 * with a list of extensions to try. Destinations are compared with each other as text, but with
 * the sources by device and inode. ConfirmationLines turns the finished plan into text.
 */
#include "engine/batch_plan.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <utility>

#include "formats/output_format.h"

namespace {

// Only A to Z are folded, whatever the locale, so the bytes of multi-byte characters pass
// unchanged.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFileName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Base name (without folder and extension) and the folder part (ending with "/") of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The dot is searched for in the name alone, so one in a folder name is not taken for an
  // extension. "in/a.b.png" gives the base "a.b" and the folder "in/".
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return {name, folder};
}

// With SrcDir "/in", the source folder "/in/x/y/" gives "x/y/", and "/in/" itself gives an empty
// string. The separator added to the root keeps "/in2/" from counting as a sub-folder of "/in".
std::string SubFolder(const TrecConvert& conv, const std::string& sourceFolder) {
  if (!conv.SaveSubDir) return {};
  std::string root = WithSeparator(conv.SrcDir);
  if (sourceFolder.size() <= root.size() || sourceFolder.compare(0, root.size(), root) != 0) return {};
  return sourceFolder.substr(root.size());
}

std::string NumberText(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4d", n);
  return text;
}

using TFileId = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target get the same id. False means that the path cannot
// be looked up, which MakePlan takes as no existing file.
bool FileId(const std::string& path, TFileId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

std::vector<std::string> DestinationNames(const TrecConvert& conv, const std::vector<std::string>& sources,
                                          const std::string& ext) {
  const std::string folder = WithSeparator(conv.UseDstDir ? conv.DstDir : conv.SrcDir);
  std::vector<std::string> destinations;
  destinations.reserve(sources.size());
  for (const std::string& source : sources) {
    auto [base, sourceFolder] = SplitPath(source);
    std::string place = folder + SubFolder(conv, sourceFolder);
    std::string destination = place + conv.Prefix + base + conv.Suffix + ext;
    // Each numbered name is checked again, as an earlier source may already own it. The sources
    // a.png, a.bmp and A.gif converted to JPEG become a.jpg, a0000.jpg and A0001.jpg.
    for (int n = 0; IndexOfFileName(destinations, destination) >= 0; ++n)
      destination = place + conv.Prefix + base + NumberText(n) + conv.Suffix + ext;
    destinations.push_back(destination);
  }
  return destinations;
}

// The files a destination may become: itself, or itself with each extension.
std::vector<std::string> Candidates(const std::string& destination, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return {destination};
  std::vector<std::string> files;
  for (const std::string& ext : extensions) files.push_back(destination + ext);
  return files;
}

// destinations[i] must belong to sources[i]; the two lists in the plan keep that pairing because a
// dropped source leaves both.
TBatchPlan MakePlan(const std::vector<std::string>& destinations, const std::vector<std::string>& sources,
                    const std::vector<std::string>& extensions, bool hasTrans, bool trimmed, const TBatchDrop& drop) {
  TBatchPlan plan;
  plan.extensions = extensions;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (drop && drop(sources[i], destinations[i])) {
      plan.dropped.push_back(sources[i]);
      continue;
    }
    plan.sources.push_back(sources[i]);
    plan.destinations.push_back(destinations[i]);
  }
  // The ids come from the whole source list, dropped sources included, so a destination that would
  // overwrite a dropped source is refused as well.
  std::set<TFileId> sourceIds;
  for (const std::string& source : sources) {
    TFileId id;
    if (FileId(source, id)) sourceIds.insert(id);
  }
  std::vector<std::string> warnings;
  if (hasTrans) warnings.push_back("    透過部の設定は無視されます。");
  if (trimmed) warnings.push_back("    切り取り範囲（トリム）の内容は無視されます。");
  bool listedExisting = false;
  for (const std::string& destination : plan.destinations)
    for (const std::string& file : Candidates(destination, extensions)) {
      TFileId id;
      if (!FileId(file, id)) continue;
      // A file that is a source is listed as refused and not also as an overwrite. Comparing ids
      // finds it even when the destination is spelled differently or is a link to it.
      if (sourceIds.count(id)) {
        plan.refused.push_back(file);
        continue;
      }
      // The empty line and the heading are added once, before the first existing file, and are
      // absent when there is none.
      if (!listedExisting) {
        warnings.push_back("");
        warnings.push_back("●以下のファイルは既に存在します。上書きされます。");
        listedExisting = true;
      }
      warnings.push_back("    " + file);
    }
  // The frame is put only around actual warnings, so an empty plan.warnings means that there is
  // nothing to warn of.
  if (!warnings.empty()) {
    plan.warnings.push_back("<<< 注意 >>>");
    plan.warnings.insert(plan.warnings.end(), warnings.begin(), warnings.end());
    plan.warnings.push_back("");
  }
  return plan;
}

}  // namespace

const char* OutputExtension(uint8_t grphKind) {
  return FileFormatExtension(FileFormatOfBatchKind(grphKind).value_or(TFileFormat::Jpeg));
}

int IndexOfFileName(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameFileName(list[i], name)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> MakeDestinationNames(const TrecConvert& conv, const std::vector<std::string>& sources) {
  return DestinationNames(conv, sources, OutputExtension(conv.GrphKind));
}

TBatchPlan PlanBatch(const TrecConvert& conv, const std::vector<std::string>& sources, bool hasTrans, bool trimmed,
                     const TBatchDrop& drop) {
  return MakePlan(MakeDestinationNames(conv, sources), sources, {}, hasTrans, trimmed, drop);
}

TBatchPlan PlanBatchOfExtensions(const TrecConvert& conv, const std::vector<std::string>& sources,
                                 const std::vector<std::string>& extensions, const TBatchDrop& drop) {
  // With an empty extension the bare names are compared, so a.png and a.bmp become "a" and "a0000"
  // and cannot meet under a common extension later. The two false arguments keep the transparency
  // and trim warnings out of such a plan.
  return MakePlan(DestinationNames(conv, sources, ""), sources, extensions, false, false, drop);
}

std::vector<std::string> ConfirmationLines(const TBatchPlan& plan) {
  std::vector<std::string> lines = plan.warnings;
  lines.push_back("●変換前と変換後のファイル名");
  // A destination without its extension: ".png" for one format, ".{png,webp}" for several.
  std::string choices = plan.extensions.size() == 1 ? plan.extensions[0] : "";
  if (plan.extensions.size() > 1) {
    // choices is still empty on the first turn, which opens the brace. substr(1) removes the
    // extension's dot and would throw on an empty entry.
    for (const std::string& ext : plan.extensions) choices += (choices.empty() ? ".{" : ",") + ext.substr(1);
    choices += "}";
  }
  for (size_t i = 0; i < plan.sources.size(); ++i)
    lines.push_back("    " + plan.sources[i] + "\t-> " + plan.destinations[i] + choices);
  return lines;
}
