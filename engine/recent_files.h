// The recent-files list: at most five files, the most recent first, kept under the sub-key
// "FileHist" of the program's key as values "H1" to "H5". A list written by older versions as "H0"
// (with "Count") is taken over at the top once and those two values are deleted.
#pragma once
#include <string>
#include <vector>

constexpr const char* kFileHistKey = "Software\\QUILLO\\Pikra\\FileHist";

class TRecentFiles {
 public:
  static constexpr size_t kMaxEntries = 5;

  // Puts the file at the top; an entry already present moves there.
  void Add(const std::string& fileName);
  const std::vector<std::string>& Items() const { return items_; }

  // Reads H1..H5 and takes over H0; never raises for a missing or unreadable store.
  void Load();
  // Writes H1..Hn and deletes the values beyond the list; raises ERegistryError on refusal.
  void Save() const;

 private:
  std::vector<std::string> items_;
};
