/*
 * Collects the paths of matching files below a folder. FindImageFiles clears the list, splits the
 * masks and starts Search, which reads and sorts one folder at a time and calls itself for
 * sub-folders, with all levels appending to the same list.
 */
#include "engine/file_search.h"

#include <algorithm>
#include <filesystem>

#include "formats/spi_file_mask.h"

namespace {

std::vector<std::string> SplitMasks(const std::string& masks) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts add nothing: "*.bmp;;*.png" gives two masks. After the last part, start is one
  // past the size, which ends the loop.
  while (start <= masks.size()) {
    size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    if (end > start) parts.push_back(masks.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool MatchesAny(const std::vector<std::string>& masks, const std::string& name) {
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) { return MatchFileMask(mask, name); });
}

void Search(std::vector<std::string>& list, const std::filesystem::path& folder, const std::vector<std::string>& masks,
            bool recursive) {
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> entries;
  // The error code replaces exceptions: a folder that cannot be opened adds nothing, and one that
  // fails midway keeps the entries read so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().front() != '.') entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // is_directory follows links, so a linked folder ends up here and is neither entered nor
    // matched as a file.
    if (entry.is_directory(ec)) {
      if (recursive && !entry.is_symlink(ec)) Search(list, entry.path(), masks, recursive);
    } else if (entry.is_regular_file(ec) && MatchesAny(masks, name)) {
      list.push_back(entry.path().string());
    }
  }
}

}  // namespace

void FindImageFiles(std::vector<std::string>& list, const std::string& folder, const std::string& masks,
                    bool recursive) {
  list.clear();
  std::vector<std::string> parts = SplitMasks(masks);
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!root.empty()) Search(list, root, parts, recursive);
}
